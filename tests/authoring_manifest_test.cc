/*
 * Checks the way from manifest text to a packed data file, with one helper that reads the text and
 * packs what was read and a loader that makes its pictures in memory. Broken manifests go through
 * a table of texts and messages, which pins wording and position; two that are too long to write
 * out are built in loops. Good manifests are judged by their warnings, by the size of the file, or
 * by copying records out of its bytes and asking them for their fields. Two tests stop short of
 * packing: one compares typed keys with known ones, the other records the options the decoder is
 * called with.
 */
#include "authoring/manifest/manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/manifest/nearest_key.h"
#include "authoring/pack.h"
#include "presentation/records.h"
#include "tests/fixtures/authoring/presentations.h"

namespace cellshow {
namespace {

// Pictures by name, as if they lay beside the manifest.
PictureLoader FakePictures() {
  // The name alone picks the cells, and nothing is read from disk. The lambda captures nothing and
  // its table is static, so the table is built once, at the first call, and copies of the loader
  // share it.
  return [](const std::filesystem::path& name, const PictureOptions& options) {
    // The row counts lie on both sides of the 25 rows of a screen: page.bin is short, bg.bin fits
    // exactly, tall.bin has 5 rows too many for a background, long.bin is an intro longer than a
    // screen, and none.bin is the picture without rows that an intro refuses.
    static const std::map<std::string, int> kRows = {
        {"page.bin", 2}, {"bg.bin", 25}, {"tall.bin", 30}, {"long.bin", 60}, {"none.bin", 0}};
    DecodedPicture picture;
    // 0xC7 has bit 7 set on top of background 4 and foreground 7, so these cells blink unless
    // bright backgrounds are on. This picture and the next have the same attribute and differ in
    // the flag they raise, and the flag decides which warning the pack gives.
    if (name == "ice.ans") {
      picture.cells = fixtures::Rows(1, 'i', 0xC7);
      picture.ice_colors = true;
      return picture;
    }
    if (name == "bright.ans") {
      picture.cells = fixtures::Rows(1, 'b', 0xC7);
      picture.bright_background_colours = true;
      return picture;
    }
    // The attribute comes back in the cells, so a test can read it out of the packed file and know
    // that the manifest's 'attribute' reached the loader.
    if (name == "notes.txt") {
      picture.cells = fixtures::Rows(1, 'n', options.text_attribute);
      return picture;
    }
    const auto found = kRows.find(name.string());
    // A name outside the table fails as an absent file would. The message carries no position; the
    // manifest code puts one in front, as in "show.toml:6:8: menu 'm', item 1, page: cannot open
    // 'gone.bin'". Other rows name pictures that are not in the table either, such as photo.png,
    // and still expect a complaint about the kind or a key, so those checks come before loading.
    if (found == kRows.end()) throw ToolError("cannot open '" + name.string() + "': No such file or directory");
    picture.cells = fixtures::Rows(found->second);
    return picture;
  };
}

// Runs both stages, so a ToolError from either one reaches the test. The text is passed in
// directly; "show.toml" is the name that the messages begin with.
PackResult Pack(const std::string& text) {
  return PackManifest(ReadManifest(text, "show.toml", FakePictures()));
}

// The smallest manifest that packs: one menu with one item.
const std::string kMenu =
    "[[menu]]\n"
    "name = \"main\"\n"
    "[[menu.item]]\n"
    "label = \"Quit\"\n"
    "column = 10\n"
    "row = 5\n"
    "action = \"quit\"\n";

// One row of the table: a manifest and the ToolError it must end in. Where a text has two faults,
// the message also pins which one is reported. With 'colum' for 'column' it is the unknown key,
// not the missing one, since that tells the author what to mend.
struct BadManifest {
  // Becomes the test's name after everything but letters and digits has turned into '_', so two
  // rows must still differ after that.
  const char* name;
  // TOML source, with characters outside ASCII written as UTF-8. Lengths in the messages count
  // characters, not bytes: '|14' and 8 full blocks make 11 characters, although they take 27
  // bytes, and the '|14' counts like the rest.
  std::string text;
  std::string message;  // the whole message, or its start when it ends in "..."
};

class ManifestError : public ::testing::TestWithParam<BadManifest> {};

// Demands a ToolError. A manifest that packs runs on into FAIL(), and an exception of another type
// is not caught here, so googletest reports it as a failure too.
TEST_P(ManifestError, SaysWhereAndWhatInPlainWords) {
  const BadManifest& c = GetParam();
  try {
    Pack(c.text);
    FAIL() << "packed without complaint";
  } catch (const ToolError& error) {
    const std::string message = error.what();
    // An expected text that ends in "..." is compared only up to the dots: both sides are cut to
    // its length less 3. If the message is shorter than that, substr returns all of it and the
    // comparison fails. The "not toml" row uses this and leaves the rest of the message open.
    if (c.message.ends_with("...")) {
      EXPECT_EQ(message.substr(0, c.message.size() - 3), c.message.substr(0, c.message.size() - 3));
    } else {
      EXPECT_EQ(message, c.message);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestError,
    ::testing::Values(
        BadManifest{"not toml", "[settings\n", "show.toml:1:10: not valid TOML: ..."},
        BadManifest{"no menus", "[settings]\n",
                    "show.toml:1:1: the manifest defines no menus; add at least one [[menu]]"},
        BadManifest{"unknown top level key", "colours = 3\n" + kMenu,
                    "show.toml:1:1: unknown key 'colours'"},
        BadManifest{"unknown setting", "[settings]\nwrap = true\n" + kMenu,
                    "show.toml:2:1: [settings]: unknown key 'wrap'"},
        BadManifest{"mistyped setting", "[settings]\nwrap_aroud = true\n" + kMenu,
                    "show.toml:2:1: [settings]: unknown key 'wrap_aroud' \u2014 did you mean "
                    "'wrap_around'?"},
        BadManifest{"mistyped top level table", "[[mneu]]\nname = \"m\"\n",
                    "show.toml:1:3: unknown key 'mneu' \u2014 did you mean 'menu'?"},
        BadManifest{"mistyped required item key",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolum = 8\nrow = 1\naction = \"quit\"\n",
                    "show.toml:4:1: menu 'm', item 1: unknown key 'colum' \u2014 did you mean "
                    "'column'?"},
        BadManifest{"mistyped page key, so no action",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 8\nrow = 1\npgae = \"a.bin\"\n",
                    "show.toml:6:1: menu 'm', item 1: unknown key 'pgae' \u2014 did you mean "
                    "'page'?"},
        BadManifest{"mistyped menu name key", "[[menu]]\nnmae = \"m\"\n",
                    "show.toml:2:1: menu 1: unknown key 'nmae' \u2014 did you mean 'name'?"},
        BadManifest{"mistyped picture file key",
                    "[[menu]]\nname = \"m\"\nbackground = { fiel = \"bg.bin\" }\n",
                    "show.toml:3:16: menu 'm', background: unknown key 'fiel' \u2014 did you mean "
                    "'file'?"},
        BadManifest{"mistyped frame key",
                    kMenu + "[frame]\nwindowtop = 3\ntitle1 = { column = 1, row = 1 }\n"
                            "title2 = { column = 1, row = 2 }\n",
                    "show.toml:9:1: [frame]: unknown key 'windowtop' \u2014 did you mean "
                    "'window_top'?"},
        BadManifest{"mistyped title position key",
                    kMenu + "[frame]\nwindow_top = 3\ntitle1 = { colunm = 1, row = 1 }\n"
                            "title2 = { column = 1, row = 2 }\n",
                    "show.toml:10:12: [frame], title1: unknown key 'colunm' \u2014 did you mean "
                    "'column'?"},
        BadManifest{"mistyped intro key", kMenu + "[intro]\npictur = \"a.bin\"\n",
                    "show.toml:9:1: [intro]: unknown key 'pictur' \u2014 did you mean 'picture'?"},
        BadManifest{"setting out of range", "[settings]\nfade_delay_ms = 300\n" + kMenu,
                    "show.toml:2:17: [settings]: 'fade_delay_ms' must be a whole number from 0 "
                    "to 255, not 300"},
        BadManifest{"flag not a boolean", "[settings]\nwrap_around = \"yes\"\n" + kMenu,
                    "show.toml:2:15: [settings]: 'wrap_around' must be true or false"},
        BadManifest{"target menu not defined",
                    kMenu +
                        "[[menu.item]]\nlabel = \"a\"\ncolumn = 1\nrow = 1\naction = \"quit\"\n"
                        "[[menu.item]]\nlabel = \"More\"\ncolumn = 1\nrow = 2\nmenu = \"extras\"\n",
                    "show.toml:17:8: menu 'main', item 3: target menu 'extras' is not defined"},
        BadManifest{"parent not defined", "[[menu]]\nname = \"m\"\nparent = \"top\"\n",
                    "show.toml:3:10: menu 'm': parent menu 'top' is not defined"},
        BadManifest{"parent number outside the menus", "[[menu]]\nname = \"m\"\nparent = 4\n",
                    "show.toml:3:10: menu 'm': parent menu 4 does not exist (the menus are 1 to 1)"},
        BadManifest{"menu without a name", "[[menu]]\nfade_on_select = true\n",
                    "show.toml:1:1: menu 1: 'name' is missing: give every menu a name"},
        BadManifest{"two menus of one name", kMenu + "[[menu]]\nname = \"main\"\n",
                    "show.toml:9:8: menu 2: a menu named 'main' is already defined"},
        BadManifest{"unknown menu key", "[[menu]]\nname = \"m\"\ntitle = \"x\"\n",
                    "show.toml:3:1: menu 'm': unknown key 'title'"},
        BadManifest{"item column off the screen",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 81\nrow = 1\naction = \"quit\"\n",
                    "show.toml:4:10: menu 'm', item 1: 'column' must be a whole number from 1 to "
                    "80, not 81"},
        BadManifest{"item row missing",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 8\naction = \"quit\"\n",
                    "show.toml:3:1: menu 'm', item 1: 'row' is missing (a whole number from 1 to 25)"},
        BadManifest{"label too long",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\nlabel = \"" + std::string(41, 'x') +
                        "\"\ncolumn = 8\nrow = 1\naction = \"quit\"\n",
                    "show.toml:4:9: menu 'm', item 1: 'label' has 41 characters; at most 40 fit"},
        BadManifest{"label character outside code page 437",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\nlabel = \"ok \u4e2d\"\ncolumn = 8\nrow = 1\n"
                    "action = \"quit\"\n",
                    "show.toml:4:9: menu 'm', item 1: 'label': character 4 (U+4E2D) has no code "
                    "page 437 form"},
        BadManifest{"unknown action",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 8\nrow = 1\naction = \"jump\"\n",
                    "show.toml:6:10: menu 'm', item 1: unknown action 'jump' (use one of page, "
                    "menu, parent, quit, toggle-wrap, toggle-idle, toggle-bright-background, "
                    "toggle-cursor, none)"},
        BadManifest{"no action",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 8\nrow = 1\n",
                    "show.toml:3:1: menu 'm', item 1: 'action' is missing (one of page, menu, "
                    "parent, quit, toggle-wrap, toggle-idle, toggle-bright-background, "
                    "toggle-cursor, none)"},
        BadManifest{"page key on a quit item",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 8\nrow = 1\naction = \"quit\"\n"
                    "framed = true\n",
                    "show.toml:7:10: menu 'm', item 1: 'framed' applies only to page items"},
        BadManifest{"menu key on a page item",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 8\nrow = 1\npage = \"page.bin\"\n"
                    "menu = \"m\"\n",
                    "show.toml:7:8: menu 'm', item 1: 'menu' applies only to items whose action is "
                    "menu"},
        BadManifest{"framed page without a frame",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 8\nrow = 1\npage = \"page.bin\"\n"
                    "framed = true\n",
                    "show.toml:3:1: menu 'm', item 1: the page is framed, but the manifest has no "
                    "[frame]"},
        BadManifest{"missing picture file",
                    "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 8\nrow = 1\npage = \"gone.bin\"\n",
                    "show.toml:6:8: menu 'm', item 1, page: cannot open 'gone.bin': No such file or "
                    "directory"},
        BadManifest{"unknown picture kind",
                    "[[menu]]\nname = \"m\"\nbackground = \"photo.png\"\n",
                    "show.toml:3:14: menu 'm', background: 'photo.png' is not a picture kind pack "
                    "knows; use .bin, .ans, .txt, .asc, .nfo or .diz"},
        BadManifest{"attribute for an ans picture",
                    "[[menu]]\nname = \"m\"\nbackground = { file = \"ice.ans\", attribute = 7 }\n",
                    "show.toml:3:14: menu 'm', background: 'attribute' applies only to text pictures "
                    "(.txt, .asc, .nfo, .diz)"},
        BadManifest{"approximate for a bin picture",
                    "[[menu]]\nname = \"m\"\nbackground = { file = \"bg.bin\", approximate = true }\n",
                    "show.toml:3:14: menu 'm', background: 'approximate' applies only to text and "
                    ".ans pictures"},
        BadManifest{"approximate not a boolean",
                    "[[menu]]\nname = \"m\"\nbackground = { file = \"a.ans\", approximate = 1 }\n",
                    "show.toml:3:46: menu 'm', background: 'approximate' must be true or false"},
        BadManifest{"unknown picture key",
                    "[[menu]]\nname = \"m\"\nbackground = { file = \"bg.bin\", colour = 7 }\n",
                    "show.toml:3:33: menu 'm', background: unknown key 'colour'"},
        BadManifest{"intro without a picture", kMenu + "[intro]\nframed = false\n",
                    "show.toml:8:1: [intro]: 'picture' is missing: name the picture to show"},
        BadManifest{"intro without rows", kMenu + "[intro]\npicture = \"none.bin\"\n",
                    "show.toml:8:1: [intro]: the picture has no rows; a screen without rows is "
                    "never shown"},
        BadManifest{"frame without a window top",
                    kMenu + "[frame]\ntitle1 = { column = 1, row = 1 }\ntitle2 = { column = 1, row = 2 }\n",
                    "show.toml:8:1: [frame]: 'window_top' is missing (a whole number from 1 to 24)"},
        BadManifest{"window top 25",
                    kMenu + "[frame]\nwindow_top = 25\ntitle1 = { column = 1, row = 1 }\n"
                            "title2 = { column = 1, row = 2 }\n",
                    "show.toml:9:14: [frame]: 'window_top' must be a whole number from 1 to 24, not 25"},
        BadManifest{"bar piece too long",
                    kMenu + "[frame]\nwindow_top = 3\ntitle1 = { column = 1, row = 1 }\n"
                            "title2 = { column = 1, row = 2 }\n[frame.bar]\ncolumn = 1\nrow = 25\n"
                            "length = 5\nfilled = \"|14\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\"\n",
                    "show.toml:16:10: [frame.bar]: 'filled' has 11 characters; at most 10 fit"},
        BadManifest{"items not a list of tables", "[[menu]]\nname = \"m\"\nitem = 3\n",
                    "show.toml:3:8: menu 'm': 'item' must be a list of [[menu.item]] tables"},
        BadManifest{"empty menu that can be shown",
                    "[[menu]]\nname = \"main\"\n[[menu.item]]\ncolumn = 1\nrow = 1\nmenu = \"extras\"\n"
                    "[[menu]]\nname = \"extras\"\nparent = \"main\"\n",
                    "show.toml:7:1: menu 'extras': ItemCount is 0, the menu can be shown but has no "
                    "items (expected 1 to 255)"}),
    [](const auto& test) {
      // googletest takes only letters, digits and underscores here and wants each name once in the
      // suite. "mistyped page key, so no action" becomes "mistyped_page_key__so_no_action".
      std::string name = test.param.name;
      for (char& c : name) {
        // The cast is needed because plain char may be signed, and std::isalnum is undefined for
        // negative values other than EOF.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Checks the distance and the choice made from it apart. A swap of two neighbours has to count as
// one edit; with insertions, deletions and replacements alone, 'colunm' would be two away from
// 'column'.
TEST(NearestKey, ASlipOfTheFingersIsNamedAndAnotherWordIsNot) {
  // 'title1' and 'title2' are one edit apart, so 'title3' is equally near to both, and their order
  // in this list settles the answer.
  constexpr std::string_view kKnown[] = {"column", "row", "title1", "title2", "fade_delay_ms",
                                         "scroll_delay_ms"};
  struct Case {
    std::string_view typed;
    // Measured against 'column' even where another key is nearer: 'rwo' is 6 edits from it and
    // still finds 'row'.
    int edits_to_first;  // to "column"
    // Empty when no key is near enough. The rows pin one edit as near and three as too far, as
    // with 'colour' against 'column'; they leave open what happens at two.
    std::optional<std::string_view> nearest;
  };
  const Case cases[] = {
      {"colum", 1, "column"},             // a letter dropped
      {"columns", 1, "column"},           // one added
      {"colunm", 1, "column"},            // two neighbours swapped
      {"COLUMN", 0, "column"},            // case does not count
      {"rwo", 6, "row"},                  // swapped, in a short key
      {"title3", 6, "title1"},            // a tie goes to the key listed first
      {"fade_delay", 10, std::nullopt},   // three letters short: not a slip
      {"x", 6, std::nullopt},             // one letter is nobody's typo
      {"colour", 3, std::nullopt},        // another word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyEdits(c.typed, "column"), c.edits_to_first) << c.typed;
    EXPECT_EQ(NearestKey(c.typed, kKnown), c.nearest) << c.typed;
  }
}

// A picture is decoded once for each set of options it is used with, and
// the decoder hears of approximate as the manifest spells it.
TEST(Manifest, ApproximateReachesTheDecoder) {
  struct Case {
    const char* name;
    // Goes in right after the menu's name. The background has to stand before the first
    // [[menu.item]], because TOML gives the keys after a table header to that table.
    std::string pictures;  // the menu's background and its item's page
    // The background is decoded before the page of the item, hence {true, false} in the third
    // case. A second use with equal options adds no entry.
    std::vector<bool> decoded;  // approximate, for each decoding, in order
  };
  const Case cases[] = {
      {"asked for", "background = { file = \"a.ans\", approximate = true }\n", {true}},
      {"not asked for", "background = \"a.ans\"\n", {false}},
      {"both ways: two decodings",
       "background = { file = \"a.ans\", approximate = true }\n[[menu.item]]\ncolumn = 1\n"
       "row = 2\npage = \"a.ans\"\n",
       {true, false}},
      {"the same way twice: one",
       "background = { file = \"a.ans\", approximate = true }\n[[menu.item]]\ncolumn = 1\n"
       "row = 2\npage = { file = \"a.ans\", approximate = true }\n",
       {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> decoded;
    // Takes the loader's place and notes each call. It holds a reference to decoded, which is
    // declared before it in the loop body and so outlives it.
    const PictureLoader spy = [&decoded](const std::filesystem::path&,
                                         const PictureOptions& options) {
      // The decoder words its hints by this value: 'approximate = true' for a manifest,
      // '--approximate' for a command line.
      EXPECT_EQ(options.spelling, OptionSpelling::kManifest);
      decoded.push_back(options.approximate);
      DecodedPicture picture;
      picture.cells = fixtures::Rows(1);
      return picture;
    };
    // The result is dropped, as reading alone is enough: the decodings are counted without
    // PackManifest, so pictures are decoded while the manifest is read.
    ReadManifest("[[menu]]\nname = \"m\"\n" + c.pictures +
                     "[[menu.item]]\ncolumn = 1\nrow = 1\naction = \"quit\"\n",
                 "show.toml", spy);
    EXPECT_EQ(decoded, c.decoded);
  }
}

TEST(Manifest, TooManyItemsIsRefused) {
  std::string text = "[[menu]]\nname = \"m\"\n";
  for (int i = 0; i < 256; ++i) text += "[[menu.item]]\ncolumn = 1\nrow = 1\naction = \"quit\"\n";
  try {
    Pack(text);
    FAIL();
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()),
              "show.toml:3:1: menu 'm': the menu has 256 items; a menu holds at most 255");
  }
}

TEST(Manifest, TooManyMenusIsRefused) {
  std::string text;
  // The names m0 to m255 all differ, so the error for two menus of one name cannot come first. The
  // menus have no items either, yet the message expected is the one about their number.
  for (int i = 0; i < 256; ++i) text += "[[menu]]\nname = \"m" + std::to_string(i) + "\"\n";
  try {
    Pack(text);
    FAIL();
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()),
              "show.toml:1:1: the manifest defines 256 menus; a presentation holds at most 255");
  }
}

// Sets many keys at once and reads them back from the packed bytes. Fields that could be mixed up
// get different values, such as 7 and 9 for the two delays or column 50 and row 3 for title2, so a
// value that lands in its neighbour's place is noticed.
TEST(Manifest, ValuesLandInTheirFields) {
  const std::string text =
      "[settings]\nidle_release = true\nbright_background = true\nwrap_around = true\n"
      "cursor_visible = true\nfade_delay_ms = 7\nscroll_delay_ms = 9\n"
      "[frame]\npicture = \"bg.bin\"\nwindow_top = 4\ntitle1 = { column = 3, row = 2 }\n"
      "title2 = { column = 50, row = 3 }\nbar = { column = 60, row = 25, length = 12, "
      "filled = \"\u2588\", empty = \"-\" }\n"
      "[intro]\npicture = \"long.bin\"\nscroll_in = true\nfade_on_close = true\n"
      "[[menu]]\nname = \"main\"\nfade_on_select = true\nbackground = \"tall.bin\"\n"
      "[[menu.item]]\nlabel = \"\u25ba Page\"\nselected_label = \"|15Page\"\ncolumn = 30\nrow = 10\n"
      "page = { file = \"notes.txt\", attribute = 0x1E }\nframed = true\ntitle1 = \"One\"\n"
      "[[menu.item]]\nlabel = \"Sub\"\ncolumn = 30\nrow = 11\nmenu = \"sub\"\n"
      "[[menu]]\nname = \"sub\"\nparent = \"main\"\nnumber = 7\n"
      "[[menu.item]]\nlabel = \"Odd\"\ncolumn = 1\nrow = 1\naction = 200\n";
  const PackResult result = Pack(text);
  const std::vector<uint8_t> f = result.data_file.Bytes();
  ConfigRecord config;
  // Offsets count from 0 and the config record starts at 1, so one byte lies before it. Copying
  // the bytes into the record's own array lets its accessors do the decoding.
  std::copy_n(f.begin() + 1, kConfigRecordBytes, config.bytes.begin());
  EXPECT_EQ(config.IdleRelease(), 1);
  EXPECT_EQ(config.BrightBack(), 1);
  EXPECT_EQ(config.WrapAround(), 1);
  EXPECT_EQ(config.CursorVisible(), 1);
  EXPECT_EQ(config.FadeDelay(), 7);
  EXPECT_EQ(config.ScrollDelay(), 9);
  EXPECT_EQ(config.WindowTop(), 4);
  EXPECT_EQ(config.Title2Col(), 50);
  EXPECT_EQ(config.Title2Row(), 3);
  EXPECT_EQ(config.BarLength(), 12);
  // U+2588 is stored as its single code page 437 byte, 0xDB.
  EXPECT_EQ(config.BarFilled(), "\xDB");
  EXPECT_EQ(config.MenuCount(), 2);
  // 25 rows of 160 bytes. The end is one past the last byte, so the difference is the length.
  EXPECT_EQ(config.FrameEnd() - config.FrameStart(), 4000);
  // All 60 rows are kept, 9600 bytes: the intro is not cut to one screen as a background is.
  EXPECT_EQ(config.IntroScreen().PageEnd() - config.IntroScreen().PageStart(), 60 * 160);
  EXPECT_EQ(config.IntroScreen().ScrollIn(), 1);
  // The manifest has no closing screen, which is stored as an empty range, start equal to end.
  EXPECT_EQ(config.ClosingScreen().PageStart(), config.ClosingScreen().PageEnd());

  MenuRecord main;
  std::copy_n(f.begin() + fixtures::kMenu1, kMenuRecordBytes, main.bytes.begin());
  // Without a 'number' key the menu gets its place in the manifest, counted from 1.
  EXPECT_EQ(main.Number(), 1);
  // The first menu names no parent and gets 1, which is itself.
  EXPECT_EQ(main.Parent(), 1);
  EXPECT_EQ(main.FadeOnSelect(), 1);
  EXPECT_EQ(main.BackEnd() - main.BackStart(), 4000);  // 30 rows cut to one screen
  ItemRecord page;
  std::copy_n(f.begin() + static_cast<ptrdiff_t>(fixtures::Menu1Item(1)), kItemRecordBytes, page.bytes.begin());
  EXPECT_EQ(page.LabelNormal(), "\x10 Page");
  // The '|15' is stored as it was typed; packing does not interpret it.
  EXPECT_EQ(page.LabelSelected(), "|15Page");
  EXPECT_EQ(page.LabelCol(), 30);
  EXPECT_EQ(page.Framed(), 1);
  EXPECT_EQ(page.Title1(), "One");
  // PageStart is an offset into the whole file. A cell is its character and then its attribute, so
  // + 1 reaches the attribute of the first cell.
  EXPECT_EQ(f[static_cast<size_t>(page.PageStart()) + 1], 0x1E);  // the text's attribute
  ItemRecord sub;
  std::copy_n(f.begin() + static_cast<ptrdiff_t>(fixtures::Menu1Item(2)), kItemRecordBytes, sub.bytes.begin());
  // The item has a 'menu' key and no 'action'; the key alone implies action 1.
  EXPECT_EQ(sub.Action(), 1);
  // A target is the menu's place, not its number: 'sub' stands second and has number = 7, and the
  // target is 2.
  EXPECT_EQ(sub.TargetMenu(), 2);
  MenuRecord second;
  // Records lie end to end, a menu followed by its items. 'main' has two items, so the place where
  // a third would be is where the record of 'sub' begins, and the item of 'sub' comes right after
  // that record.
  std::copy_n(f.begin() + static_cast<ptrdiff_t>(fixtures::Menu1Item(3)), kMenuRecordBytes, second.bytes.begin());
  EXPECT_EQ(second.Number(), 7);
  EXPECT_EQ(second.Parent(), 1);
  ItemRecord odd;
  std::copy_n(f.begin() + static_cast<ptrdiff_t>(fixtures::Menu1Item(3) + kMenuRecordBytes),
              kItemRecordBytes, odd.bytes.begin());
  // An action given as a number is stored unchanged, even without a name for it, while an unknown
  // word is refused.
  EXPECT_EQ(odd.Action(), 200);
}

TEST(Manifest, WarnsWhereAPictureIsCutOrWillBlink) {
  const PackResult result = Pack(
      "[[menu]]\nname = \"main\"\nbackground = \"tall.bin\"\n"
      "[[menu.item]]\ncolumn = 1\nrow = 1\npage = \"ice.ans\"\n");
  // Must be ASSERT, since the lines below index the vector and may not run when it is shorter.
  // Neither remark stops the pack; they come back with the result, the background's before the
  // item's.
  ASSERT_EQ(result.warnings.size(), 2u);
  EXPECT_EQ(result.warnings[0],
            "show.toml:3:14: warning: menu 'main', background: 'tall.bin' has 30 rows; only the "
            "first 25 are used");
  EXPECT_EQ(result.warnings[1],
            "show.toml:7:8: warning: menu 'main', item 1, page 'ice.ans' is drawn for bright "
            "backgrounds (iCE colours), but [settings] bright_background is false, so those cells "
            "will blink");
}

// Bright background colours in art of today set bit 7 as iCE art does:
// each use is warned of in a presentation that blinks, with the key that
// turns bright backgrounds on; none once it is on.
TEST(Manifest, WarnsWhereBrightBackgroundColoursWillBlink) {
  const std::string menu =
      "[[menu]]\nname = \"main\"\nbackground = \"bright.ans\"\n"
      "[[menu.item]]\ncolumn = 1\nrow = 1\npage = \"bright.ans\"\n";
  const PackResult blinking = Pack(menu);
  ASSERT_EQ(blinking.warnings.size(), 2u) << ::testing::PrintToString(blinking.warnings);
  EXPECT_EQ(blinking.warnings[0],
            "show.toml:3:14: warning: menu 'main', background 'bright.ans' has bright background "
            "colours (SGR 100-107, or a bright 48;5 or 48;2 colour), which set attribute bit 7, "
            "but [settings] bright_background is false, so those cells will blink; "
            "bright_background = true shows them as drawn");
  // Compares only the position and the start of the sentence; the check above pins the rest of the
  // wording.
  EXPECT_NE(blinking.warnings[1].find("show.toml:7:8: warning: menu 'main', item 1, page "
                                      "'bright.ans' has bright background colours"),
            std::string::npos);
  // Only the setting changes between the two packs, so the warnings must hang on it and not on the
  // picture alone.
  const PackResult bright = Pack("[settings]\nbright_background = true\n" + menu);
  EXPECT_TRUE(bright.warnings.empty()) << ::testing::PrintToString(bright.warnings);
}

TEST(Manifest, EqualPicturesAreStoredOnce) {
  const std::string item = "[[menu.item]]\ncolumn = 1\nrow = 1\npage = \"page.bin\"\n";
  const PackResult once = Pack("[[menu]]\nname = \"m\"\n" + item);
  const PackResult twice = Pack("[[menu]]\nname = \"m\"\n" + item + item);
  // The second item brings its own record and nothing else. If the cells were stored again, the
  // file would grow by them as well.
  EXPECT_EQ(twice.data_file.size(), once.data_file.size() + kItemRecordBytes);
}

TEST(Manifest, PackingIsDeterministic) {
  const std::string text = kMenu + "[intro]\npicture = \"long.bin\"\n";
  // Two separate runs must agree byte for byte, so nothing in the file may depend on a clock, an
  // address or memory left unset.
  EXPECT_EQ(Pack(text).data_file.Bytes(), Pack(text).data_file.Bytes());
}

}  // namespace
}  // namespace cellshow
