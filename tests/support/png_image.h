#pragma once
// PNG files read back for comparison: whatever their colour type and depth
// (an independent renderer writes 4-bit palette images, a browser 8-bit RGBA),
// as 8-bit RGB.

#include <filesystem>

#include "pixels/picture.h"

namespace cellshow::testing {

// Throws std::runtime_error when the file is missing or not a PNG.
pixels::Picture ReadPng(const std::filesystem::path& path);

}  // namespace cellshow::testing
