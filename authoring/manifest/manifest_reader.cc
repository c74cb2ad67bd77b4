// Reading a manifest: TOML through toml++, then every table checked against
// the keys it may hold, values against their limits, menu names resolved to
// numbers, and pictures loaded and fitted.

#include <algorithm>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <tuple>

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/base/unicode_text.h"
#include "authoring/manifest/manifest.h"
#include "authoring/manifest/manifest_nesting.h"
#include "authoring/manifest/nearest_key.h"
#include "authoring/manifest/toml_library.h"
#include "platform/ascii_case.h"
#include "platform/printable_text.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// Generous: the largest presentation, unpacked, is a manifest of tens of MB.
constexpr uint64_t kMaxManifestBytes = 256ull * 1024 * 1024;

SourcePlace PlaceOf(const toml::source_region& region) {
  return {static_cast<int>(region.begin.line), static_cast<int>(region.begin.column)};
}

// The keys each kind of table takes, for telling a mistyped key from a
// missing one and naming the key it was meant to be.
using KnownKeys = std::span<const std::string_view>;
// Each list does two jobs: RefuseUnknownKeys tests membership in it, and NearestKey picks its
// suggestion from it. A key that the code reads but that is absent from its list is still refused
// by Finish, so a new key has to be added in both places.
constexpr std::string_view kRootKeys[] = {"data_file", "program", "settings", "frame",
                                          "intro",     "closing", "menu"};
constexpr std::string_view kSettingsKeys[] = {"idle_release",   "bright_background",
                                              "wrap_around",    "cursor_visible",
                                              "fade_delay_ms",  "scroll_delay_ms"};
constexpr std::string_view kPictureKeys[] = {"file", "attribute", "ice_colors", "encoding",
                                             "wrap", "width",     "approximate"};
constexpr std::string_view kPositionKeys[] = {"column", "row"};
constexpr std::string_view kFrameKeys[] = {"picture", "window_top", "title1", "title2", "bar"};
constexpr std::string_view kBarKeys[] = {"column", "row", "length", "filled", "empty"};
constexpr std::string_view kScreenKeys[] = {"picture",  "title1",    "title2",
                                            "framed",   "scroll_in", "fade_on_close"};
// "name" is listed though ReadMenu does not use its value: ReadMenus has read and checked it in an
// earlier pass, and without the entry every named menu would be refused.
constexpr std::string_view kMenuKeys[] = {"name",           "number",     "parent",
                                          "fade_on_select", "background", "item"};
// The keys from "page" on, "menu" apart, belong to page items alone, but they are listed for every
// item, so that ReadPageKeys can say that they do not fit the action instead of calling them
// unknown.
constexpr std::string_view kItemKeys[] = {"label",  "selected_label", "column",    "row",
                                          "action", "menu",           "page",      "title1",
                                          "title2", "framed",         "scroll_in", "fade_on_close"};

// Declared ahead because Fields holds a reference to it; the methods of Fields that call it are
// defined after the whole class.
class Reader;

// One table of the manifest: its keys are taken one by one, and any key left
// over when Finish is called is a mistake of the author's (a typo, most
// likely), reported as such, with the known key it was likely meant to be.
// A required key that is missing is reported as missing only when the table
// holds no key it does not know: "colum" is a typo of "column", not a
// table without one.
class Fields {
 public:
  // Keeps references to the reader and the table and a view of the key list, so all three must
  // outlive the object. The lists are constants of this file, and each Fields lives only as long
  // as the function reading its table.
  Fields(Reader& reader, const toml::table& table, std::string context, KnownKeys known)
      : reader_(reader), table_(table), context_(std::move(context)), known_(known) {}

  const std::string& context() const { return context_; }
  SourcePlace place() const { return PlaceOf(table_.source()); }

  // Marks the key as taken whether or not it is there. Marking an absent key does no harm, since
  // Finish walks only the keys the table holds.
  const toml::node* Find(const char* key) {
    used_.insert(key);
    return table_.get(key);
  }
  [[noreturn]] void Fail(const toml::node* node, const std::string& message) const;
  [[noreturn]] void FailHere(const std::string& message) const;
  // A required key is missing: fails at the first key the table does not
  // know, if there is one, and with `message` otherwise.
  [[noreturn]] void Missing(const std::string& message) const;
  // Fails at the first key the table does not know, if there is one.
  void RefuseUnknownKeys() const;

  bool Bool(const char* key, bool fallback);
  // With no fallback the key is required, and its absence goes through Missing.
  int Integer(const char* key, int low, int high, std::optional<int> fallback);
  // Text in code page 437 bytes, at most `capacity` of them.
  std::string Text(const char* key, int capacity, const std::string& fallback);
  const toml::table* Table(const char* key);
  // Has to come after the last key is looked up: a known key not yet taken by then is reported as
  // unknown.
  void Finish() const;

 private:
  Reader& reader_;
  const toml::table& table_;
  std::string context_;
  KnownKeys known_;
  std::set<std::string> used_;
};

// Turns a parsed document into a ManifestResult. Read drives the other methods: it takes output
// names and settings, then the menus, then intro, closing and frame, and last the checks that need
// all of them. The methods share result_, which they fill as they go, and the notes they leave for
// those last checks. A Reader serves one manifest, because Read moves the result out at its end,
// and the loader it is given must live until then.
class Reader {
 public:
  Reader(std::string file, const PictureLoader& loader) : loader_(loader) {
    result_.places.file = std::move(file);
  }

