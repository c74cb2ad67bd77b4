/*
 * Checks how the name of a data file is judged, packed into a fixed 21-byte trailer and put behind
 * a copy of the player to make a program. The name tests work in memory alone. The Bind tests work
 * on real files in a scratch directory: they take a request that would succeed, alter a path or
 * the name, and then read the files back. What a refusal leaves untouched is checked as carefully
 * as what a success writes.
 */
#include "authoring/datafile/bind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "authoring/base/tool_error.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// The name is a std::string because one case holds a NUL. The problem serves twice: it is the
// expected text, and when empty it sends the case through the checks on the finished trailer.
struct NameCase {
  std::string name;
  std::string problem;  // empty when the name is fine
};

TEST(NameTrailer, TakesOneToTwentyBytesWithoutNulThatStayInTheDirectory) {
  // The NUL case gives its length, 7, because the literal alone would end after "A" and be a good
  // name. Dots count as climbing only when ".." is a whole part between slashes, so "a..b/..." is
  // fine while "shows/.." is refused, even though it leads back to the directory itself.
  const NameCase cases[] = {
      {"SHOW.DAT", ""},
      {"ABCDEFGHIJKLMNOP.DAT", ""},  // 20
      {"shows/DEMO.DAT", ""},
      {"", "the data file name is empty"},
      {"ABCDEFGHIJKLMNOPQ.DAT",
       "the data file name 'ABCDEFGHIJKLMNOPQ.DAT' has 21 characters; a program can name at most 20"},
      {std::string("A\0B.DAT", 7), "the data file name holds a NUL byte"},
      // Names that stay in the directory, though dots look close to "..".
      {"..SHOW.DAT", ""},
      {"a..b/...", ""},
      {"./SHOW.DAT", ""},
      // Names that leave it.
      {"/etc/passwd",
       "the data file name '/etc/passwd' is absolute; a program names a data file in the "
       "directory it is started in, or below it"},
      {"../secret.db",
       "the data file name '../secret.db' climbs out of the directory the program is started in "
       "('..'); a program names a data file in that directory, or below it"},
      {"shows/../../x.dat",
       "the data file name 'shows/../../x.dat' climbs out of the directory the program is "
       "started in ('..'); a program names a data file in that directory, or below it"},
      {"shows/..",
       "the data file name 'shows/..' climbs out of the directory the program is started in "
       "('..'); a program names a data file in that directory, or below it"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(NameTrailerProblem(c.name), c.problem) << c.name;
    if (c.problem.empty()) {
      const auto trailer = MakeNameTrailer(c.name);
      // One length byte and room for 20 characters. For SHOW.DAT that is an 8, the name in bytes 1
      // to 8 and zeros in bytes 9 to 20.
      ASSERT_EQ(trailer.size(), 21u);
      EXPECT_EQ(trailer[0], c.name.size());
      EXPECT_EQ(std::string(trailer.begin() + 1, trailer.begin() + 1 + static_cast<ptrdiff_t>(c.name.size())), c.name);
      for (size_t i = 1 + c.name.size(); i < 21; ++i) EXPECT_EQ(trailer[i], 0) << i;
      EXPECT_EQ(TrailerName(trailer), c.name);
    } else {
      // The two functions must agree: a name with a problem may never become a trailer.
      EXPECT_THROW(MakeNameTrailer(c.name), ToolError);
    }
  }
}

// The trailer is found from the end of the program, here behind five other bytes. A length of 99
// is taken as 20 instead of reading past the trailer, and a program shorter than a trailer gives
// an empty name.
TEST(NameTrailer, ReadsAsThePlayerDoes) {
  std::vector<uint8_t> program = {'M', 'Z', 1, 2, 3};
  std::vector<uint8_t> trailer = testing::NameTrailer("ABCDEFGHIJKLMNOPQRST");
  trailer[0] = 99;  // over the capacity: counts as 20
  program.insert(program.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(TrailerName(program), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(TrailerName({1, 2, 3}), "");
}

// gtest makes a new fixture for each test, so SetUp writes the files afresh and no test sees what
// another one changed.
class Bind : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "cellshow-player", player);
    std::filesystem::create_directory(dir / "shows");
    WriteFile(dir / "shows" / "SHOW.DAT", data);
  }
  // The values go in the order of BindRequest's fields: data file, player, output, name. An empty
  // name means that the base name of the data file is used.
  BindRequest Request(const std::string& output, const std::string& name = "") {
    return {dir / "shows" / "SHOW.DAT", dir / "cellshow-player", dir / output, name};
  }
  // Counts only what lies directly in the scratch directory, which is the player and shows after
  // SetUp. A leftover file next to the output would raise the count; one inside shows would not.
  size_t Entries() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
  }

  ScratchDir dir;
  const std::vector<uint8_t> player = {0x7F, 'E', 'L', 'F', 9, 8, 7};
  const std::vector<uint8_t> data = fixtures::SmallPresentation();
};

