#pragma once
// Where the player's error reports are written: the console, with the
// palette put back first. A report met after a fade-out would otherwise be
// written black on black, and the user would see an empty screen and a
// prompt.

#include <string_view>

#include "files/report_sink.h"

namespace cellshow {

struct Player;

class ScreenReport final : public ReportSink {
 public:
  explicit ScreenReport(Player& player) : player_(player) {}

  void WriteCoded(std::string_view text) override;
  void WriteCodedLn(std::string_view text) override;
  void Flush() override;
  int Row() const override;

 private:
  Player& player_;
};

}  // namespace cellshow