  // Takes the parsed document and empties it as it goes: each menu's part is
  // dropped once its model is made, so that the two are not held whole side
  // by side.
  ManifestResult Read(toml::table root);

  // The context names the part in words and grows with the nesting, as in `menu "main", item 2,
  // page`; the root's is empty, and then the message stands alone after the place.
  [[noreturn]] void Fail(SourcePlace place, const std::string& context,
                         const std::string& message) const {
    throw ToolError(result_.places.At(place) + ": " +
                    (context.empty() ? message : context + ": " + message));
  }
  void Warn(SourcePlace place, const std::string& context, const std::string& message) {
    result_.warnings.push_back(result_.places.At(place) + ": warning: " +
                               (context.empty() ? message : context + ": " + message));
  }

 private:
  // kScreen cuts or fills a picture to one screen, for frames and menu backgrounds; kPage keeps
  // every row.
  enum class Fit { kScreen, kPage };

  std::string BareName(Fields& fields, const char* key, const std::string& fallback,
                       size_t max_bytes);
  void ReadOutputNames(Fields& fields);
  void ReadSettings(const toml::table* table);
  void ReadFrame(const toml::table& table);
  ScreenModel ReadScreen(Fields& fields, bool screen_section);
  void ReadMenus(toml::node* node);
  void ReadMenu(const toml::table& table, int number);
  ItemModel ReadItem(const toml::table& table, const std::string& context);
  // The item's action: named, numbered, or told by a page or menu key.
  uint8_t ReadAction(Fields& fields, const toml::table& table);
  // The page of a page item; for any other item, a failure for each page key.
  std::optional<ScreenModel> ReadPageKeys(Fields& fields, bool page);
  uint8_t MenuNumber(Fields& fields, const char* key, const toml::node& node);
  std::optional<PictureCells> Picture(Fields& fields, const char* key, Fit fit);
  std::pair<uint8_t, uint8_t> Position(Fields& fields, const char* key);

  // A picture file, decoded once with each set of options it is used with.
  struct Loaded {
    PictureCells cells;
    // Stays empty until Picture is first asked for this picture with Fit::kScreen; a picture used
    // only as a page never pays for it.
    PictureCells screen;  // cut or filled up to one screen, once it is needed
    int rows = 0;
    bool ice_and_bit7 = false;
    bool bright_colours = false;  // bit 7 from bright background colours, not iCE art
    std::vector<std::string> warnings;
  };
  Loaded& Load(const std::string& name, const PictureOptions& options);

  const PictureLoader& loader_;
  // Keyed by the file name as written and every option, since the same file decoded with another
  // width or attribute is another picture. A map keeps its entries in place when others are added,
  // so the reference Load returns stays good.
  std::map<std::tuple<std::string, uint8_t, int, int, int, int, bool>, Loaded> loaded_;
  ManifestResult result_;
  // From a menu's name to its place in the file, counted from 1. ReadMenus fills it completely
  // before any menu's contents are read.
  std::map<std::string, int> menu_numbers_;
  // One entry for each use of such a picture, with the words and place for a warning. Read turns
  // them into warnings at its end, and only if bright_background is off.
  std::vector<std::pair<std::string, SourcePlace>> ice_pictures_;
  std::vector<std::pair<std::string, SourcePlace>> bright_colour_pictures_;
  // Set by the first framed page that is read. The frame is read after all pages, so whether one
  // exists can be checked only at the end, and these fields keep the place to blame.
  bool framed_page_ = false;
  SourcePlace first_framed_;
  std::string first_framed_context_;
};

// Without a node the failure points at the table itself, the best place there is for a key that is
// missing.
void Fields::Fail(const toml::node* node, const std::string& message) const {
  reader_.Fail(node != nullptr ? PlaceOf(node->source()) : place(), context_, message);
}

void Fields::FailHere(const std::string& message) const { Fail(nullptr, message); }

void Fields::Missing(const std::string& message) const {
  RefuseUnknownKeys();
  FailHere(message);
}

// The table is walked in the order of its sorted keys, so with two unknown keys the one reported
// is the first by name, not the one higher up in the file.
void Fields::RefuseUnknownKeys() const {
  for (const auto& [key, node] : table_) {
    if (std::find(known_.begin(), known_.end(), key.str()) != known_.end()) continue;
    std::string message = "unknown key " + QuotedText(key.str());
    // When no known key is near enough there is no suggestion, and the message ends after the
    // unknown key.
    if (const auto nearest = NearestKey(key.str(), known_)) {
      message += " \u2014 did you mean " + QuotedText(*nearest) + "?";
    }
    reader_.Fail(PlaceOf(key.source()), context_, message);
  }
}

bool Fields::Bool(const char* key, bool fallback) {
  const toml::node* node = Find(key);
  if (node == nullptr) return fallback;
  if (const auto* value = node->as_boolean()) return value->get();
  Fail(node, std::string("'") + key + "' must be true or false");
}

