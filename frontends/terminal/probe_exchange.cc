/*
 * Sends the queries, then reads until the answers are complete, an ending signal is pending, the
 * terminal hangs up or time runs out. The caller's decoder separates replies from keys, and keys
 * typed meanwhile are kept in the outcome. A sequence cut off at the end stays pending in that
 * decoder, so later input must go through the same one.
 */
#include "frontends/terminal/probe_exchange.h"

#include <poll.h>
#include <time.h>

#include <array>

#include "platform/host_time.h"
#include "platform/os_wait.h"

namespace cellshow::terminal {
namespace {

constexpr uint64_t kNsPerUs = 1000;

void Gather(ProbeOutcome& outcome, DecodedKeys& decoded) {
  for (const TerminalReply& reply : decoded.replies) outcome.answers.Note(reply);
  outcome.keys.bytes.insert(outcome.keys.bytes.end(), decoded.bytes.begin(), decoded.bytes.end());
  outcome.keys.ctrl_break = outcome.keys.ctrl_break || decoded.ctrl_break;
}

}  // namespace

ProbeOutcome ExchangeProbe(Terminal& terminal, SignalWatch& signals, std::string_view queries,
                           KeyDecoder& decoder, uint64_t timeout_ns) {
  ProbeOutcome outcome;
  if (queries.empty()) return outcome;
  if (!terminal.Write(queries)) {
    outcome.hung_up = true;
    return outcome;
  }
  // One deadline covers the whole exchange: each wait gets only the time left, so steady typing
  // does not prolong it.
  const uint64_t deadline_ns = MonotonicNowNs() + timeout_ns;
  std::array<uint8_t, 512> buffer{};
  while (!outcome.answers.Complete() && !signals.EndSignalPending()) {
    const uint64_t now_ns = MonotonicNowNs();
    if (now_ns >= deadline_ns) break;
    std::array<pollfd, 2> fds = {pollfd{terminal.in_fd(), POLLIN, 0},
                                 pollfd{signals.wake_fd(), POLLIN, 0}};
    if (WaitForDescriptors(fds, deadline_ns - now_ns) <= 0) continue;
    // A resize is seen again by the front end; only an ending signal stops
    // the wait, and it is checked above.
    if (fds[1].revents != 0) signals.Drain();
    // With input still waiting, a hang-up does not end the exchange here; the remaining bytes are
    // read first.
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0) {
      outcome.hung_up = true;
      break;
    }
    // Ends only when Read gives something other than data, so input longer than the buffer is
    // decoded in several turns.
    for (;;) {
      size_t count = 0;
      const Terminal::ReadResult result = terminal.Read(buffer.data(), buffer.size(), &count);
      if (result == Terminal::ReadResult::kHangUp) outcome.hung_up = true;
      if (result != Terminal::ReadResult::kData) break;
      DecodedKeys decoded;
      // The decoder's timeouts are in microseconds, so its later calls need this same clock and
      // unit.
      decoder.Feed(std::span<const uint8_t>(buffer.data(), count), MonotonicNowNs() / kNsPerUs,
                   decoded);
      Gather(outcome, decoded);
    }
    if (outcome.hung_up) break;
  }
  outcome.answered = outcome.answers.Complete();
  return outcome;
}

}  // namespace cellshow::terminal
