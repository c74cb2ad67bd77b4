#pragma once
// One subcommand of the cellshow tool: its options, registered on the root
// command line, and what it does once the line has been parsed.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace cellshow::tool {

// Exit statuses that scripts can rely on.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusFailed = 1;  // a failure, or findings of check
inline constexpr int kStatusUsage = 2;   // the command line itself is wrong

struct Command {
  CLI::App* app = nullptr;
  // Runs the command; returns the exit status. May throw ToolError.
  std::function<int()> run;
};

Command AddBindCommand(CLI::App& root);
Command AddCheckCommand(CLI::App& root);
Command AddPackCommand(CLI::App& root);
Command AddUnpackCommand(CLI::App& root);
Command AddPlayCommand(CLI::App& root);

// "cellshow-player" beside the running cellshow executable.
std::string DefaultPlayerPath();

}  // namespace cellshow::tool