// The value is compared as the library's 64-bit integer before it is narrowed, so 4294967297 is
// refused rather than wrapping round to 1. A float such as 3.0 is not an integer here and fails as
// well, without the "not ..." ending.
int Fields::Integer(const char* key, int low, int high, std::optional<int> fallback) {
  const toml::node* node = Find(key);
  if (node == nullptr) {
    if (fallback) return *fallback;
    Missing(std::string("'") + key + "' is missing (a whole number from " +
             std::to_string(low) + " to " + std::to_string(high) + ")");
  }
  const auto* value = node->as_integer();
  if (value == nullptr || value->get() < low || value->get() > high) {
    Fail(node, std::string("'") + key + "' must be a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high) +
                   (value != nullptr ? ", not " + std::to_string(value->get()) : ""));
  }
  return static_cast<int>(value->get());
}

// The length is checked after conversion, when each character is one byte: "é" is two bytes in the
// manifest but counts as one here. The fallback is returned unchecked, so callers must pass one
// that already fits.
std::string Fields::Text(const char* key, int capacity, const std::string& fallback) {
  const toml::node* node = Find(key);
  if (node == nullptr) return fallback;
  const auto* value = node->as_string();
  if (value == nullptr) Fail(node, std::string("'") + key + "' must be a string");
  std::string problem;
  const auto bytes = Utf8ToCp437(value->get(), &problem);
  if (!bytes) Fail(node, std::string("'") + key + "': " + problem);
  if (bytes->size() > static_cast<size_t>(capacity)) {
    Fail(node, std::string("'") + key + "' has " + std::to_string(bytes->size()) +
                   " characters; at most " + std::to_string(capacity) + " fit");
  }
  return *bytes;
}

const toml::table* Fields::Table(const char* key) {
  const toml::node* node = Find(key);
  if (node == nullptr) return nullptr;
  const auto* table = node->as_table();
  if (table == nullptr) Fail(node, std::string("'") + key + "' must be a table");
  return table;
}

// Unknown keys go first, as they may get a suggestion. The second loop catches a key that is in
// the known list but that no code looked up, which would otherwise be ignored without a word.
void Fields::Finish() const {
  RefuseUnknownKeys();
  for (const auto& [key, node] : table_) {
    if (used_.count(std::string(key.str())) != 0) continue;
    reader_.Fail(PlaceOf(key.source()), context_, "unknown key " + QuotedText(key.str()));
  }
}

// A name of a file written beside the manifest: no directory in it.
std::string Reader::BareName(Fields& fields, const char* key, const std::string& fallback,
                             size_t max_bytes) {
  // The fallback is returned as it is; the tests below are for names the author wrote.
  const toml::node* node = fields.Find(key);
  if (node == nullptr) return fallback;
  const auto* value = node->as_string();
  if (value == nullptr) fields.Fail(node, std::string("'") + key + "' must be a file name");
  const std::string& name = value->get();
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    fields.Fail(node, std::string("'") + key +
                          "' must be a plain file name (it is written beside the manifest)");
  }
  if (name.size() > max_bytes) {
    fields.Fail(node, std::string("'") + key + "' has " + std::to_string(name.size()) +
                          " characters; a program can name at most " + std::to_string(max_bytes));
  }
  return name;
}

// The data file's name has to be read first, because the program's default is made from it:
// SHOW.DAT has the stem SHOW, which gives show-player. Only the last extension goes, so
// Talk.v2.dat gives talk.v2-player.
void Reader::ReadOutputNames(Fields& fields) {
  result_.data_file_name = BareName(fields, "data_file", kDefaultDataFileName, kFileNameCapacity);
  const std::string stem = AsciiLower(std::filesystem::path(result_.data_file_name).stem().string());
  result_.program_name = BareName(fields, "program", stem + "-player", 255);
}

void Reader::ReadSettings(const toml::table* table) {
  if (table == nullptr) return;
  Fields fields(*this, *table, "[settings]", kSettingsKeys);
  result_.places.settings = fields.place();
  PresentationModel& m = result_.model;
  m.idle_release = fields.Bool("idle_release", false);
  m.bright_back = fields.Bool("bright_background", false);
  m.wrap_around = fields.Bool("wrap_around", false);
  m.cursor_visible = fields.Bool("cursor_visible", false);
  // The narrowing loses nothing, here and for the other byte fields below, because Integer has
  // already held the value to a range that fits.
  m.fade_delay_ms = static_cast<uint8_t>(fields.Integer("fade_delay_ms", 0, 255, 0));
  m.scroll_delay_ms = static_cast<uint8_t>(fields.Integer("scroll_delay_ms", 0, 255, 0));
  fields.Finish();
}

