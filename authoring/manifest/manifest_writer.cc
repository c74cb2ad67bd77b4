/*
 * Turns a presentation model into the text of a TOML manifest and the list of picture files that
 * text names; nothing is written to disk here. WriteManifest gives the work to a one-use Writer,
 * whose Run puts out the opening comment, the settings, the frame, the intro and closing screens
 * and then the menus. Text gathers in one string through Line, and a picture goes through Picture,
 * which remembers what it has already named. The order of calls is part of the format: in TOML a
 * key belongs to the latest table header before it, so moving a line can move its key into another
 * table.
 */
#include "authoring/manifest/manifest_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// Indexed by an item's action number, so the order here must follow those numbers. Action 3 is
// written as "quit"; action 9 is past the end, and Menu writes it as a bare number.
constexpr const char* kActionNames[] = {
    "page", "menu", "parent", "quit", "toggle-wrap", "toggle-idle", "toggle-bright-background",
    "toggle-cursor", "none",
};

// Both a menu's own name and the references to it come from here, so they agree. Numbers count
// from 1: the first menu is "menu-1".
std::string MenuName(int number) { return "menu-" + std::to_string(number); }

const char* Bool(bool value) { return value ? "true" : "false"; }

// Good for one Run, which moves the result out. It keeps only a reference to the picture maker, so
// the maker must outlive it.
class Writer {
 public:
  explicit Writer(const PictureFileMaker& make_file) : make_file_(make_file) {}

  ManifestFiles Run(const PresentationModel& model, const std::string& source,
                    const std::string& kinds);

 private:
  void Line(const std::string& text) { files_.manifest += text + "\n"; }
  void Key(const std::string& key, const std::string& value) { Line(key + " = " + value); }
  // For bare TOML integers. The overload above puts its value down unchanged, so text must have
  // been through TomlString before it gets there.
  void Key(const std::string& key, int value) { Key(key, std::to_string(value)); }
  // The value that names the picture; its file is made at its first use.
  // Pictures with no rows share the null identity, and one empty file: a
  // small data file whose thousands of items name an empty range (or one
  // outside the file) must not unpack into thousands of files.
  std::string Picture(const std::string& stem, const PictureCells& cells,
                      const std::string& place) {
    // One lookup both finds and reserves the entry. When two items share a picture, the second
    // gets the stored value back, and the file keeps the stem and place of the first.
    const auto [found, added] = values_.try_emplace(cells.identity());
    if (added) {
      const ManifestPicture picture = make_file_(stem, cells, place);
      files_.pictures.push_back({picture.file_name, cells, place});
      found->second = picture.value;
    }
    return found->second;
  }
  void Screen(const ScreenModel& screen, const std::string& picture_key, const std::string& stem,
              const std::string& place);
  void Frame(const FrameModel& frame);
  void Menu(const MenuModel& menu, int number, int menu_count);

  const PictureFileMaker& make_file_;
  std::map<const void*, std::string> values_;
  ManifestFiles files_;
};

// Writes keys without a header, so the caller must have opened the table. The key of the picture
// varies because a page's keys sit directly in its [[menu.item]], while the intro and closing
// screens have tables of their own.
void Writer::Screen(const ScreenModel& screen, const std::string& picture_key,
                    const std::string& stem, const std::string& place) {
  Key(picture_key, Picture(stem, screen.picture, place));
  Key("title1", TomlString(screen.title1));
  Key("title2", TomlString(screen.title2));
  Key("framed", Bool(screen.framed));
  Key("scroll_in", Bool(screen.scroll_in));
  Key("fade_on_close", Bool(screen.fade_on_close));
}

void Writer::Frame(const FrameModel& frame) {
  Line("");
  Line("[frame]");
  if (frame.picture) Key("picture", Picture("frame", *frame.picture, "the frame"));
  Key("window_top", frame.window_top);
  Key("title1", "{ column = " + std::to_string(frame.title1_column) +
                    ", row = " + std::to_string(frame.title1_row) + " }");
  Key("title2", "{ column = " + std::to_string(frame.title2_column) +
                    ", row = " + std::to_string(frame.title2_row) + " }");
  if (frame.bar) {
    // The bar has to come last: its header ends [frame], and a frame key written after it would
    // land in the bar's table.
    Line("");
    Line("[frame.bar]");
    Key("column", frame.bar->column);
    Key("row", frame.bar->row);
    Key("length", frame.bar->length);
    Key("filled", TomlString(frame.bar->filled));
    Key("empty", TomlString(frame.bar->empty));
  }
}

