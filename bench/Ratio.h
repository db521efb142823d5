#pragma once
// Timing for benchmarks that report their work as a ratio against a reference
// done in the same iteration, so that the figure does not depend on the machine.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>

template <class TWork> double Seconds(TWork&& Work) {
  auto Start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Sums the time of the measured work and of its reference across iterations;
// the measured work's time is the iteration's (manual) time.
class TRatio {
public:
  explicit TRatio(std::string Counter) : FCounter(std::move(Counter)) {}

  void Add(benchmark::State& State, double WorkSeconds, double ReferenceSeconds) {
    State.SetIterationTime(WorkSeconds);
    FWork += WorkSeconds;
    FReference += ReferenceSeconds;
  }
  void Report(benchmark::State& State) const {
    if (FReference > 0) State.counters[FCounter] = FWork / FReference;
  }

private:
  std::string FCounter;
  double FWork = 0;
  double FReference = 0;
};