// Decodes a picture on its first use with these options and returns the kept result afterwards.
// The entry is made before the decoding, so a repeated use costs one lookup.
Reader::Loaded& Reader::Load(const std::string& name, const PictureOptions& options) {
  // An option not given becomes -1, which keeps it apart from one given as false or 0: ice_colors
  // = false and no ice_colors at all are two entries, as they may decode differently.
  auto or_none = [](const auto& option) { return option ? static_cast<int>(*option) : -1; };
  const auto [found, added] = loaded_.try_emplace(
      {name, options.text_attribute, or_none(options.ice_colors), or_none(options.encoding),
       or_none(options.wrap), or_none(options.width), options.approximate});
  if (!added) return found->second;
  try {
    DecodedPicture picture = loader_(name, options);
    Loaded& loaded = found->second;
    // The rows and the use of bit 7 are asked for while the picture is whole; its cells are moved
    // out only at the end.
    loaded.rows = picture.Rows();
    // Drawn for bright backgrounds matters only where a cell has bit 7.
    loaded.ice_and_bit7 = picture.ice_colors && picture.UsesBit7();
    // Leaves out iCE art, so a picture lands in at most one of the two lists and is not warned
    // about twice for the same cells.
    loaded.bright_colours =
        !picture.ice_colors && picture.bright_background_colours && picture.UsesBit7();
    loaded.warnings = std::move(picture.warnings);
    // A .bin that is its cells stays in its file: a presentation of many
    // large pictures is not held whole.
    loaded.cells = picture.in_file.empty() ? PictureCells(std::move(picture.cells))
                                           : std::move(picture.in_file);
  } catch (...) {
    // The empty entry made above must go, or a later call with the same key would take it for a
    // decoded picture without rows.
    loaded_.erase(found);
    throw;
  }
  return found->second;
}

// Reads a picture key in either form, a bare file name or a table with options, then picks the
// decoder by the name, checks the options against it, loads the picture and records its warnings.
// It returns nothing only when the key is absent; whether that is an error is up to the caller.
std::optional<PictureCells> Reader::Picture(Fields& fields, const char* key, Fit fit) {
  const toml::node* node = fields.Find(key);
  if (node == nullptr) return std::nullopt;
  std::string name;
  PictureOptions options;
  // The options given, by the names the manifest gives them.
  struct Given {
    const char* option;
    PictureOption kind;
  };
  // Only collected here: whether an option applies depends on the decoder, which is chosen from
  // the file name after the whole table has been read.
  std::vector<Given> given;
  if (const auto* text = node->as_string()) {
    name = text->get();
  } else if (const auto* table = node->as_table()) {
    Fields picture(*this, *table, fields.context() + ", " + key, kPictureKeys);
    const toml::node* file = picture.Find("file");
    if (file == nullptr) picture.Missing("'file' must name the picture file");
    if (!file->is_string()) picture.Fail(file, "'file' must name the picture file");
    name = file->as_string()->get();
    // Each option is looked up first to learn whether the author wrote it, so the fallback passed
    // below is never used. An option left out stays at its default in `options`.
    if (picture.Find("attribute") != nullptr) {
      given.push_back({"attribute", PictureOption::kAttribute});
      options.text_attribute =
          static_cast<uint8_t>(picture.Integer("attribute", 0, 255, kBlankAttr));
    }
    // Set only when given, so that a manifest that says nothing stays distinct from one that says
    // false.
    if (picture.Find("ice_colors") != nullptr) {
      given.push_back({"ice_colors", PictureOption::kIceColors});
      options.ice_colors = picture.Bool("ice_colors", false);
    }
    if (const toml::node* encoding = picture.Find("encoding")) {
      given.push_back({"encoding", PictureOption::kEncoding});
      const auto* value = encoding->as_string();
      // The match is exact, so "CP437" or "utf8" is refused; a value that is not a string ends in
      // the same message.
      if (value != nullptr && value->get() == "cp437") {
        options.encoding = TextEncoding::kCp437;
      } else if (value != nullptr && value->get() == "utf-8") {
        options.encoding = TextEncoding::kUtf8;
      } else {
        picture.Fail(encoding, "'encoding' must be \"cp437\" or \"utf-8\"");
      }
    }
    if (const toml::node* wrap = picture.Find("wrap")) {
      given.push_back({"wrap", PictureOption::kWrap});
      const auto* value = wrap->as_string();
      if (value != nullptr && value->get() == "immediate") {
        options.wrap = WrapRule::kImmediate;
      } else if (value != nullptr && value->get() == "deferred") {
        options.wrap = WrapRule::kDeferred;
      } else {
        picture.Fail(wrap, "'wrap' must be \"immediate\" or \"deferred\"");
      }
    }
    if (picture.Find("approximate") != nullptr) {
      given.push_back({"approximate", PictureOption::kApproximate});
      options.approximate = picture.Bool("approximate", false);
    }
    if (picture.Find("width") != nullptr) {
      given.push_back({"width", PictureOption::kWidth});
      options.width = picture.Integer("width", 1, kMaxPictureWidth, std::nullopt);
    }
    // Before the file is touched, so a mistyped option is reported even when the picture could not
    // be loaded either.
    picture.Finish();
  } else {
    fields.Fail(node, std::string("'") + key +
                          "' must be a file name or a table such as { file = \"a.txt\", "
                          "attribute = 0x1F }");
  }
  // The place of the value, not of the table around it: every problem with the picture from here
  // on points at its name or its options table.
  const SourcePlace place = PlaceOf(node->source());
  const std::string context = fields.context() + ", " + key;
  if (name.empty()) Fail(place, context, "the picture's file name is empty");
  const PictureDecoder decoder = DecoderFor(name);
  if (decoder == nullptr) {
    Fail(place, context,
         QuotedText(name) + " is not a picture kind pack knows; use " + std::string(kPictureKinds));
  }
  // An option that the picture's kind does not take is an error, not ignored: otherwise the author
  // would see no effect and no reason for it.
  for (const Given& option : given) {
    if (!OptionApplies(option.kind, decoder)) {
      Fail(place, context,
           std::string("'") + option.option + "' applies only to " +
               KindsTakingOption(option.kind));
    }
  }
  // A linear search keeps the list in the order in which pictures are first read, which a set
  // would lose.
  if (std::find(result_.picture_files.begin(), result_.picture_files.end(), name) ==
      result_.picture_files.end()) {
    result_.picture_files.push_back(name);
  }
  Loaded* picture = nullptr;
  try {
    // A loader's ToolError knows nothing of the manifest, so it is thrown again with the place and
    // context in front. Other exceptions pass through unchanged.
    picture = &Load(name, options);
  } catch (const ToolError& error) {
    Fail(place, context, error.what());
  }
  // The picture is decoded once, but its warnings are given again at every use, each with the
  // place of that use.
  for (const std::string& warning : picture->warnings) {
    Warn(place, context, QuotedText(name) + " " + warning);
  }
  if (picture->ice_and_bit7) ice_pictures_.emplace_back(context + " " + QuotedText(name), place);
  if (picture->bright_colours) {
    bright_colour_pictures_.emplace_back(context + " " + QuotedText(name), place);
  }
  if (fit == Fit::kScreen) {
    // Tested on the count of the whole picture, not on the fitted copy, so the warning comes at
    // each use and not only when the copy is made.
    if (picture->rows > kScreenRows) {
      Warn(place, context,
           QuotedText(name) + " has " + std::to_string(picture->rows) + " rows; only the first 25 are used");
    }
    if (picture->screen.empty()) {
      Cells cells = picture->cells.Load();
      FitToScreen(cells);
      // Made once, however many menus use it.
      picture->screen = std::move(cells);
    }
    return picture->screen;
  }
  // Only a warning here, as a page item may have an empty picture; Read makes it an error for
  // intro and closing.
  if (picture->cells.empty()) Warn(place, context, QuotedText(name) + " has no rows");
  return picture->cells;
}

