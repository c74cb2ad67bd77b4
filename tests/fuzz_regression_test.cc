// Every input a fuzzer ever found a fault with is kept in
// fuzz/regressions/<target>/ and replayed here through the same target, so
// the sanitizer build of the tests catches the fault if it comes back.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "fuzz/targets/targets.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using Target = void (*)(const uint8_t*, size_t);

const std::map<std::string, Target>& Targets() {
  static const std::map<std::string, Target> targets = {
      {"player_run_fuzzer", fuzz::PlayerRunTarget},   {"coded_writer_fuzzer", fuzz::CodedWriterTarget},
      {"key_decoder_fuzzer", fuzz::KeyDecoderTarget}, {"ansi_picture_fuzzer", fuzz::AnsiPictureTarget},
      {"check_fuzzer", fuzz::CheckTarget},            {"manifest_fuzzer", fuzz::ManifestTarget},
      {"text_picture_fuzzer", fuzz::TextPictureTarget}, {"bin_picture_fuzzer", fuzz::BinPictureTarget},
      {"render_fuzzer", fuzz::RenderTarget},
      {"xbin_picture_fuzzer", fuzz::XBinPictureTarget},
      {"artworx_picture_fuzzer", fuzz::ArtworxPictureTarget},
      {"ice_draw_picture_fuzzer", fuzz::IceDrawPictureTarget},
      {"pcboard_picture_fuzzer", fuzz::PcBoardPictureTarget},
      {"tundra_picture_fuzzer", fuzz::TundraPictureTarget},
      {"avatar_picture_fuzzer", fuzz::AvatarPictureTarget},
  };
  return targets;
}

// Every input kept under fuzz/<folder>/<target>/, replayed through its
// target: the reproducers of past findings, and the seed corpora.
TEST(FuzzRegressions, EveryKeptInputStillPasses) {
  for (const char* folder : {"regressions", "corpus"}) {
    SCOPED_TRACE(folder);
    const std::filesystem::path root = std::filesystem::path(CELLSHOW_SOURCE_DIR) / "fuzz" / folder;
    int replayed = 0;
    for (const auto& dir : std::filesystem::directory_iterator(root)) {
      const auto target = Targets().find(dir.path().filename().string());
      ASSERT_NE(target, Targets().end()) << "no fuzz target named " << dir.path().filename();
      for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
        SCOPED_TRACE(file.path().string());
        const auto bytes = testing::ReadFile(file.path());
        target->second(bytes.data(), bytes.size());
        ++replayed;
      }
    }
    EXPECT_GT(replayed, 0);
  }
}

}  // namespace
}  // namespace cellshow
