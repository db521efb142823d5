// Feeds arbitrary bytes, as the image of a file, to the version-block reader:
// whatever the headers claim, it may only answer "no version" or read inside
// the image.
#include "framework/win/FileVersion.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFileVersionInfo info;
  if (info.LoadFromImage(data, size)) {
    info.Translation();
    info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion");
  }
  return 0;
}