// Reads a required table of two required numbers, both counted from 1. The pair is column first,
// then row, and ReadFrame's std::tie calls rely on that order.
std::pair<uint8_t, uint8_t> Reader::Position(Fields& fields, const char* key) {
  const toml::table* table = fields.Table(key);
  if (table == nullptr) {
    fields.Missing(std::string("'") + key + "' is missing (a table such as { column = 3, row = 2 })");
  }
  Fields position(*this, *table, fields.context() + ", " + key, kPositionKeys);
  const auto column = static_cast<uint8_t>(position.Integer("column", 1, kScreenColumns, std::nullopt));
  const auto row = static_cast<uint8_t>(position.Integer("row", 1, kScreenRows, std::nullopt));
  position.Finish();
  return {column, row};
}

// Window top and both title positions are required; the picture and the bar may be left out and
// then stay unset in the model. The frame is stored only after Finish has accepted the whole
// table.
void Reader::ReadFrame(const toml::table& table) {
  Fields fields(*this, table, "[frame]", kFrameKeys);
  result_.places.frame = fields.place();
  FrameModel frame;
  frame.picture = Picture(fields, "picture", Fit::kScreen);
  frame.window_top = static_cast<uint8_t>(fields.Integer("window_top", 1, 24, std::nullopt));
  std::tie(frame.title1_column, frame.title1_row) = Position(fields, "title1");
  std::tie(frame.title2_column, frame.title2_row) = Position(fields, "title2");
  if (const toml::table* bar_table = fields.Table("bar")) {
    Fields bar(*this, *bar_table, "[frame.bar]", kBarKeys);
    BarModel model;
    model.column = static_cast<uint8_t>(bar.Integer("column", 1, kScreenColumns, std::nullopt));
    model.row = static_cast<uint8_t>(bar.Integer("row", 1, kScreenRows, std::nullopt));
    model.length = static_cast<uint8_t>(bar.Integer("length", 0, 255, std::nullopt));
    // The texts may be left out and are then empty, unlike the bar's position and length, which
    // must be given.
    model.filled = bar.Text("filled", kBarPieceCapacity, "");
    model.empty = bar.Text("empty", kBarPieceCapacity, "");
    bar.Finish();
    frame.bar = std::move(model);
  }
  fields.Finish();
  result_.model.frame = std::move(frame);
}

// The keys of a page: its picture, titles and flags. Intro, closing screen
// and page items share them.
ScreenModel Reader::ReadScreen(Fields& fields, bool screen_section) {
  // The picture is required in both cases, but its key differs: "picture" in [intro] and
  // [closing], "page" in a menu item, where the same key also implies the action.
  ScreenModel screen;
  const char* key = screen_section ? "picture" : "page";
  auto picture = Picture(fields, key, Fit::kPage);
  if (!picture) fields.Missing(std::string("'") + key + "' is missing: name the picture to show");
  screen.picture = std::move(*picture);
  screen.title1 = fields.Text("title1", kLabelCapacity, "");
  screen.title2 = fields.Text("title2", kLabelCapacity, "");
  screen.framed = fields.Bool("framed", false);
  screen.scroll_in = fields.Bool("scroll_in", false);
  screen.fade_on_close = fields.Bool("fade_on_close", false);
  // "First" means in the order of reading: Read takes the menus before intro and closing, so with
  // a framed intro and a framed page item, the item is the one reported, wherever the intro stands
  // in the file.
  if (screen.framed && !framed_page_) {
    framed_page_ = true;
    first_framed_ = fields.place();
    first_framed_context_ = fields.context();
  }
  return screen;
}

