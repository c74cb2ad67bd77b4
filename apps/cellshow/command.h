#pragma once
// One subcommand of the cellshow tool: its options, registered on the root
// command line, and what it does once the line has been parsed.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cellshow {
struct PackResult;
enum class PlayFileKind;
}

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
Command AddViewCommand(CLI::App& root);
Command AddBuildCommand(CLI::App& root);
Command AddWebCommand(CLI::App& root);
Command AddRenderCommand(CLI::App& root);
Command AddRecordCommand(CLI::App& root);

// FILE and --as, as cellshow play takes them, shared with record
// (play_command.cc); the kind --as names, none to go by the file.
void AddPlayFileOptions(CLI::App& app, std::string& file, std::string& kind);
std::optional<PlayFileKind> PlayFileKindNamed(const std::string& kind);

// What pack writes, shared with build (pack_command.cc).
std::filesystem::path BesideManifest(const std::string& manifest, const std::string& name);
// Refuses an output that is the manifest or one of its pictures.
void RequireNotAnInput(const PackResult& pack, const std::filesystem::path& output,
                       const char* what);
void ReportPack(const PackResult& result, const std::filesystem::path& output, bool quiet);

}  // namespace cellshow::tool
