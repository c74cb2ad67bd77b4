#pragma once
// Opening the terminal front end on any pair of descriptors with a chosen
// colour mode: TerminalFrontend::Open uses standard input and output and the
// environment; tests use a pseudo-terminal.

#include <memory>
#include <string>

#include "platform/terminal/colour.h"
#include "platform/terminal/terminal_frontend.h"

namespace cellshow::terminal {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  ColourMode colour_mode = ColourMode::kPalette256;
};

std::unique_ptr<TerminalFrontend> OpenTerminalFrontend(const TerminalOptions& options,
                                                       std::string* error);

}  // namespace cellshow::terminal