TEST_F(Bind, AppendsTheTrailerToACopyOfThePlayer) {
  EXPECT_EQ(BindProgram(Request("show")), "SHOW.DAT");  // the base name, not the path
  std::vector<uint8_t> expected = player;
  const auto trailer = MakeNameTrailer("SHOW.DAT");
  expected.insert(expected.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(ReadFile(dir / "show"), expected);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "show").c_str(), &info), 0);
  // The result has to be runnable, so the owner's execute bit is checked along with the bytes.
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
  EXPECT_EQ(ReadFile(dir / "cellshow-player"), player);
}

TEST_F(Bind, NameOptionGoesIntoTheTrailer) {
  EXPECT_EQ(BindProgram(Request("show", "shows/SHOW.DAT")), "shows/SHOW.DAT");
  EXPECT_EQ(TrailerName(ReadFile(dir / "show")), "shows/SHOW.DAT");
}

TEST_F(Bind, RefusesWithoutWritingAnything) {
  // A program made read-only stays as it is.
  WriteFile(dir / "locked", player);
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  // Counted after the locked program is written, so that file is part of the number every refusal
  // must leave unchanged.
  const size_t before = Entries();
  struct Refusal {
    BindRequest request;
    std::string message;
  };
  BindRequest no_player = Request("show");
  no_player.player = dir / "missing-player";
  BindRequest no_data = Request("show");
  no_data.data_file = dir / "NOPE.DAT";
  const Refusal refusals[] = {
      {Request("show", std::string(21, 'N')),
       "the data file name 'NNNNNNNNNNNNNNNNNNNNN' has 21 characters; a program can name at most 20"},
      {no_player,
       "the player: cannot open '" + (dir / "missing-player").string() + "': No such file or directory"},
      {no_data, "cannot open '" + (dir / "NOPE.DAT").string() + "': No such file or directory"},
      {Request("locked"), "'" + (dir / "locked").string() +
                              "' is read-only; make it writable first, or write another file"},
  };
  for (const Refusal& refusal : refusals) {
    try {
      BindProgram(refusal.request);
      ADD_FAILURE() << "bound " << refusal.message;
    } catch (const ToolError& error) {
      EXPECT_EQ(error.what(), refusal.message);
    }
    // Checked after each refusal, so a stray output is blamed on the request that left it.
    EXPECT_EQ(Entries(), before);
  }
  EXPECT_EQ(ReadFile(dir / "locked"), player);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "locked").c_str(), &info), 0);
  // The mask drops the file type bits, which st_mode holds next to the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0555u);
}

// The base name has 25 characters, over the limit of 20. The file is really written, so a missing
// file cannot be the reason for the error, and only the hint about --name is compared.
TEST_F(Bind, LongDefaultNamePointsToTheNameOption) {
  WriteFile(dir / "A-VERY-LONG-SHOW-NAME.DAT", {1});
  BindRequest request = Request("show");
  request.data_file = dir / "A-VERY-LONG-SHOW-NAME.DAT";
  try {
    BindProgram(request);
    FAIL();
  } catch (const ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("choose a shorter one with --name"), std::string::npos);
  }
}

// The files are read back after the exception, since a throw alone would not show that the output
// had not already been emptied.
TEST_F(Bind, NeverOverwritesTheDataFileOrThePlayer) {
  BindRequest onto_data = Request("show");
  onto_data.output = dir / "shows" / "SHOW.DAT";
  EXPECT_THROW(BindProgram(onto_data), ToolError);
  EXPECT_EQ(ReadFile(dir / "shows" / "SHOW.DAT"), data);
  BindRequest onto_player = Request("show");
  onto_player.output = dir / "cellshow-player";
  EXPECT_THROW(BindProgram(onto_player), ToolError);
  EXPECT_EQ(ReadFile(dir / "cellshow-player"), player);
}

}  // namespace
}  // namespace cellshow
