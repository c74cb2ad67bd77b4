#pragma once
// A bare virtual PC with its console, for the services below the player.

#include <string>

#include "console/console.h"
#include "platform/scripted_frontend.h"
#include "platform/virtual_pc.h"

namespace cellshow::testing {

struct ScreenRig {
  ScriptedFrontend frontend;
  VirtualPc pc{frontend};
  Console console{pc};

  // Characters of `count` cells from (column, row), as text.
  std::string Chars(int column, int row, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(pc.CharAt(column + i, row)));
    return s;
  }
  // Attributes of `count` cells from (column, row).
  std::vector<uint8_t> Attrs(int column, int row, int count) const {
    std::vector<uint8_t> a;
    for (int i = 0; i < count; ++i) a.push_back(pc.AttrAt(column + i, row));
    return a;
  }
};

}  // namespace cellshow::testing
