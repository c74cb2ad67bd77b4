// The manual pages as a user reads them: man renders each one at 80 columns
// with no warning from groff (all of them on), no line wider than the
// terminal but the examples quoted as they stand, and no roff escape left
// over in the text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;
using cellshow::testing::FindOnPath;
using cellshow::testing::Describe;
using cellshow::testing::RunCommand;

const fs::path kManDir = fs::path(CELLSHOW_BUILD_DIR) / "man";

size_t DisplayWidth(const std::string& line) {
  size_t width = 0;
  for (const char c : line) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The lines of the fenced code blocks of a Markdown document: what the page
// quotes as it stands, which may be wider than a terminal.
std::set<std::string> CodeLines(const fs::path& markdown) {
  std::set<std::string> lines;
  std::ifstream in(markdown);
  bool in_code = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      in_code = !in_code;
    } else if (in_code) {
      lines.insert(Trim(line));
    }
  }
  return lines;
}

struct Page {
  const char* name;
  const char* source;  // the Markdown it is made from
};

class ManualPage : public ::testing::TestWithParam<Page> {};

TEST_P(ManualPage, RendersCleanlyAt80Columns) {
  const fs::path page = kManDir / GetParam().name;
  ASSERT_TRUE(fs::exists(page)) << page << ": the build makes it";
  ASSERT_TRUE(fs::exists(page.string() + ".gz")) << page << ".gz: the build makes it";
  ASSERT_TRUE(FindOnPath("groff") && FindOnPath("man"))
      << "groff and man are missing: scripts/setup test installs them";

  const auto groff = RunCommand({"groff", "-ww", "-t", "-man", "-Tutf8", "-z", page.string()});
  EXPECT_EQ(groff.status, 0) << Describe(groff);
  EXPECT_EQ(groff.err, "") << "groff -ww warns about " << page;

  // The compressed page, as it is installed.
  const auto man = RunCommand({"man", "--warnings=w", "-l", page.string() + ".gz"},
                              {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat", "LC_ALL=C.UTF-8"});
  ASSERT_EQ(man.status, 0) << Describe(man);
  EXPECT_EQ(man.err, "") << "man -l warns about " << page;

  const std::string name = fs::path(GetParam().name).stem().string();
  const std::set<std::string> quoted = CodeLines(fs::path(CELLSHOW_SOURCE_DIR) / GetParam().source);
  static const std::regex kEscape(R"(\\[-&fe(\[*])");
  EXPECT_NE(man.out.find("NAME\n       " + name + " - "), std::string::npos)
      << "the page names itself for whatis and apropos:\n" << man.out;
  std::istringstream lines(man.out);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (!quoted.count(Trim(line))) {
      EXPECT_LE(DisplayWidth(line), 80u) << name << ", line " << number << ": " << line;
    }
    EXPECT_FALSE(std::regex_search(line, kEscape))
        << name << ", line " << number << ", a roff escape left in the text: " << line;
  }
  EXPECT_GT(number, 20) << man.out;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualPage,
                         ::testing::Values(Page{"cellshow.1", "docs/cellshow.1.md"},
                                           Page{"cellshow-player.1", "docs/cellshow-player.1.md"},
                                           Page{"cellshow-manifest.5", "docs/manifest.md"}),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           for (char& c : name) {
                             if (c == '-' || c == '.') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace cellshow::e2e
