#pragma once
// Binding: a copy of the player program with the 21-byte name trailer at its
// end, naming the data file it plays.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cellshow {

// Why a name cannot go into a trailer, or empty when it can. The name is a
// byte string of 1 to 20 bytes without NUL, relative and never climbing out
// of the directory the program is started in (not absolute, no ".."
// component). bind checks the name it writes with this, and play, render and
// web the name they read from a program's trailer.
std::string NameTrailerProblem(std::string_view name);

// The trailer naming `name`: its length byte, then the name, zero padded to
// 20 bytes. Throws ToolError for a name that cannot be stored.
std::vector<uint8_t> MakeNameTrailer(std::string_view name);

// The data file name that a program file's trailer holds (the length byte
// clamped to 20, as the player reads it); empty when the file is too short.
std::string TrailerName(const std::vector<uint8_t>& program);

struct BindRequest {
  std::filesystem::path data_file;  // the data file that the program plays
  std::filesystem::path player;     // the player program to copy
  std::filesystem::path output;     // the program to write
  std::string name;                 // the trailer's name; empty: the data file's base name
};

// The name that goes into the trailer.
std::string TrailerNameFor(const BindRequest& request);

// Throws ToolError for every reason the program cannot be written: a name
// the trailer cannot hold, a data file that is missing or is no data file
// (a manifest, a picture, a program, a directory, a FIFO), a player that is
// no program, an output that would replace its inputs or a read-only file.
void CheckBindRequest(const BindRequest& request);

// Writes the bound program (after CheckBindRequest). Returns the name
// written into the trailer.
std::string BindProgram(const BindRequest& request);

// What may go wrong when the program is shipped, as sentences: a name
// without a three-letter extension (exports get odd names), a program and a
// data file in different folders (the player opens the name relative to the
// directory it is started in).
std::vector<std::string> BindWarnings(const BindRequest& request, const std::string& name);

}  // namespace cellshow