// `number` is the menu's place in the list, counted from 1; menu.number is the number the model
// holds, which may differ.
void Writer::Menu(const MenuModel& menu, int number, int menu_count) {
  const std::string name = MenuName(number);
  Line("");
  Line("[[menu]]");
  Key("name", TomlString(name));
  // A menu that is its own parent and is numbered by its place gets no parent key. The third menu
  // with number 3 and parent 3 writes neither key; with parent 1 it writes parent = "menu-1"; with
  // number 5 and parent 5 it writes both.
  if (menu.parent != menu.number || menu.number != number) {
    if (menu.parent >= 1 && menu.parent <= menu_count) {
      Key("parent", TomlString(MenuName(menu.parent)));
    } else {
      Key("parent", menu.parent);  // outside the menus: pack will say so
    }
  }
  if (menu.number != number) Key("number", menu.number);
  Key("fade_on_select", Bool(menu.fade_on_select));
  const std::string place = "menu " + std::to_string(number);
  if (menu.background) {
    Key("background", Picture(name + "-background", *menu.background, place + "'s background"));
  }
  // TOML ties each [[menu.item]] to the latest [[menu]], so the menu's own keys, the background
  // included, must be out before the first item.
  for (size_t j = 0; j < menu.items.size(); ++j) {
    const ItemModel& item = menu.items[j];
    Line("");
    Line("[[menu.item]]");
    Key("label", TomlString(item.label_normal));
    Key("selected_label", TomlString(item.label_selected));
    Key("column", item.column);
    Key("row", item.row);
    if (item.action < std::size(kActionNames)) {
      Key("action", TomlString(kActionNames[item.action]));
    } else {
      Key("action", item.action);
    }
    // Only these two actions carry more keys. A page or target menu held by an item with another
    // action is not written.
    if (item.action == static_cast<uint8_t>(ItemAction::kShowPage)) {
      // Items count from 1 as menus do: j = 0 in menu 4 gives the stem "menu-4-item-1" and the
      // place "menu 4, item 1".
      const std::string item_number = std::to_string(j + 1);
      Screen(item.page, "page", name + "-item-" + item_number, place + ", item " + item_number);
    } else if (item.action == static_cast<uint8_t>(ItemAction::kOpenMenu)) {
      // Only menus 1 to menu_count have a name to refer to. With three menus, target 3 becomes
      // "menu-3", while 0 or 4 stays a number.
      if (item.target_menu >= 1 && item.target_menu <= menu_count) {
        Key("menu", TomlString(MenuName(item.target_menu)));
      } else {
        Key("menu", item.target_menu);
      }
    }
  }
}

// A name pack takes for `data_file` and TOML holds as it stands: 1 to 20
// printable ASCII characters, no folder, no quote or backslash.
bool IsPlainDataFileName(std::string_view name) {
  if (name.empty() || name.size() > kFileNameCapacity || name == "." || name == "..") {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // 0x7E. The space, 0x20, is refused too.
    return c > 0x20 && c < 0x7F && c != '/' && c != '"' && c != '\\';
  });
}

ManifestFiles Writer::Run(const PresentationModel& model, const std::string& given_source,
                          const std::string& kinds) {
  // The name goes into a comment: nothing in it may end the comment's line.
  std::string source = given_source;
  for (char& c : source) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and each would
    // turn into '?'. As it is, only control characters do: a name with a line feed between "a" and
    // "b" becomes "a?b".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  Line("# Unpacked from " + source + " by 'cellshow unpack'. Pictures are the " + kinds);
  Line("# beside this manifest (a .bin holds 160 bytes a row, a character and an attribute");
  Line("# per cell).");
  Line("# Pack it again with: cellshow pack manifest.toml -o " + source);
  Line("");
  // So that pack and build, without -o, give back the names it came with.
  if (IsPlainDataFileName(given_source)) {
    // Must stand before [settings] to be a top-level key. The quotes are put on by hand because
    // the check has ruled out everything that would need an escape.
    Line("data_file = \"" + given_source + "\"");
    Line("");
  }
  Line("[settings]");
  Key("idle_release", Bool(model.idle_release));
  Key("bright_background", Bool(model.bright_back));
  Key("wrap_around", Bool(model.wrap_around));
  Key("cursor_visible", Bool(model.cursor_visible));
  Key("fade_delay_ms", model.fade_delay_ms);
  Key("scroll_delay_ms", model.scroll_delay_ms);
  if (model.frame) Frame(*model.frame);
  // The pairs hold pointers, so no screen is copied. That makes *screen the optional and **screen
  // the model in it; `key` serves as table name, picture stem and part of the place.
  for (const auto& [key, screen] : {std::pair{"intro", &model.intro}, {"closing", &model.closing}}) {
    if (!*screen) continue;
    Line("");
    Line(std::string("[") + key + "]");
    Screen(**screen, "picture", key, std::string("the ") + key + " screen");
  }
  const int count = static_cast<int>(model.menus.size());
  for (int i = 0; i < count; ++i) Menu(model.menus[i], i + 1, count);
  // A member is not moved by a plain return; without std::move the text and the pictures would be
  // copied.
  return std::move(files_);
}

}  // namespace

std::string TomlString(const std::string& bytes) {
  std::string out = "\"";
  for (const char byte : bytes) {
    // From here on the tests look at the converted character, not the byte. Byte 0x82, for one, is
    // é in code page 437 and goes out as two bytes of UTF-8.
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(byte), Cp437Blanks::kOwnCharacters);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      // Room for a backslash, the u, four digits and the closing null: seven bytes. Four digits
      // are enough, since c is at most 0x7F here. TOML does not allow these characters raw in a
      // basic string.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    } else {
      AppendUtf8(out, c);
    }
  }
  return out + "\"";
}

// The stem "frame" gives the file name frame.bin and, as the value, the same name in quotes.
ManifestPicture BinPicture(const std::string& stem) {
  const std::string name = stem + ".bin";
  return {name, TomlString(name)};
}

ManifestFiles WriteManifest(const PresentationModel& model, const std::string& source) {
  // The name depends on the stem alone, so cells and place are ignored. The maker is a local that
  // lives until the call below returns, as the Writer's reference needs.
  const PictureFileMaker bin = [](const std::string& stem, const PictureCells&,
                                  const std::string&) { return BinPicture(stem); };
  return WriteManifest(model, source, ".bin files", bin);
}

ManifestFiles WriteManifest(const PresentationModel& model, const std::string& source,
                            const std::string& kinds, const PictureFileMaker& make_file) {
  return Writer(make_file).Run(model, source, kinds);
}

}  // namespace cellshow
