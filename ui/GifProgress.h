#pragma once
// Progress of the GIF coders: a start at 0 %, running reports, and an end at
// 100 %, or at 0 % with the message of the failure that stopped the work.

#include <functional>
#include <string>

enum TProgressStage { psStarting, psRunning, psEnding };

// Stage, percentage and, when the work fails, the failure's message.
using TGifProgress = std::function<void(TProgressStage Stage, int Percent, const std::string& Message)>;

inline void ReportGifProgress(const TGifProgress& Progress, TProgressStage Stage, int Percent,
                              const std::string& Message = std::string()) {
  if (Progress) Progress(Stage, Percent, Message);
}

// Runs Work between the start and the end reports; a failure is reported and
// raised again.
void WithGifProgress(const TGifProgress& Progress, const std::function<void()>& Work);