// A string is always a name, so "3" means a menu called 3 and not the third one; an integer is a
// place in the list. Both are checked against menu_numbers_, which is why that has to be complete
// first. The result fits a byte because ReadMenus allows at most 255 menus.
uint8_t Reader::MenuNumber(Fields& fields, const char* key, const toml::node& node) {
  if (const auto* name = node.as_string()) {
    const auto found = menu_numbers_.find(name->get());
    if (found == menu_numbers_.end()) {
      fields.Fail(&node, std::string(key) + " menu " + QuotedText(name->get()) + " is not defined");
    }
    return static_cast<uint8_t>(found->second);
  }
  const auto* number = node.as_integer();
  const auto count = static_cast<int64_t>(menu_numbers_.size());
  if (number == nullptr) fields.Fail(&node, std::string("'") + key + "' must name a menu");
  if (number->get() < 1 || number->get() > count) {
    fields.Fail(&node, std::string(key) + " menu " + std::to_string(number->get()) +
                           " does not exist (the menus are 1 to " + std::to_string(count) + ")");
  }
  return static_cast<uint8_t>(number->get());
}

struct ActionName {
  const char* name;
  ItemAction action;
};
constexpr ActionName kActionNames[] = {
    {"page", ItemAction::kShowPage},
    {"menu", ItemAction::kOpenMenu},
    {"parent", ItemAction::kParentMenu},
    {"quit", ItemAction::kQuit},
    {"toggle-wrap", ItemAction::kToggleWrap},
    {"toggle-idle", ItemAction::kToggleIdle},
    {"toggle-bright-background", ItemAction::kToggleBrightBack},
    {"toggle-cursor", ItemAction::kToggleCursor},
};
// The first value that names no action: Enter does nothing but the fade.
constexpr const char* kNoActionName = "none";
// An ItemAction given this value later would turn "none" into that action.
constexpr uint8_t kNoAction = 8;

// Built from the table for use in error messages, so a name added there shows up in them too.
std::string ActionList() {
  std::string list;
  for (const ActionName& entry : kActionNames) list += std::string(entry.name) + ", ";
  return list + kNoActionName;
}

// Without an action, a page key decides before a menu key. An item with both is thus a page item,
// and ReadItem then refuses its menu key. The keys are only tested with contains here, since
// ReadItem looks them up properly afterwards.
uint8_t Reader::ReadAction(Fields& fields, const toml::table& table) {
  const toml::node* action = fields.Find("action");
  if (action == nullptr) {
    if (table.contains("page")) return static_cast<uint8_t>(ItemAction::kShowPage);
    if (table.contains("menu")) return static_cast<uint8_t>(ItemAction::kOpenMenu);
    fields.Missing("'action' is missing (one of " + ActionList() + ")");
  }
  const auto* name = action->as_string();
  // Numbers from 0 to 255 are taken as they are, with or without a name in the table. Integer also
  // reports values that are neither a string nor a whole number.
  if (name == nullptr) return static_cast<uint8_t>(fields.Integer("action", 0, 255, std::nullopt));
  if (name->get() == kNoActionName) return kNoAction;
  for (const ActionName& entry : kActionNames) {
    if (name->get() == entry.name) return static_cast<uint8_t>(entry.action);
  }
  fields.Fail(action, "unknown action " + QuotedText(name->get()) + " (use one of " + ActionList() + ")");
}

// For an item that is not a page, each page key is looked for just to refuse it. Ignoring it would
// hide a wrong or forgotten action.
std::optional<ScreenModel> Reader::ReadPageKeys(Fields& fields, bool page) {
  if (page) return ReadScreen(fields, false);
  for (const char* key : {"page", "title1", "title2", "framed", "scroll_in", "fade_on_close"}) {
    if (const toml::node* node = fields.Find(key)) {
      fields.Fail(node, std::string("'") + key + "' applies only to page items");
    }
  }
  return std::nullopt;
}

// The order matters twice: the label is read before selected_label, whose default it is, and the
// action before the page and menu keys, whose meaning depends on it.
ItemModel Reader::ReadItem(const toml::table& table, const std::string& context) {
  Fields fields(*this, table, context, kItemKeys);
  ItemModel item;
  item.label_normal = fields.Text("label", kLabelCapacity, "");
  item.label_selected = fields.Text("selected_label", kLabelCapacity, item.label_normal);
  item.column = static_cast<uint8_t>(fields.Integer("column", 1, kScreenColumns, std::nullopt));
  item.row = static_cast<uint8_t>(fields.Integer("row", 1, kScreenRows, std::nullopt));
  item.action = ReadAction(fields, table);
  if (auto page = ReadPageKeys(fields, item.action == static_cast<uint8_t>(ItemAction::kShowPage))) {
    item.page = *page;
  }
  // Looked up for every item, so that a menu key on an item that opens no menu gets its own
  // message below.
  const toml::node* target = fields.Find("menu");
  if (item.action == static_cast<uint8_t>(ItemAction::kOpenMenu)) {
    if (target == nullptr) fields.Missing("'menu' is missing: name the menu this item opens");
    item.target_menu = MenuNumber(fields, "target", *target);
  } else if (target != nullptr) {
    fields.Fail(target, "'menu' applies only to items whose action is menu");
  }
  fields.Finish();
  return item;
}

