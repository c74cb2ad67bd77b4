/*
 * Checks how the first bytes of a file, or a kind passed in, decide whether it is taken as a
 * program or a data file, how a program's name trailer picks what is played, and what is said when
 * that cannot work. Tests that play hand the result of ExaminePlayFile to AimPlayer, queue the
 * whole key script and then call Play, which uses the script up. The frames and the trace recorded
 * by the harness's frontend then show what happened.
 */
#include "authoring/play_source.h"

#include <gtest/gtest.h>

#include "authoring/base/tool_error.h"
#include "authoring/datafile/data_file_builder.h"
#include "platform/keys.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::Harness;
using testing::WriteFile;

// The trailer ends the file, after 64 filler bytes. The name is not checked here, so an empty one
// makes the bad trailer of EMPTY.EXE.
std::vector<uint8_t> Program(std::vector<uint8_t> head, const std::string& name) {
  const auto trailer = testing::NameTrailer(name);
  head.insert(head.end(), 64, 0x90);
  head.insert(head.end(), trailer.begin(), trailer.end());
  return head;
}

bool AnyFrameShows(const Harness& h, const std::string& text) {
  for (const RecordedFrame& frame : h.frontend.frames()) {
    if (Harness::ScreenText(frame.text).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(PlayFileKind, GoesByTheFirstBytes) {
  struct Case {
    std::vector<uint8_t> head;
    PlayFileKind kind;
  };
  // A signature counts when it is whole: 'M' alone or the first three bytes of an ELF file mean a
  // data file, and so does an empty head.
  const Case cases[] = {
      {{0x7F, 'E', 'L', 'F'}, PlayFileKind::kProgram},
      {{'M', 'Z', 0x90, 0}, PlayFileKind::kProgram},
      {{0, 0, 1, 0}, PlayFileKind::kDataFile},
      {{'M'}, PlayFileKind::kDataFile},
      {{0x7F, 'E', 'L'}, PlayFileKind::kDataFile},
      {{}, PlayFileKind::kDataFile},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfFile(c.head), c.kind);
}

TEST(Play, AnMzProgramPlaysTheDataFileItsTrailerNames) {
  // The harness gets a name other than the trailer's, so SHOW.DAT at the end must have come
  // through AimPlayer.
  Harness h(fixtures::SmallPresentation(), "OTHER.DAT");
  WriteFile(h.dir / "PLAYER.EXE", Program({'M', 'Z', 0x50, 0x01}, "SHOW.DAT"));
  const PlayTarget target = ExaminePlayFile("PLAYER.EXE");
  EXPECT_EQ(target.kind, PlayFileKind::kProgram);
  EXPECT_EQ(target.data_file_name, "SHOW.DAT");
  AimPlayer(h.player, target);
  h.frontend.Key(key::kEnter).Extended(scan::kEnd).Key(key::kEnter);  // past the intro, to Quit, Enter
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(h.player.data_file_name, "SHOW.DAT");
  EXPECT_TRUE(AnyFrameShows(h, ">Quit"));
}

TEST(Play, ADataFilePlaysWithoutReadingATrailer) {
  Harness h(fixtures::SmallPresentation(), "NOT-THIS.DAT");
  const PlayTarget target = ExaminePlayFile("SHOW.DAT");
  EXPECT_EQ(target.kind, PlayFileKind::kDataFile);
  AimPlayer(h.player, target);
  h.frontend.Key(key::kEnter).Key(key::kEsc);  // past the intro; Esc on the top menu ends it
  EXPECT_EQ(h.Play().status, 0);
  const auto& trace = h.frontend.trace();
  EXPECT_EQ(std::find(trace.begin(), trace.end(), "ReadNameTrailer"), trace.end());
  // Without this, an empty trace would also pass the check above.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "LoadPresentation"), trace.end());
  EXPECT_TRUE(AnyFrameShows(h, ">Page"));
}

TEST(Play, ProblemsWithTheFileAreToldBeforePlaying) {
  Harness h(fixtures::SmallPresentation());
  WriteFile(h.dir / "NOTRAIL.EXE", {'M', 'Z', 1});
  WriteFile(h.dir / "EMPTY.EXE", Program({'M', 'Z'}, ""));
  WriteFile(h.dir / "ELSEWHERE.EXE", Program({0x7F, 'E', 'L', 'F'}, "GONE.DAT"));
  std::filesystem::create_directory(h.dir / "folder");
  struct Case {
    std::string file;
    std::string message_start;
  };
  const Case cases[] = {
      {"MISSING.DAT", "cannot open 'MISSING.DAT': No such file or directory"},
      {"folder", "'folder' is a directory, not a file"},
      {"NOTRAIL.EXE", "the program 'NOTRAIL.EXE' is too short to carry a name trailer"},
      {"EMPTY.EXE",
       "the program 'EMPTY.EXE' carries no usable name trailer (bind one with 'cellshow bind'): "
       "the data file name is empty"},
      {"ELSEWHERE.EXE", "the program 'ELSEWHERE.EXE' plays 'GONE.DAT', which is not in the "
                        "current directory"},
  };
  for (const Case& c : cases) {
    try {
      ExaminePlayFile(c.file);
      ADD_FAILURE() << c.file;
    } catch (const ToolError& error) {
      // Cuts the message to the length of the expected start; a shorter message stays short and
      // fails.
      EXPECT_EQ(std::string(error.what()).substr(0, c.message_start.size()), c.message_start);
    }
  }
}

TEST(Play, KindCanBeForced) {
  Harness h(fixtures::SmallPresentation());
  WriteFile(h.dir / "MZ.DAT", fixtures::SmallPresentation());
  auto file = testing::ReadFile(h.dir / "MZ.DAT");
  // Replacing two bytes keeps the rest of the presentation whole, so the forced kind has to win
  // over what the first bytes say.
  file[0] = 'M';
  file[1] = 'Z';  // IdleRelease: a flag, so any value is fine
  WriteFile(h.dir / "MZ.DAT", file);
  EXPECT_EQ(ExaminePlayFile("MZ.DAT", PlayFileKind::kDataFile).kind, PlayFileKind::kDataFile);
  EXPECT_THROW(ExaminePlayFile("MZ.DAT"), ToolError);  // taken as a program, its trailer is junk
}

}  // namespace
}  // namespace cellshow
