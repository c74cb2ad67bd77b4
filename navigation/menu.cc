/*
 * Runs the menus until a quit item, or Esc at a menu with no other valid parent, ends the loop.
 * MenuLoop turns each key into a call of CarryOut, MoveSelection, EnterMenu or Export, which work
 * from the player's current menu and item. Whatever wipes or outdates the labels sets the redraw
 * flag, and the next pass writes them before it waits for a key. Backgrounds are drawn at once
 * instead, so the labels land on top of them.
 */
#include "navigation/menu.h"

#include "console/coded_writer.h"
#include "console/screen.h"
#include "navigation/export.h"
#include "navigation/key_wait.h"
#include "navigation/picture.h"
#include "platform/keys.h"
#include "navigation/viewer.h"

namespace cellshow {
namespace {

// The selection itself is the player's current_item.
struct MenuState {
  bool redraw = true;
  bool running = true;
};

bool ValidMenu(const Player& player, uint8_t number) { return player.Menu(number) != nullptr; }

// `number` must name a loaded menu, since MenuLoop dereferences the lookup on its next pass;
// callers check ValidMenu first. The new background wipes the labels, hence the redraw.
void EnterMenu(Player& player, MenuState& state, uint8_t number) {
  player.current_menu = number;
  player.current_item = 1;
  state.redraw = true;
  DrawMenuBackground(player);
}

void WriteLabels(Player& player, const LoadedMenu& menu, uint8_t selection) {
  for (const auto& item : menu.items) {
    SetCursorPos(player.pc, item->LabelCol(), item->LabelRow());
    WriteCoded(player.console, item->LabelNormal());
  }
  // Written last, over the item's normal label. Rewriting every normal label first is what removes
  // the previous highlight.
  if (const ItemRecord* selected = player.Item(player.current_menu, selection)) {
    SetCursorPos(player.pc, selected->LabelCol(), selected->LabelRow());
    WriteCoded(player.console, selected->LabelSelected());
  }
}

void Toggle(Player& player, ItemAction action) {
  ConfigRecord& config = player.config;
  switch (action) {
    case ItemAction::kToggleWrap:
      config.SetWrapAround(Flipped(config.WrapAround()));
      break;
    case ItemAction::kToggleIdle:
      config.SetIdleRelease(Flipped(config.IdleRelease()));
      break;
    case ItemAction::kToggleBrightBack:
      config.SetBrightBack(Flipped(config.BrightBack()));
      // This setting is passed on to the machine at once; the other switches only change the
      // configuration here.
      SetBrightBack(player.pc, config.BrightBack());
      break;
    case ItemAction::kToggleCursor:
      config.SetCursorVisible(Flipped(config.CursorVisible()));
      break;
    default:
      break;
  }
}

void CarryOut(Player& player, MenuState& state, const LoadedMenu& menu, const ItemRecord& item) {
  if (menu.record.FadeOnSelect() != 0) {
    FadeOutAndMark(player);
  }
  switch (static_cast<ItemAction>(item.Action())) {
    case ItemAction::kShowPage:
      // The viewer leaves the screen cleared, so the background is drawn again below and the
      // labels follow on the next pass.
      state.redraw = true;
      ViewPage(player, PageOf(item));
      DrawMenuBackground(player);
      break;
    case ItemAction::kOpenMenu:
      // A target that names no loaded menu leads nowhere.
      if (ValidMenu(player, item.TargetMenu())) EnterMenu(player, state, item.TargetMenu());
      break;
    case ItemAction::kParentMenu:
      if (ValidMenu(player, menu.record.Parent())) EnterMenu(player, state, menu.record.Parent());
      break;
    case ItemAction::kQuit:
      state.running = false;
      break;
    default:
      // Action values that are no switch either fall through Toggle without effect.
      Toggle(player, static_cast<ItemAction>(item.Action()));
      break;
  }
}

// Needs an `item_count` of at least 1: with 0, End or a wrap upwards would select item 0, while
// items count from 1. With 5 items and item 5 selected, Down goes to 1 when wrapping is on and
// otherwise changes nothing.
void MoveSelection(Player& player, MenuState& state, uint8_t item_count, uint8_t scan_code) {
  const bool wrap = player.config.WrapAround() != 0;
  uint8_t& selection = player.current_item;
  switch (scan_code) {
    case scan::kDown:
    case scan::kRight:
      if (selection < item_count) {
        ++selection;
        state.redraw = true;
      } else if (wrap) {
        selection = 1;
        state.redraw = true;
      }
      break;
    case scan::kUp:
    case scan::kLeft:
      if (selection > 1) {
        --selection;
        state.redraw = true;
      } else if (wrap) {
        selection = item_count;
        state.redraw = true;
      }
      break;
    case scan::kHome:
      if (selection != 1) {
        selection = 1;
        state.redraw = true;
      }
      break;
    case scan::kEnd:
      if (selection != item_count) {
        selection = item_count;
        state.redraw = true;
      }
      break;
    default:
      break;
  }
}

void Export(Player& player, const ItemRecord* item, bool binary) {
  if (item == nullptr || item->Action() != static_cast<uint8_t>(ItemAction::kShowPage)) return;
  if (binary) {
    ExportBinary(player, item->PageStart(), item->PageEnd());
  } else {
    ExportText(player, item->PageStart(), item->PageEnd());
  }
}

}  // namespace

void DrawMenuBackground(Player& player) {
  ClearScreen(player.pc);
  if (const LoadedMenu* menu = player.Menu(player.current_menu)) {
    ReadScreenPicture(player, menu->record.BackStart(), menu->record.BackEnd());
  }
  // Comes last so that the picture is already in place when the colours return.
  FadeInIfFaded(player);
}

void MenuLoop(Player& player, uint8_t first_item) {
  if (player.Menu(player.current_menu) == nullptr) return;  // no menus at all
  MenuState state;
  player.current_item =
      player.Item(player.current_menu, first_item) != nullptr ? first_item : uint8_t{1};
  DrawMenuBackground(player);
  while (state.running) {
    // Looked up afresh on each pass because EnterMenu may have changed the current menu. It is not
    // null: the entry check covers the first menu and ValidMenu the later ones.
    const LoadedMenu& menu = *player.Menu(player.current_menu);
    const auto item_count = static_cast<uint8_t>(menu.items.size());
    if (state.redraw) {
      WriteLabels(player, menu, player.current_item);
      state.redraw = false;
    }
    const uint8_t key = WaitKey(player);
    // An empty menu has nothing to select: only Esc acts there.
    const ItemRecord* selected = player.Item(player.current_menu, player.current_item);
    switch (key) {
      case key::kEsc:
        // A menu that is its own parent is a root; entering the parent there would only reopen the
        // same menu.
        if (menu.record.Number() == menu.record.Parent() ||
            !ValidMenu(player, menu.record.Parent())) {
          state.running = false;
        } else {
          EnterMenu(player, state, menu.record.Parent());
        }
        break;
      case key::kEnter:
        if (selected != nullptr) CarryOut(player, state, menu, *selected);
        break;
      case 'B':
      case 'b':
        Export(player, selected, true);
        break;
      case 'T':
      case 't':
        Export(player, selected, false);
        break;
      case key::kExtended: {
        // The second byte of an extended key is read even when the menu is empty; left waiting, it
        // would be taken for a key of its own.
        const uint8_t scan_code = player.console.ReadKey();
        if (item_count > 0) MoveSelection(player, state, item_count, scan_code);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace cellshow
