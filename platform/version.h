#pragma once
// The version of this build of cellshow. The build sets CELLSHOW_VERSION from
// the project's version, so that both programs and the manual pages agree.

#include <string_view>

#ifndef CELLSHOW_VERSION
#error "the build defines CELLSHOW_VERSION"
#endif

namespace cellshow {

inline constexpr std::string_view kVersion = CELLSHOW_VERSION;

// The player ignores its command line, so it cannot be asked for its version:
// it carries this text, followed by its version and a newline, in its program
// file instead, where `cellshow --version` reads it.
inline constexpr std::string_view kPlayerVersionTag = "cellshow-player version ";

}  // namespace cellshow
