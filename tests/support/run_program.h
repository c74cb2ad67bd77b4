#pragma once
// Programs that tests run as a user would: a program found on PATH or given by
// its path, with its arguments, standard input from /dev/null and both outputs
// captured.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cellshow::testing {

struct ProgramRun {
  int status = -1;  // exit status; 128 + the signal when killed
  std::string out;
  std::string err;
  long max_rss_kb = 0;  // the program's peak resident memory (time(1), else /proc)
};

// The full path of `name` found on PATH.
std::optional<std::filesystem::path> FindOnPath(const std::string& name);

// Runs `program` (a path) with `args`, in the current directory. A program
// still running after `timeout` is killed (status 128 + SIGKILL).
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      std::chrono::seconds timeout = std::chrono::seconds(120));

}  // namespace cellshow::testing

namespace cellshow::testing {

// A command as a shell runs it: the first word is the program, looked up on
// PATH when it holds no slash, the rest its arguments; "NAME=value" words in
// `env` go before it through env(1). A program that is not found gives status
// 127 and says so on `err`.
ProgramRun RunCommand(const std::vector<std::string>& words,
                      const std::vector<std::string>& env = {});

// "status 1; standard output: ...; standard error: ...", for failure messages.
std::string Describe(const ProgramRun& run);

}  // namespace cellshow::testing
