#pragma once
// The benchmarks' defaults for Google Benchmark's own flags, put before the
// command line's so that a flag given there still wins.

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace cellshow::bench {

inline void InitializeBenchmarks(int argc, char** argv,
                                 std::initializer_list<const char*> defaults) {
  std::vector<std::string> owned(defaults.begin(), defaults.end());
  std::vector<char*> args(argv, argv + argc);
  std::vector<char*> given;
  for (std::string& flag : owned) given.push_back(flag.data());
  args.insert(args.begin() + (argc > 0 ? 1 : 0), given.begin(), given.end());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

}  // namespace cellshow::bench
