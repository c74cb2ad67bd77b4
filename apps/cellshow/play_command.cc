// cellshow play FILE [--watch]

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "apps/cellshow/chosen_frontend.h"
#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "apps/cellshow/watch_frontend.h"
#include "authoring/base/tool_error.h"
#include "authoring/play_source.h"
#include "console/console.h"
#include "navigation/driver.h"
#include "navigation/program.h"
#include "platform/program_exit.h"
#include "platform/virtual_pc.h"
#include "presentation/player.h"

namespace cellshow::tool {
namespace {

struct PlayOptions {
  std::string file;
  std::string kind;
  bool watch = false;
  bool window = false;
  bool graphics = false;
};

constexpr const char* kProblemTitle = "cellshow play --watch: the presentation does not pack:";

// A problem with the changed files, on the PC's screen while the author
// mends it: the lines in light red on black, from the top.
void ShowProblem(VirtualPc& pc, const std::string& problem) {
  pc.Text() = BlankTextScreen();
  int row = 1;
  auto line = [&](std::string_view text, uint8_t attribute) {
    for (size_t at = 0; at < text.size() && row <= kScreenRows; at += kScreenColumns, ++row) {
      const std::string_view piece = text.substr(at, kScreenColumns);
      for (size_t c = 0; c < piece.size(); ++c) {
        const size_t cell = static_cast<size_t>(PcState::Offset(static_cast<int>(c) + 1, row));
        const auto byte = static_cast<uint8_t>(piece[c]);
        pc.Text()[cell] = byte < 0x20 || byte > 0x7E ? '?' : byte;
        pc.Text()[cell + 1] = attribute;
      }
    }
  };
  line(kProblemTitle, 0x0F);
  std::string_view rest = problem;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    line(rest.substr(0, end), 0x0C);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  ++row;
  line("Save the files again to restart; Esc leaves.", 0x07);
  // Anything written after it (the ^C of a Ctrl-C) comes below the words.
  pc.SetCursor(1, std::min(row, kScreenRows));
  pc.Present();
}

// Waits for a change of the watched files (true) or Esc or Ctrl-C (false).
bool AwaitChange(WatchFrontend& watch, VirtualPc& pc) {
  // The change arrives as an exception thrown out of the wait. Keys other than Esc are read and
  // dropped, and the wait starts again.
  for (;;) {
    try {
      watch.WaitForKey(pc);
    } catch (const FilesChanged&) {
      return true;
    }
    // Asked before ReadKey, so that a wait ended by Ctrl-C is answered without reading a key.
    if (pc.CtrlBreakPending()) return false;
    if (pc.ReadKey() == 0x1B) return false;
  }
}

// Esc leaves the problem screen as the top menu's Esc would; Ctrl-C as it
// does everywhere else: ^C below the problem, status 255.
Outcome EndOfProblemScreen(VirtualPc& pc) {
  Outcome outcome;
  try {
    Console(pc).CheckBreak();
  } catch (const ProgramExit& exit) {
    outcome.status = exit.status;
  }
  return outcome;
}

// A pack's problem for standard error, where it stays when the screen has
// moved on.
void WriteProblem(const std::string& problem) {
  std::fprintf(stderr, "%s\n%s\n", kProblemTitle, problem.c_str());
  std::fflush(stderr);
}

// Where the author was when the files changed.
struct Place {
  uint8_t menu = 0;
  uint8_t item = 1;
};

// Plays, and repacks and restarts at the menu and item that were shown
// whenever a file the presentation is made from changes; a pack that fails
// is shown on the screen until the files change again, and told on standard
// error: at once when that is not the screen played on, else once the
// terminal is given back, if it was still up at the end but its first row
// did not stay in view above the prompt.
int PlayWatching(const std::string& manifest, PlayTarget target, ChosenFrontend& chosen) {
  WatchFrontend watch(chosen.frontend());
  const bool hold_problems = chosen.SharesStandardError();
  Place place;
  std::string problem;
  Outcome outcome;
  std::unique_ptr<VirtualPc> pc;
  for (;;) {
    watch.Watch(target.inputs);
    // A fresh machine for every start; a problem is drawn on the one that
    // then waits, so it stays until the files change.
    pc = std::make_unique<VirtualPc>(watch);
    bool changed = false;
    if (problem.empty()) {
      PlayFileSystem files = PlayFilesFor(target);
      Player player(*pc, files);
      AimPlayer(player, target);
      outcome = PlayPresentation(player, [&](Player& p) {
        try {
          RunAtMenu(p, place.menu, place.item);
        } catch (const FilesChanged&) {
          place = {p.current_menu, p.current_item};
          changed = true;
        }
      });
      if (!changed) break;
    } else {
      ShowProblem(*pc, problem);
      try {
        if (!AwaitChange(watch, *pc)) {
          outcome = EndOfProblemScreen(*pc);
          break;
        }
      } catch (const std::bad_alloc&) {
        outcome = OutOfMemoryOutcome();
        break;
      }
    }
    try {
      target = ExaminePlayFile(manifest, PlayFileKind::kManifest);
      problem.clear();
    } catch (const ToolError& error) {
      // Watch the files of the last pack that worked, and the manifest.
      problem = error.what();
      if (!hold_problems) WriteProblem(problem);
    }
  }
  if (outcome.out_of_memory) {
    watch.Abandon();
  } else {
    watch.Finish(*pc);
  }
  NoteWhatTheScreenKept(outcome, watch);
  // The problem is drawn from the top row: kept there, it needs no second copy.
  if (hold_problems && !problem.empty() && !watch.RowKept(1)) WriteProblem(problem);
  return chosen.End(outcome, "cellshow play");
}

}  // namespace

Command AddPlayCommand(CLI::App& root) {
  auto options = std::make_shared<PlayOptions>();
  CLI::App* app = root.add_subcommand("play", "Play a presentation in this terminal or a window");
  app->footer(
      "FILE is a manifest (.toml), packed in memory and played without writing anything;\n"
      "a data file, played as if the player were started in its folder (B and T write\n"
      "their exports beside it); or a program file (an ELF or MZ executable, such as a\n"
      "bound player) whose trailer names the data file, which is looked up in the\n"
      "current directory, as the player itself does; a trailer naming a file outside\n"
      "it (an absolute name, or one with a '..') or a file that is no data file is\n"
      "refused. Keys: cursor keys, Home, End, PgUp, PgDn, Enter, Esc; B and T export\n"
      "the page. The exit status is the player's: 0 after a normal end, the error code\n"
      "after a file error, 70 after a fault of the program itself; 1 when FILE cannot\n"
      "be played.\n" +
      std::string(kFrontendHelp));
  app->add_option("FILE", options->file, "the manifest, data file or program file to play")
      ->required()
      ->type_name("");
  app->add_option("--as", options->kind,
                  "take FILE as a 'data' file, a 'program' or a 'manifest' instead of going by "
                  "its name and first bytes")
      ->check(CLI::IsMember({"data", "program", "manifest"}));
  app->add_flag("-w,--watch", options->watch,
                "with a manifest: repack and restart at the same menu and item whenever the "
                "manifest or a picture it names changes");
  AddWindowFlag(*app, options->window);
  AddGraphicsFlag(*app, options->graphics);
  return {app, [options] {
            std::optional<PlayFileKind> kind;
            if (options->kind == "data") kind = PlayFileKind::kDataFile;
            if (options->kind == "program") kind = PlayFileKind::kProgram;
            if (options->kind == "manifest") kind = PlayFileKind::kManifest;
            // Every problem with FILE is told before the terminal is taken over.
            const PlayTarget target = ExaminePlayFile(options->file, kind);
            if (options->watch && target.kind != PlayFileKind::kManifest) {
              throw ToolError("--watch needs a manifest: it repacks the presentation when one of "
                              "its files changes");
            }
            for (const std::string& warning : target.warnings) {
              PrintLines(stderr, "", warning);
            }
            ChosenFrontend chosen(options->window, "cellshow play " + options->file, options->graphics);
            if (options->watch) return PlayWatching(options->file, target, chosen);
            PlayFileSystem files = PlayFilesFor(target);
            const Outcome outcome = PlayInFrontend(
                chosen.frontend(), [&target](Player& player) { AimPlayer(player, target); },
                files);
            return chosen.End(outcome, "cellshow play");
          }};
}

}  // namespace cellshow::tool
