// A console reporter that also keeps the time and the counters of every run of each benchmark, so
// that a program can print ratios of the medians of interleaved repetitions after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The median of values; 0 when there are none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      times[name].push_back(run.GetAdjustedRealTime());
      for (const auto& [counter, value] : run.counters)
        counters[name][counter].push_back(value.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median time, in the benchmark's unit, of a benchmark's runs; 0 when it did not run.
  double Median(const std::string& name) const {
    const auto found = times.find(name);
    return found == times.end() ? 0.0 : ::Median(found->second);
  }
  // The median of a counter over a benchmark's runs; 0 when it did not run or has no such counter.
  double MedianCounter(const std::string& name, const std::string& counter) const {
    const auto found = counters.find(name);
    if (found == counters.end()) return 0.0;
    const auto values = found->second.find(counter);
    return values == found->second.end() ? 0.0 : ::Median(values->second);
  }

 private:
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, std::map<std::string, std::vector<double>>> counters;
};
