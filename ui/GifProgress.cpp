/*
 * Runs Work between progress reports, but only an Exception failure gets its end report with the
 * message; any other exception leaves with no end report.
 */
#include "ui/GifProgress.h"

#include "framework/base/Exceptions.h"

void WithGifProgress(const TGifProgress& Progress, const std::function<void()>& Work) {
  ReportGifProgress(Progress, psStarting, 0);
  try {
    Work();
  } catch (const Exception& e) {
    ReportGifProgress(Progress, psEnding, 0, e.Message());
    throw;
  }
  ReportGifProgress(Progress, psEnding, 100);
}
