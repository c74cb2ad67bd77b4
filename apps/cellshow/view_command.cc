// cellshow view PICTURE

#include <memory>
#include <string>

#include "apps/cellshow/chosen_frontend.h"
#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "apps/cellshow/picture_flags.h"
#include "authoring/base/file_io.h"
#include "authoring/base/regular_file.h"
#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "authoring/play_files.h"
#include "console/screen.h"
#include "files/guarded.h"
#include "navigation/program.h"
#include "navigation/viewer.h"
#include "presentation/player.h"

namespace cellshow::tool {
namespace {

// Shared between the parser, which writes it, and the callback, which reads it later. `bright` can
// only turn bright backgrounds on; left false, the picture itself decides.
struct ViewOptions {
  std::string picture;
  PictureFlags flags;
  bool bright = false;
  bool window = false;
  bool graphics = false;
};

// The picture as the page viewer shows a page: the whole screen, scrolled
// with the cursor keys, left with Esc or Enter; B and T export it.
void ViewOnePage(Player& player, bool bright, int32_t size) {
  // data_file_name must already be set, which the first callback given to PlayInFrontend does. The
  // name leads to the cells held in memory, not to the picture file on disk.
  OpenForRead(player.guard(), player.data_file, player.data_file_name);
  ClearScreen(player.pc);
  // The background mode and the hidden cursor are set before the page is drawn and undone in
  // reverse order after it, so the screen ends with a visible cursor and blinking restored.
  SetBrightBack(player.pc, bright ? 1 : 0);
  HideCursor(player.pc);
  player.export_counter = 1;
  PageRequest page;
  // `size` is the byte count of the cells, so the page runs to the end of the held file.
  page.end = size;
  ViewPage(player, page);
  CloseChecked(player.guard(), player.data_file);
  ShowCursor(player.pc);
  SetBrightBack(player.pc, 0);
}

}  // namespace

// The flags are bound to fields of `options` and filled only when the line is parsed, so the
// callback shares ownership to keep them alive after this function returns.
Command AddViewCommand(CLI::App& root) {
  auto options = std::make_shared<ViewOptions>();
  CLI::App* app = root.add_subcommand("view", "Show one picture as the player would, in this terminal or a window");
  app->footer(
      "PICTURE is any picture pack takes (.bin, .ans, .txt, .asc, .nfo, .diz, .xb, .adf,\n"
      ".idf, .pcb, .tnd, .avt). It is shown as the player shows a page: the cursor\n"
      "keys, PgUp, PgDn, Home and End scroll a\n"
      "picture longer than the screen; Esc (or Enter) leaves; B and T export it beside\n"
      "the picture. Import warnings go to standard error first. Exit status: 0 after\n"
      "Esc, 1 when the picture cannot be read, 255 after Ctrl-C.\n" +
      std::string(kFrontendHelp));
  app->add_option("PICTURE", options->picture, "the picture to show")->required()->type_name("");
  AddPictureFlags(*app, options->flags);
  app->add_flag("--bright", options->bright,
                "bit 7 gives bright backgrounds instead of blinking (the default for art marked "
                "for iCE colours)");
  AddWindowFlag(*app, options->window);
  AddGraphicsFlag(*app, options->graphics);
  return {app, [options] {
            const std::filesystem::path path(options->picture);
            // The checks run from cheap to costly: first the kind of file, then whether the given
            // flags suit it, and only then the decoding.
            RequireRegularFile(path);
            options->flags.CheckTakenBy(path);
            const DecodedPicture picture = LoadPicture(path, options->flags.Options());
            // Printed before the front end is made, so the warnings are out before the picture
            // takes over the screen.
            for (const std::string& warning : picture.warnings) {
              PrintLines(stderr, "cellshow view: warning: " + path.string() + ": ", warning);
            }
            // Refused here, while no front end exists yet, so the page viewer is not started on a
            // page of zero bytes.
            if (picture.cells.empty()) throw ToolError(Quoted(path) + " has no rows to show");
            // The cells as the data file of a one-page show, held in memory;
            // exports are named after the picture and land beside it.
            PlayFileSystem files(path.parent_path());
            // For "art/logo.ans" the file system is rooted at "art" and the name is "logo.ans".
            // The same name must go to HoldInMemory and to the player, or opening the data file
            // would not find the held cells.
            const std::string name = path.filename().string();
            files.HoldInMemory(name, picture.cells);
            // Either source is enough: a picture marked for iCE colours is shown bright without
            // the flag.
            const bool bright = options->bright || picture.ice_colors;
            const auto size = static_cast<int32_t>(picture.cells.size());
            ChosenFrontend chosen(options->window, "cellshow view " + options->picture, options->graphics);
            // The first callback sets the player up and the second runs the page. `name` is
            // captured by reference, which holds because it lives until this callback returns,
            // after the play is over.
            const Outcome outcome = PlayInFrontend(
                chosen.frontend(),
                [&name](Player& player) {
                  player.data_file_name = name;
                  player.data_file_name_given = true;
                },
                files, [bright, size](Player& player) { ViewOnePage(player, bright, size); });
            // The outcome becomes the command's exit status here, so it must be returned and not
            // dropped.
            return chosen.End(outcome, "cellshow view");
          }};
}

}  // namespace cellshow::tool