// `number` is the menu's place, counted from 1. The reference into places.menus holds because
// ReadMenus added every entry in its first pass, and nothing is added to that list while menus are
// read.
void Reader::ReadMenu(const toml::table& table, int number) {
  ManifestPlaces::Menu& place = result_.places.menus[number - 1];
  Fields fields(*this, table, "menu " + QuotedText(place.name), kMenuKeys);
  // Only marks the key as taken, for Finish; ReadMenus has already checked the name.
  fields.Find("name");
  MenuModel menu;
  // The number byte only tells a top menu (number equal to parent) from the
  // others; it is the menu's place unless the manifest says otherwise.
  menu.number = static_cast<uint8_t>(fields.Integer("number", 0, 255, number));
  const toml::node* parent = fields.Find("parent");
  // A menu without a parent gets its own place as parent: the third menu has parent 3, and number
  // 3 by default, which makes it a top menu. The default follows the place, not the `number` key.
  menu.parent =
      parent == nullptr ? static_cast<uint8_t>(number) : MenuNumber(fields, "parent", *parent);
  menu.fade_on_select = fields.Bool("fade_on_select", false);
  menu.background = Picture(fields, "background", Fit::kScreen);
  if (const toml::node* items = fields.Find("item")) {
    const auto* array = items->as_array();
    if (array == nullptr || !array->is_array_of_tables()) {
      fields.Fail(items, "'item' must be a list of [[menu.item]] tables");
    }
    if (array->size() > 255) {
      fields.Fail(items, "the menu has " + std::to_string(array->size()) +
                             " items; a menu holds at most 255");
    }
    for (size_t j = 0; j < array->size(); ++j) {
      // as_table cannot give null here, since every element was found to be a table above.
      const toml::table& item = *array->get(j)->as_table();
      // Pushed in step with the model's items, so place.items[j] is the place of menu.items[j].
      place.items.push_back(PlaceOf(item.source()));
      menu.items.push_back(ReadItem(item, fields.context() + ", item " + std::to_string(j + 1)));
    }
  }
  fields.Finish();
  result_.model.menus.push_back(std::move(menu));
}

// Works in two passes over the same list: the first checks names and records numbers and places,
// the second reads the contents. Both run in file order, so a menu's number less one is its index
// in places.menus and in the model's menus.
void Reader::ReadMenus(toml::node* node) {
  const SourcePlace top{1, 1};
  // With no node to point at, the failure names the start of the file.
  if (node == nullptr) Fail(top, "", "the manifest defines no menus; add at least one [[menu]]");
  auto* array = node->as_array();
  if (array == nullptr || !array->is_array_of_tables()) {
    Fail(PlaceOf(node->source()), "", "'menu' must be a list of [[menu]] tables");
  }
  if (array->empty()) Fail(PlaceOf(node->source()), "", "the manifest defines no menus");
  // Menu numbers start at 1 and are kept in one byte, so 255 is the highest there can be.
  if (array->size() > 255) {
    Fail(PlaceOf(node->source()), "",
         "the manifest defines " + std::to_string(array->size()) +
             " menus; a presentation holds at most 255");
  }
  // Names first, so that items may open menus defined further down.
  for (size_t i = 0; i < array->size(); ++i) {
    const toml::table& table = *array->get(i)->as_table();
    const SourcePlace place = PlaceOf(table.source());
    const std::string context = "menu " + std::to_string(i + 1);
    const toml::node* name = table.get("name");
    if (name == nullptr) {
      // Goes through a Fields object only for its Missing: a menu with "nmae" is then told of the
      // unknown key rather than of a missing name.
      Fields(*this, table, context, kMenuKeys).Missing("'name' is missing: give every menu a name");
    }
    if (!name->is_string() || name->as_string()->get().empty()) {
      Fail(PlaceOf(name->source()), context, "'name' must be a non-empty string");
    }
    const std::string& text = name->as_string()->get();
    // emplace leaves an existing entry alone and reports false, so a second menu of the same name
    // is refused and cannot take over items that open the first.
    if (!menu_numbers_.emplace(text, static_cast<int>(i + 1)).second) {
      Fail(PlaceOf(name->source()), context, "a menu named " + QuotedText(text) + " is already defined");
    }
    result_.places.menus.push_back({text, place, {}});
  }
  for (size_t i = 0; i < array->size(); ++i) {
    toml::table& table = *array->get(i)->as_table();
    ReadMenu(table, static_cast<int>(i + 1));
    // Done with this menu: the table stays in the list, empty, so the root still holds its "menu"
    // key when its own Finish walks it.
    table.clear();
  }
}

