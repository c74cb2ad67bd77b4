/*
 * Writes a run as an asciicast: a JSON header line, then one JSON array per line for each event.
 * The constructor writes the header and the take-over sequence at time 0, so a recording is
 * started by creating the object. Picture then adds the bytes that turn the screen held in shown_
 * into the new one, and End adds an empty closing event.
 */
#include "apps/cellshow/cast_recording.h"

#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/renderer.h"
#include "platform/virtual_pc.h"

namespace cellshow::tool {
namespace {

void WriteText(const record::ByteWriter& write, const std::string& text) {
  write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Seconds with six places, as asciinema writes them.
std::string Seconds(uint64_t time_ns) {
  // Adding 500 rounds to the nearest microsecond: 1,234,567,890 ns becomes 1,234,568 us and prints
  // as 1.234568.
  const uint64_t us = (time_ns + 500) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64 ".%06" PRIu64, us / 1'000'000, us % 1'000'000);
  return text;
}

}  // namespace

CastRecording::CastRecording(terminal::ColourMode mode, const std::string& title,
                             record::ByteWriter write)
    : write_(std::move(write)) {
  caps_.colour_mode = mode;
  caps_.direct_colour_mode =
      mode == terminal::ColourMode::kTrueColour ? mode : terminal::ColourMode::kPalette256;
  ClearShownScreen(shown_);
  shown_.terminal_columns = kScreenColumns;
  nlohmann::json header = {
      {"version", 2},
      {"width", kScreenColumns},
      {"height", kScreenRows},
      {"env", {{"TERM", mode == terminal::ColourMode::kTerminalPalette ? "xterm" : "xterm-256color"}}},
  };
  if (!title.empty()) header["title"] = title;
  // The replace handler puts U+FFFD where a title is not valid UTF-8; the default handler would
  // throw.
  WriteText(write_, header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  Event(0, terminal::TakeOverSequence(caps_));
}

void CastRecording::Event(uint64_t time_ns, const std::string& bytes) {
  const nlohmann::json data = bytes;
  WriteText(write_, "[" + Seconds(time_ns) + ", \"o\", " +
                        data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                        "]\n");
  ++events_;
}

void CastRecording::Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t /*frame*/) {
  // have_last_ keeps the first picture from being compared with a state that was never recorded.
  if (have_last_ && last_ == pc.State()) return;
  last_ = pc.State();
  have_last_ = true;
  const std::string bytes = terminal::RenderFrame(pc, caps_, shown_);
  if (!bytes.empty()) Event(time_ns, bytes);
}

void CastRecording::End(uint64_t time_ns) {
  end_ns_ = time_ns;
  Event(time_ns, "");
}

}  // namespace cellshow::tool
