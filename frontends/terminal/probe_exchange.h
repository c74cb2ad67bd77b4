#pragma once
// Sending the start-up queries and reading the answers: one write, then
// reads until the device-attributes reply arrives, the time is up, an
// ending signal comes or the terminal goes away. Whatever else arrives in
// the meantime is decoded as keys and kept for the player.

#include <cstdint>
#include <string_view>

#include "frontends/terminal/capability_probe.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/signals.h"
#include "frontends/terminal/terminal.h"

namespace cellshow::terminal {

// The wait ends with the device-attributes reply, which every terminal
// sends; the bound is only for one that sends nothing at all. It is long
// enough for a distant link (a reply a few hundred milliseconds away): a
// terminal whose answers missed it would be drawn in approximations for the
// whole run, while one that never answers costs this much once.
inline constexpr uint64_t kProbeTimeoutNs = 2'000'000'000;

struct ProbeOutcome {
  ProbeAnswers answers;
  DecodedKeys keys;  // typed while the answers were awaited
  bool answered = false;  // the device-attributes reply came in time
  bool hung_up = false;
};

// Nothing is sent, and nothing waited for, when `queries` is empty.
ProbeOutcome ExchangeProbe(Terminal& terminal, SignalWatch& signals, std::string_view queries,
                           KeyDecoder& decoder, uint64_t timeout_ns = kProbeTimeoutNs);

}  // namespace cellshow::terminal
