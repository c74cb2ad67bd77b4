#pragma once
// Opening the terminal front end on any pair of descriptors:
// TerminalFrontend::Open uses standard input and output and the
// environment; tests use a pseudo-terminal, with the capabilities fixed or
// found out by the start-up probe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/capability_probe.h"
#include "frontends/terminal/graphics_choice.h"
#include "frontends/terminal/probe_exchange.h"
#include "frontends/terminal/terminal_frontend.h"

namespace cellshow::terminal {

inline constexpr uint64_t kResizeWaitNs = 300'000'000;

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  // When set, these are used as they stand and nothing is asked.
  std::optional<TerminalCapabilities> capabilities;
  // Otherwise the terminal is asked (capability_probe.h), knowing this.
  ProbeEnvironment environment;
  uint64_t probe_timeout_ns = kProbeTimeoutNs;
  // How long a window too small for the PC screen is given to grow once
  // asked to.
  uint64_t resize_wait_ns = kResizeWaitNs;
  // The picture or the text cells (graphics_choice.h).
  TerminalMode mode = TerminalMode::kChosenByProbe;
};

std::unique_ptr<TerminalFrontend> OpenTerminalFrontend(const TerminalOptions& options,
                                                       std::string* error);

}  // namespace cellshow::terminal