ManifestResult Reader::Read(toml::table root) {
  Fields fields(*this, root, "", kRootKeys);
  ReadOutputNames(fields);
  ReadSettings(fields.Table("settings"));
  // A mistyped "menus" would otherwise be reported as a manifest without menus; this names the
  // unknown key first.
  if (fields.Find("menu") == nullptr) fields.RefuseUnknownKeys();
  // Fetched from `root` itself because ReadMenus empties the tables, while Fields gives out only
  // const nodes.
  ReadMenus(root.get("menu"));
  for (const char* key : {"intro", "closing"}) {
    const toml::table* table = fields.Table(key);
    if (table == nullptr) continue;
    Fields screen_fields(*this, *table, std::string("[") + key + "]", kScreenKeys);
    (std::string_view(key) == "intro" ? result_.places.intro : result_.places.closing) =
        screen_fields.place();
    ScreenModel screen = ReadScreen(screen_fields, true);
    // Picture has only warned about this, as it does for page items; here it ends the reading.
    if (screen.picture.empty()) {
      screen_fields.FailHere("the picture has no rows; a screen without rows is never shown");
    }
    screen_fields.Finish();
    (std::string_view(key) == "intro" ? result_.model.intro : result_.model.closing) =
        std::move(screen);
  }
  if (const toml::table* frame = fields.Table("frame")) ReadFrame(*frame);
  fields.Finish();
  // Waits until menus, intro, closing and frame have all been read, since any of the pages may be
  // framed and the frame is read last.
  if (framed_page_ && !result_.model.frame) {
    Fail(first_framed_, first_framed_context_,
         "the page is framed, but the manifest has no [frame]");
  }
  if (!result_.model.bright_back) {
    for (const auto& [what, place] : ice_pictures_) {
      Warn(place, "", what +
                          " is drawn for bright backgrounds (iCE colours), but [settings] "
                          "bright_background is false, so those cells will blink");
    }
    for (const auto& [what, place] : bright_colour_pictures_) {
      Warn(place, "", what +
                          " has bright background colours (SGR 100-107, or a bright 48;5 or 48;2 "
                          "colour), which set attribute bit 7, but [settings] bright_background "
                          "is false, so those cells will blink; bright_background = true shows "
                          "them as drawn");
    }
  }
  // A member is not moved by a plain return, so without std::move the whole model would be copied.
  return std::move(result_);
}

}  // namespace

std::string ManifestPlaces::At(SourcePlace place) const {
  if (place.line <= 0) return file;
  return file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
}

// For shows/a.toml the name art/x.ans gives shows/art/x.ans. A manifest named without a directory
// has an empty parent, so the name then stays relative to the working directory.
std::filesystem::path PicturePath(const std::filesystem::path& manifest,
                                  const std::filesystem::path& name) {
  return name.is_absolute() ? name : manifest.parent_path() / name;
}

PictureLoader PicturesBeside(const std::filesystem::path& manifest) {
  // Captures the path by value, because the loader may be called after the argument is gone.
  return [manifest](const std::filesystem::path& name, const PictureOptions& options) {
    return LoadPicture(PicturePath(manifest, name), options);
  };
}

namespace {

// The nesting check has to come before the parser, which works by recursion and could run out of
// stack on a deep document. Syntax errors become ToolError in the same "file:line:column" form as
// the reader's own.
toml::table ParseManifest(std::string_view text, const std::string& file_name) {
  CheckManifestNesting(text, file_name);
  try {
    return toml::parse(text, file_name);
  } catch (const toml::parse_error& error) {
    ManifestPlaces places;
    places.file = file_name;
    throw ToolError(places.At(PlaceOf(error.source())) +
                    ": not valid TOML: " + std::string(error.description()));
  }
}

// The whole file through the scan, a buffer at a time, and back to its start
// for the library.
void ScanNesting(std::streambuf& buffer, const std::filesystem::path& path) {
  // The scan keeps its state between calls, so a key, a string or a character may be cut by the
  // end of a piece without changing the count.
  NestingScan scan(path.string());
  std::vector<char> piece(64 * 1024);
  for (;;) {
    const std::streamsize got = buffer.sgetn(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (got <= 0) break;
    scan.Feed(std::string_view(piece.data(), static_cast<size_t>(got)));
  }
  // Without this the parser would start at the end of the file and see an empty manifest, so a
  // failed seek must be an error.
  if (buffer.pubseekpos(0, std::ios_base::in) != std::streampos(0)) {
    throw ToolError("cannot read " + Quoted(path) + " again from its start");
  }
}

}  // namespace

ManifestResult ReadManifest(std::string_view text, const std::string& file_name,
                            const PictureLoader& load_picture) {
  return Reader(file_name, load_picture).Read(ParseManifest(text, file_name));
}

// The inner block ends before any picture is loaded, so the file buffer and stream are gone by
// then and only the parsed document remains.
ManifestResult ReadManifestFile(const std::filesystem::path& path) {
  toml::table root;
  {
    // Parsed from a stream, so the text is never held beside the document.
    FileStreamBuffer buffer(path, kMaxManifestBytes);
    ScanNesting(buffer, path);
    std::istream stream(&buffer);
    try {
      root = toml::parse(stream, path.string());
    } catch (const toml::parse_error& error) {
      ManifestPlaces places;
      places.file = path.string();
      throw ToolError(places.At(PlaceOf(error.source())) +
                      ": not valid TOML: " + std::string(error.description()));
    }
  }
  // Reader keeps just a reference to the loader; the temporary one made here lives until the end
  // of this statement, and so through the whole of Read.
  return Reader(path.string(), PicturesBeside(path)).Read(std::move(root));
}

}  // namespace cellshow
