// What packs clean but plays badly: a table of small manifests, each with the
// warnings pack must give (and no others). And the tracer behind the label
// warnings, held against the player's own colour-code writer: it must leave
// the cursor where the writer leaves it.

#include "authoring/datafile/lint.h"

#include <gtest/gtest.h>

#include "authoring/manifest/manifest.h"
#include "authoring/pack.h"
#include "console/coded_writer.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/screen_rig.h"

namespace cellshow {
namespace {

// Stands in for the loader that would read picture files: it ignores the path and the options and
// gives the same cells each time, so a case can name "p.bin" with no such file on disk.
PictureLoader Pages() {
  return [](const std::filesystem::path&, const PictureOptions&) {
    DecodedPicture picture;
    picture.cells = fixtures::Rows(2);
    return picture;
  };
}

// One menu "m" whose items are `items` ([[menu.item]] tables' bodies), and
// whatever `more` adds; a quit item comes first unless `quit` is false.
std::string Show(const std::string& items, bool quit = true, const std::string& more = "") {
  // Menus m and n are each other's parent, so neither is a top menu and Esc can only go round
  // between them. That leaves the quit item as the one way out, which the "no way out" case takes
  // away.
  std::string text = "[[menu]]\nname = \"m\"\nparent = \"n\"\n";
  if (quit) text += "[[menu.item]]\ncolumn = 1\nrow = 1\naction = \"quit\"\n";
  // In TOML [[menu.item]] belongs to the last [[menu]] opened, so the items must come before the
  // header of menu n.
  text += items;
  text += "[[menu]]\nname = \"n\"\nparent = \"m\"\n[[menu.item]]\ncolumn = 1\nrow = 1\n"
          "menu = \"m\"\n";
  // `more` goes last, so the tables it opens take no items from m or n and move no line numbers.
  return text + more;
}

struct LintCase {
  // Also becomes the test's name, so two cases must still differ once their punctuation and spaces
  // are underscores.
  const char* name;
  std::string manifest;
  std::vector<std::string> warnings;  // each must be found in its line, in this order
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its contents.
void PrintTo(const LintCase& c, std::ostream* out) { *out << c.name; }

const std::vector<LintCase>& Cases() {
  // Several cases sit at the screen's edge. A label of 12 characters from column 75 would end at
  // column 86 and is warned of; five visible characters from column 76 end exactly at 80 and are
  // not, as the colour codes take no room. On row 25 even reaching column 80 counts, because it
  // scrolls. The framed title has 33 characters, so from column 60 it would end at column 92.
  static const std::vector<LintCase> cases = {
      {"clean", Show("[[menu.item]]\nlabel = \"Fine |15label\"\ncolumn = 3\nrow = 2\naction = \"none\"\n"), {}},
      {"no way out",
       Show("[[menu.item]]\nlabel = \"x\"\ncolumn = 3\nrow = 2\naction = \"none\"\n", false),
       {"show.toml: warning: the presentation: there is no way out: no Quit item can be reached and Esc "
        "never reaches a top menu"}},
      {"a top menu is a way out",
       "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 1\nrow = 1\naction = \"none\"\n", {}},
      {"label past column 80",
       Show("[[menu.item]]\nlabel = \"twelve chars\"\ncolumn = 75\nrow = 2\naction = \"none\"\n"),
       {"show.toml:8:1: warning: menu 'm', item 2: the label runs past column 80 onto the next row"}},
      {"codes take no room",
       Show("[[menu.item]]\nlabel = \"|15|B1abcde\"\ncolumn = 76\nrow = 2\naction = \"none\"\n"), {}},
      {"label at the bottom right scrolls",
       Show("[[menu.item]]\nlabel = \"ab\"\ncolumn = 79\nrow = 25\naction = \"none\"\n"),
       {"menu 'm', item 2: the label reaches column 80 of row 25, which scrolls the whole screen"}},
      {"new lines off the bottom",
       Show("[[menu.item]]\nlabel = \"a|NLb\"\ncolumn = 1\nrow = 25\naction = \"none\"\n"),
       {"the label runs off the bottom of the screen"}},
      {"unknown code, told how to write a bar",
       Show("[[menu.item]]\nlabel = \"a|zq and |  bar\"\ncolumn = 1\nrow = 2\naction = \"none\"\n"),
       {"the label has '|zq', which is no colour code and shows as '|ZQ' (a bar shows as it "
        "stands only before two characters that are neither letters nor digits"}},
      {"cut code", Show("[[menu.item]]\nlabel = \"end|1\"\ncolumn = 1\nrow = 2\naction = \"none\"\n"),
       {"the label ends in a cut colour code '|1'"}},
      {"cut cursor code",
       Show("[[menu.item]]\nlabel = \"|XY12\"\ncolumn = 1\nrow = 2\naction = \"none\"\n"),
       {"the label ends in a cut cursor code '|XY12'"}},
      {"cursor code off the screen",
       Show("[[menu.item]]\nlabel = \"|XY8101x\"\ncolumn = 1\nrow = 2\naction = \"none\"\n"),
       {"the label has the cursor code '|XY8101', which points off the screen (to column 81, "
        "row 1)"}},
      {"selected label checked too",
       Show("[[menu.item]]\nlabel = \"ok\"\nselected_label = \"|qq\"\ncolumn = 1\nrow = 2\n"
            "action = \"none\"\n"),
       {"the selected label has '|qq'"}},
      {"title past column 80 in a framed page",
       Show("[[menu.item]]\ncolumn = 1\nrow = 2\npage = \"p.bin\"\nframed = true\n"
            "title1 = \"a long title of thirty characters\"\n",
            true, "[frame]\nwindow_top = 3\ntitle1 = { column = 60, row = 1 }\ntitle2 = { column = 1, row = 2 }\n"),
       {"menu 'm', item 2: the first title runs past column 80"}},
      {"unreachable menu",
       Show("", true, "[[menu]]\nname = \"lost\"\n[[menu.item]]\ncolumn = 1\nrow = 1\naction = \"quit\"\n"),
       {"menu 'lost': nothing leads to this menu, so it and its 1 item can never be reached"}},
  };
  return cases;
}

class Lint : public ::testing::TestWithParam<LintCase> {};

// Each manifest takes the whole way through reader and packer. The finished data file is then
// linted by itself, where only the number of warnings is compared, since the wording differs.
TEST_P(Lint, PackWarnsWithMenuAndItem) {
  const LintCase& c = GetParam();
  const PackResult result = PackManifest(ReadManifest(c.manifest, "show.toml", Pages()));
  // The count must stop the test when it is wrong, because the loop indexes both lists together.
  // It also catches extra warnings, so a case with an empty list demands silence.
  ASSERT_EQ(result.warnings.size(), c.warnings.size()) << ::testing::PrintToString(result.warnings);
  for (size_t i = 0; i < c.warnings.size(); ++i) {
    EXPECT_NE(result.warnings[i].find(c.warnings[i]), std::string::npos) << result.warnings[i];
  }
  // check finds the same in the data file, in its own words.
  EXPECT_EQ(LintDataFile(result.data_file.Bytes()).size(), c.warnings.size());
}

INSTANTIATE_TEST_SUITE_P(Table, Lint, ::testing::ValuesIn(Cases()), [](const auto& test) {
  std::string name = test.param.name;
  for (char& ch : name) {
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

// The tracer and the writer agree on where every text leaves the cursor.
TEST(CodedTextTrace, EndsWhereThePlayersWriterEnds) {
  struct Case {
    std::string text;
    int column;
    int row;
  };
  // No end position is written down, as the writer's own cursor is the expected result. The texts
  // include wraps (20 characters from column 70 put 11 on row 3 and 9 on row 4), scrolling at row
  // 25, codes cut short, and control characters.
  const Case cases[] = {
      {"plain", 10, 5},         {"|15|B1Menu", 10, 5},      {std::string(20, 'x'), 70, 3},
      {"a|NLb", 30, 7},         {"|XY0203here", 1, 1},      {"|XY8101x", 5, 5},
      {"|xy0012y", 40, 2},      {"|CLtop", 50, 20},         {"|zq|0a||x", 1, 9},
      {"cut|", 3, 3},           {"|XY1", 3, 3},             {"ab\bc\rd", 12, 12},
      {std::string(3, 'z'), 79, 25}, {"|NL|NL", 1, 24},
  };
  for (const Case& c : cases) {
    // A new rig for each text keeps the screen and cursor left by one case out of the next.
    testing::ScreenRig rig;
    // The writer starts from the rig's cursor while the tracer is handed its start, so both must
    // be given the same place.
    rig.pc.SetCursor(c.column, c.row);
    WriteCoded(rig.console, c.text);
    const CodedTextTrace trace = TraceCodedText(c.text, c.column, c.row);
    EXPECT_EQ(trace.end_column, rig.pc.CursorColumn()) << c.text;
    EXPECT_EQ(trace.end_row, rig.pc.CursorRow()) << c.text;
  }
}

}  // namespace
}  // namespace cellshow
