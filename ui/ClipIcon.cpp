/*
 * Creates the icon clipboard format and registers TIcon with TPicture once. The namespace-scope
 * constant forces this to happen at startup.
 */
#include "ui/ClipIcon.h"

#include "framework/gui/Icon.h"

const QString& IconClipboardFormat() {
  static const QString format = [] {
    const QString name = ClipboardFormat("icon");
    TPicture::RegisterClipboardFormat<TIcon>(name);
    return name;
  }();
  return format;
}

namespace {

[[maybe_unused]] const bool registered = !IconClipboardFormat().isEmpty();

} // namespace
