#pragma once
// The options of one picture file on the command line, as a picture's table
// in the manifest gives them: --encoding, --wrap, --width, --approximate.
// `view` and `render` take the same ones, with the same words.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>

#include "authoring/pictures/picture.h"

namespace cellshow::tool {

struct PictureFlags {
  std::string encoding;
  std::string wrap;
  int width = 0;
  bool approximate = false;

  // Whether any of them was given.
  bool Given() const;
  // As the decoders take them; their messages name these flags.
  PictureOptions Options() const;
  // Throws ToolError naming the first flag given that pictures like
  // `picture` do not take (--width for an .xb, whose width is its own).
  void CheckTakenBy(const std::filesystem::path& picture) const;
};

void AddPictureFlags(CLI::App& app, PictureFlags& flags);

}  // namespace cellshow::tool
