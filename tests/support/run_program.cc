#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace cellshow::testing {
namespace {

// The peak resident memory of a running process, from /proc (0 once it is
// gone), where time(1) is missing. The rusage of our own child is no use: it
// starts from the parent's own peak, inherited at the spawn.
long PeakMemoryKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The peak that time(1) read from the rusage of the child it forked itself:
// a child of a small process starts from nothing, so this is the program's
// own peak however short its run. GNU time writes it as the last line.
long PeakFromTimeReport(const std::filesystem::path& report) {
  std::ifstream in(report);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return std::atol(last.c_str());
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::filesystem::path> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      std::chrono::seconds timeout) {
  const std::string tag = std::to_string(::getpid());
  const std::filesystem::path out = std::filesystem::temp_directory_path() / (".out-" + tag);
  const std::filesystem::path err = std::filesystem::temp_directory_path() / (".err-" + tag);
  const std::filesystem::path peak = std::filesystem::temp_directory_path() / (".peak-" + tag);
  const std::filesystem::path time_program = "/usr/bin/time";
  const bool timed = ::access(time_program.c_str(), X_OK) == 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_storage;
  if (timed) argv_storage = {time_program.string(), "-f", "%M", "-o", peak.string()};
  argv_storage.push_back(program.string());
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramRun run;
  // A group of its own, so that a timeout ends the program and not only time(1).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int spawned = posix_spawn(&pid, argv_storage[0].c_str(), &actions, &attributes, argv.data(),
                                  environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = "cannot start " + program.string();
    return run;
  }
  int wait_status = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Until it ends, the peak is read every millisecond; it only grows, so the
  // last reading is within a millisecond of the end.
  while (::waitpid(pid, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &wait_status, 0);
      break;
    }
    if (!timed) run.max_rss_kb = std::max(run.max_rss_kb, PeakMemoryKb(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  if (timed) {
    run.max_rss_kb = PeakFromTimeReport(peak);
    std::filesystem::remove(peak);
  }
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

}  // namespace cellshow::testing

namespace cellshow::testing {

ProgramRun RunCommand(const std::vector<std::string>& words, const std::vector<std::string>& env) {
  std::vector<std::string> line = env;
  line.insert(line.end(), words.begin(), words.end());
  std::string program = env.empty() ? words.at(0) : "env";
  if (program.find('/') == std::string::npos) {
    const std::optional<std::filesystem::path> found = FindOnPath(program);
    if (!found) {
      ProgramRun missing;
      missing.status = 127;
      missing.err = program + ": not found on PATH";
      return missing;
    }
    program = found->string();
  }
  const std::vector<std::string> args(line.begin() + (env.empty() ? 1 : 0), line.end());
  return RunProgram(program, args);
}

std::string Describe(const ProgramRun& run) {
  return "status " + std::to_string(run.status) + "; standard output:\n" + run.out +
         "\nstandard error:\n" + run.err;
}

}  // namespace cellshow::testing
