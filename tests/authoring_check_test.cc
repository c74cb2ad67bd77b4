/*
 * Runs CheckDataFile over presentations with a known fault and checks that the finding names the
 * right menu, item, field and value. Most of these files start as a small valid presentation in
 * memory, in which bytes are overwritten at offsets from the fixtures. A table pairs each file
 * with the finding it must give, or with none when the player would never use the odd value.
 * Separate tests cover the printed sentence, several faults at once, files cut short and counts
 * far larger than the file.
 */
#include "authoring/datafile/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

#include "tests/fixtures/authoring/presentations.h"

namespace cellshow {
namespace {

using fixtures::Get32;
using fixtures::kConfig;
using fixtures::kMenu1;
using fixtures::kMenu2;
using fixtures::kMenu2Item1;
using fixtures::Menu1Item;
using fixtures::Put32;

// Menu 0 and item 0 mean that the finding belongs to no menu or no item. A value of 0 is not
// compared, so a case whose value depends on the layout of the fixture can leave it out.
struct Expected {
  int menu = 0;
  int item = 0;
  std::string area;
  std::string field;
  int64_t value = 0;
};

// The file comes from a function, so it is built only when its case runs. Set only to false when
// one fault may lead to further findings.
struct BrokenFile {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  std::optional<Expected> expected;  // nullopt: the file is clean
  bool only = true;  // the expected finding is the only one
};

// Every call starts from a new copy of the valid file, so one case cannot spoil another.
std::vector<uint8_t> Changed(const std::function<void(std::vector<uint8_t>&)>& change) {
  std::vector<uint8_t> file = fixtures::SmallPresentation();
  change(file);
  return file;
}

// Limits are tried just past their edge: label length 41 for a capacity of 40, column 81 of 80,
// row 26 of 25. A screen is 80 x 25 cells of two bytes, 4000 bytes, so a frame of 4001 is one byte
// too long and a background of 4160 is one row of 160 too long.
std::vector<BrokenFile> Cases() {
  return {
      {"clean", [] { return fixtures::SmallPresentation(); }, std::nullopt},
      {"shorter than the settings", [] { return std::vector<uint8_t>(485, 0); },
       Expected{0, 0, "file", "size", 485}},
      {"menu sequence cut short",
       [] {
         // Keeps the settings, the 1032 bytes of menu 1 and 100 bytes of its first item. That item
         // is the first record that does not fit, and the value reported is the size of the file,
         // 486 + 1032 + 100 = 1618.
         auto f = fixtures::SmallPresentation();
         f.resize(kMenu1 + 1032 + 100);
         return f;
       },
       Expected{1, 1, "", "file size", 1032 + 486 + 100}, false},
      {"no menus", [] { return Changed([](auto& f) { f[kConfig + 484] = 0; }); },
       Expected{0, 0, "settings", "MenuCount", 0}},
      {"target menu outside the menus",
       [] { return Changed([](auto& f) { f[Menu1Item(2)] = 9; }); },
       Expected{1, 2, "", "TargetMenu", 9}},
      {"parent outside the menus", [] { return Changed([](auto& f) { f[kMenu2 + 1] = 0; }); },
       Expected{2, 0, "", "Parent", 0}},
      {"label length over capacity",
       [] { return Changed([](auto& f) { f[Menu1Item(3) + 49] = 41; }); },
       Expected{1, 3, "", "LabelNormal length", 41}},
      {"selected label length over capacity",
       [] { return Changed([](auto& f) { f[kMenu2Item1 + 8] = 200; }); },
       Expected{2, 1, "", "LabelSelected length", 200}},
      {"page title length over capacity",
       [] { return Changed([](auto& f) { f[Menu1Item(1) + 131] = 45; }); },
       Expected{1, 1, "", "Title2 length", 45}},
      {"bar piece length over capacity",
       [] { return Changed([](auto& f) { f[kConfig + 462] = 11; }); },
       Expected{0, 0, "frame", "BarFilled length", 11}},
      {"page range reversed",
       [] {
         return Changed([](auto& f) {
           // Both offsets are read before either is written, because the first Put32 overwrites
           // the start that the second one needs.
           const int32_t start = Get32(f, Menu1Item(1));
           const int32_t end = Get32(f, Menu1Item(1) + 4);
           Put32(f, Menu1Item(1), end);
           Put32(f, Menu1Item(1) + 4, start);
         });
       },
       Expected{1, 1, "", "PageStart", 0}},  // value filled in below
      {"page past the end of the file",
       [] {
         return Changed([](auto& f) {
           // The end is taken from the size of the file, so it stays one row past the end if the
           // fixture grows.
           Put32(f, Menu1Item(1) + 4, static_cast<int32_t>(f.size() + 160));
         });
       },
       Expected{1, 1, "", "PageEnd", 0}},
      {"page starting before the file",
       [] { return Changed([](auto& f) { Put32(f, Menu1Item(1), -160); }); },
       Expected{1, 1, "", "PageStart", -160}},
      {"page not whole rows",
       [] {
         // The page is 320 bytes long, two rows of 160. One byte less gives 319, which no whole
         // number of rows can fill.
         return Changed([](auto& f) { Put32(f, Menu1Item(1) + 4, Get32(f, Menu1Item(1) + 4) - 1); });
       },
       Expected{1, 1, "", "PageEnd - PageStart", 319}},
      {"background longer than a screen",
       [] { return Changed([](auto& f) { Put32(f, kMenu1 + 7, Get32(f, kMenu1 + 3) + 4160); }); },
       Expected{1, 0, "", "BackEnd - BackStart", 4160}},
      {"frame longer than a screen",
       [] { return Changed([](auto& f) { Put32(f, kConfig + 450, Get32(f, kConfig + 446) + 4001); }); },
       Expected{0, 0, "frame", "FrameEnd - FrameStart", 4001}},
      {"intro reversed",
       [] {
         return Changed([](auto& f) {
           // The old start becomes the end and the new start lies one row after it, so the range
           // is reversed by 160 bytes.
           const int32_t start = Get32(f, kConfig + 88);
           Put32(f, kConfig + 88, start + 160);
           Put32(f, kConfig + 92, start);
         });
       },
       Expected{0, 0, "intro screen", "PageStart", 0}},
      {"window top 0", [] { return Changed([](auto& f) { f[kConfig + 454] = 0; }); },
       Expected{0, 0, "frame", "WindowTop", 0}},
      {"window top 25", [] { return Changed([](auto& f) { f[kConfig + 454] = 25; }); },
       Expected{0, 0, "frame", "WindowTop", 25}},
      {"label column 0", [] { return Changed([](auto& f) { f[Menu1Item(2) + 177] = 0; }); },
       Expected{1, 2, "", "LabelCol", 0}},
      {"label column 81", [] { return Changed([](auto& f) { f[Menu1Item(2) + 177] = 81; }); },
       Expected{1, 2, "", "LabelCol", 81}},
      {"label row 26", [] { return Changed([](auto& f) { f[kMenu2Item1 + 178] = 26; }); },
       Expected{2, 1, "", "LabelRow", 26}},
      {"title column 81", [] { return Changed([](auto& f) { f[kConfig + 457] = 81; }); },
       Expected{0, 0, "frame", "Title2Col", 81}},
      {"bar row 0", [] { return Changed([](auto& f) { f[kConfig + 460] = 0; }); },
       Expected{0, 0, "frame", "BarRow", 0}},
      {"empty menu that can be shown",
       [] {
         // Uses the builder because a third menu adds a record, which overwriting bytes cannot do.
         // The item of menu 2 is turned into one that opens menu 3; that link is what makes the
         // empty menu a problem.
         DataFileBuilder b = fixtures::SmallBuilder();
         MenuRecord empty;
         empty.SetNumber(3);
         empty.SetParent(2);
         b.AddMenu(empty);
         b.item(2, 1).SetAction(ItemAction::kOpenMenu);
         b.item(2, 1).SetTargetMenu(3);
         return b.Build();
       },
       Expected{3, 0, "", "ItemCount", 0}},
      // Values the player never uses are not problems.
      {"empty menu that nothing opens",
       [] {
         // The same empty menu, but no item opens it. Its parent is 3, itself, which is still a
         // menu that exists, so nothing is left to report.
         DataFileBuilder b = fixtures::SmallBuilder();
         MenuRecord empty;
         empty.SetNumber(3);
         empty.SetParent(3);
         b.AddMenu(empty);
         return b.Build();
       },
       std::nullopt},
      {"open-menu item with any page end",
       [] { return Changed([](auto& f) { Put32(f, Menu1Item(2) + 4, -5); }); }, std::nullopt},
      {"reserved bytes and the bytes past a label's length",
       [] {
         return Changed([](auto& f) {
           f[0] = 0xEE;
           // Stops before offset 88, where the start of the intro screen is stored; going on would
           // break a range that is checked.
           for (size_t i = 6; i < 88; ++i) f[kConfig + i] = 0xAB;
           f[Menu1Item(1) + 175] = 0x77;
           f[Menu1Item(3) + 49 + 40] = 'z';
           f[kMenu1 + 500] = 0x99;
         });
       },
       std::nullopt},
      {"frame settings unused when nothing is framed",
       [] {
         return Changed([](auto& f) {
           // This byte has to be cleared for the case to be clean: a window top of 0, set on the
           // next line, is reported when an item does use the frame.
           f[Menu1Item(1) + 174] = 0;
           f[kConfig + 454] = 0;
           f[kConfig + 455] = 0;
         });
       },
       std::nullopt},
  };
}

class CheckBrokenFile : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(CheckBrokenFile, ReportsExactlyTheBrokenValue) {
  const BrokenFile& c = GetParam();
  const std::vector<uint8_t> file = c.make();
  const std::vector<Finding> findings = CheckDataFile(file);
  if (!c.expected) {
    // gtest evaluates the streamed text only when the check fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(findings.empty()) << DescribeFinding(findings.front());
    return;
  }
  ASSERT_FALSE(findings.empty());
  if (c.only) {
    // Second finding is safe to index here: the list is not empty, so a failing check means that
    // there are at least two.
    ASSERT_EQ(findings.size(), 1u) << DescribeFinding(findings[1]);
  }
  // Searches by field instead of taking the first finding, because a case with only set to false
  // may have others before it.
  auto match = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) {
    return f.field == c.expected->field;
  });
  ASSERT_NE(match, findings.end()) << DescribeFinding(findings.front());
  const Finding& f = *match;
  EXPECT_EQ(f.menu, c.expected->menu);
  EXPECT_EQ(f.item, c.expected->item);
  EXPECT_EQ(f.area, c.expected->area);
  EXPECT_EQ(f.field, c.expected->field);
  if (c.expected->value != 0) {
    EXPECT_EQ(f.value, c.expected->value);
  }
  // The table asks only that both texts exist; their exact wording is compared in the tests below.
  EXPECT_FALSE(f.problem.empty());
  EXPECT_FALSE(f.expected.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, CheckBrokenFile, ::testing::ValuesIn(Cases()),
                         [](const auto& test) {
                           // Spaces and punctuation become underscores, as gtest requires, so
                           // "window top 0" runs as "window_top_0". Each case still needs a name
                           // that is unique after this.
                           std::string name = test.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A reversed range gives one finding and no more. 8000 - 9000 is -1000, which is not a multiple of
// 160 either, but the row check adds nothing once the order is wrong.
TEST(Check, ReversedRangeReportsTheStartAndNamesTheEnd) {
  auto file = Changed([](auto& f) {
    Put32(f, Menu1Item(1), 9000);
    Put32(f, Menu1Item(1) + 4, 8000);
  });
  const auto findings = CheckDataFile(file);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(DescribeFinding(findings[0]),
            "menu 1, item 1: PageStart is 9000, the range is reversed: it starts after its end "
            "(PageEnd 8000) (expected at most PageEnd)");
}

// The fixture has two menus, which is where the upper end of "1 to 2" comes from.
TEST(Check, DescribesPlaceFieldValueAndExpectation) {
  const auto findings = CheckDataFile(Changed([](auto& f) { f[Menu1Item(2)] = 9; }));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(DescribeFinding(findings[0]),
            "menu 1, item 2: TargetMenu is 9, the menu to open does not exist (expected 1 to 2)");
}

// The findings come in the order of the file, settings first, then menu 1 and menu 2, and not in
// the order in which the bytes were changed. The indexes below depend on that.
TEST(Check, ReportsEveryProblemNotJustTheFirst) {
  const auto findings = CheckDataFile(Changed([](auto& f) {
    f[Menu1Item(2)] = 0;
    f[kMenu2 + 1] = 7;
    f[kConfig + 454] = 30;
  }));
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].field, "WindowTop");
  EXPECT_EQ(findings[1].field, "TargetMenu");
  EXPECT_EQ(findings[2].field, "Parent");
}

// Tries lengths from 0, the empty file, up to the end of the item record of menu 2. Steps of 7
// keep it quick and still land at many different places within the records.
TEST(Check, EveryCutThroughTheRecordsIsReported) {
  const std::vector<uint8_t> base = fixtures::SmallPresentation();
  const size_t records_end = kMenu2Item1 + kItemRecordBytes;
  for (size_t length = 0; length < records_end; length += 7) {
    const std::vector<uint8_t> cut(base.begin(), base.begin() + static_cast<ptrdiff_t>(length));
    const auto findings = CheckDataFile(cut);
    // Either field will do, since the name depends on where the cut falls: "size" when the
    // settings themselves are incomplete, "file size" when a later record does not fit.
    const bool told = std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
      return f.field == "size" || f.field == "file size";
    });
    EXPECT_TRUE(told) << "cut at " << length;
  }
}

// The file ends right after the record of menu 1, yet it claims 255 menus and 255 items in that
// menu. Item 1 would start exactly at the end of the file, so it must be the first finding, and
// the check may not trust the counts and read on.
TEST(Check, HugeCountsInATinyFileAreReportedNotRead) {
  std::vector<uint8_t> file(kMenu1 + kMenuRecordBytes, 0);
  file[kConfig + 484] = 255;
  file[kMenu1 + 1] = 1;
  file[kMenu1 + 2] = 255;
  const auto findings = CheckDataFile(file);
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings.front().menu, 1);
  EXPECT_EQ(findings.front().item, 1);
  EXPECT_EQ(findings.front().field, "file size");
}

}  // namespace
}  // namespace cellshow
