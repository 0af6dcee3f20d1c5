// What the benchmarks share: peak resident memory of one case (the kernel's high-water mark
// is reset before the case and read after it), elapsed seconds, the --quick flag, and the
// run of the registered cases.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The folder of the running benchmark's executable.
inline std::string ExecutableDir() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// A fresh directory NAME-XXXXXX under TRAWL_BENCH_DIR (default /tmp) with an empty "home"
// in it, made TRAWL_HOME so the settings file is the benchmark's own. "" (after saying
// why) when it cannot be made.
inline std::string MakeBenchDir(const std::string& name) {
  const char* root = std::getenv("TRAWL_BENCH_DIR");
  std::string pattern = std::string(root && *root ? root : "/tmp") + "/" + name + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return "";
  }
  const std::string home = pattern + "/home";
  if (mkdir(home.c_str(), 0700) != 0) {
    std::perror("mkdir");
    return "";
  }
  setenv("TRAWL_HOME", home.c_str(), 1);
  return pattern;
}

inline void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

inline double PeakRssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least, middle and greatest of a few timings (min–median–max of the runs of a case).
struct Spread {
  double min = 0, median = 0, max = 0;
};
inline Spread SpreadOf(std::vector<double> times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2], times.back()};
}
// The speed of ours against a peer's in each pair of runs taken in turn: the peer's time ÷
// ours (a run of ours that took no time is left out).
inline std::vector<double> SpeedRatios(const std::vector<double>& peer, const std::vector<double>& ours) {
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(peer.size(), ours.size()); ++i)
    if (ours[i] > 0) ratios.push_back(peer[i] / ours[i]);
  return ratios;
}

// The spread as "a–b–c", each figure in format (printf), or "-" when there are none.
inline std::string SpreadText(const std::vector<double>& values, const char* format) {
  if (values.empty()) return "-";
  const Spread s = SpreadOf(values);
  char text[96];
  std::snprintf(text, sizeof text, (std::string(format) + "–" + format + "–" + format).c_str(), s.min,
                s.median, s.max);
  return text;
}

// Whether --quick was given (or TRAWL_BENCH_QUICK is set and not 0); *rest gets the other
// arguments, for Google Benchmark.
inline bool TakeQuickFlag(int argc, char** argv, std::vector<char*>* rest) {
  const char* env = std::getenv("TRAWL_BENCH_QUICK");
  bool quick = env && std::strcmp(env, "0") != 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else
      rest->push_back(argv[i]);
  }
  return quick;
}

// Hands args (what TakeQuickFlag left) to Google Benchmark, registers the cases with
// registerAll and runs them.
inline void RunBenchmarks(std::vector<char*>& args, const std::function<void()>& registerAll) {
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

}  // namespace bench
