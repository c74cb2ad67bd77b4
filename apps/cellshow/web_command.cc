// cellshow web DATA -o DIR [--single-file] [--title TEXT] [--url URL]

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "apps/cellshow/player_location.h"
#include "authoring/base/byte_sink.h"
#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/play_source.h"
#include "authoring/render/cell_rows.h"
#include "authoring/render/render.h"
#include "authoring/render/web_page.h"
#include "navigation/driver.h"
#include "navigation/program.h"
#include "platform/memory_file_system.h"
#include "platform/scripted_frontend.h"

namespace cellshow::tool {
namespace {

namespace fs = std::filesystem;

// A data file has at most 2 GB of offsets.
constexpr uint64_t kMaxDataFileBytes = uint64_t{1} << 31;

// The arguments of one run. CLI11 writes into these fields while parsing, and WriteWebPage reads
// them afterwards. An empty title, url or player_dir counts as not given.
struct WebOptions {
  std::string file;
  std::string output;
  std::string title;
  std::string url;
  std::string player_dir;
  bool single_file = false;
};

// Where the web player's two files are: --player-dir, else the folder
// "web" beside this program (where the build puts them) or in the folder an
// install puts the player in.
fs::path PlayerDirectory(const WebOptions& options) {
  // Taken as it stands. A wrong folder shows up only when ReadPlayerFile looks for the first file
  // in it.
  if (!options.player_dir.empty()) return options.player_dir;
  return WebPlayerDirectory();
}

std::vector<uint8_t> ReadPlayerFile(const fs::path& directory, const char* name) {
  const fs::path path = directory / name;
  std::error_code error;
  // With the error_code form, a path that cannot be examined gives false instead of throwing, so
  // it ends in the same message as a missing file.
  if (!fs::is_regular_file(path, error)) {
    throw ToolError("the web player is not built: " + Quoted(path) +
                    " is missing (scripts/web-build builds it; --player-dir names its folder)");
  }
  return ReadWholeFile(path, kMaxDataFileBytes);
}

// The first screen the presentation shows (the intro, or the first menu),
// as the player draws it before it waits for the first key; for a
// presentation that stops on the way, the screen with its report.
PcState FirstScreen(const std::string& name, const std::vector<uint8_t>& bytes) {
  ScriptedFrontend frontend;
  frontend.set_record_frames(false);
  MemoryFileSystem files;
  files.Put(name, bytes);
  PcState screen;
  const Outcome outcome = PlayInFrontend(
      frontend,
      [&](Player& player) {
        player.data_file_name = name;
        player.data_file_name_given = true;
      },
      files, [&](Player& player) {
        try {
          Run(player);
        } catch (const ScriptExhausted&) {
          screen = player.pc.State();
        } catch (...) {
          screen = player.pc.State();
          throw;
        }
      });
  if (outcome.status != 0) {
    // The page is still written: it shows what the player shows.
    std::string why = outcome.report_text;
    if (why.empty()) why = std::string(outcome.stdout_text.view());
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    PrintLines(stderr, "cellshow web: warning: ",
               "the presentation stops with status " + std::to_string(outcome.status) +
                   " before it waits for a key" + (why.empty() ? "" : ": " + why));
  }
  return screen;
}

std::vector<uint8_t> PreviewPng(const PcState& screen) {
  RenderSubject subject;
  subject.rows =
      std::make_unique<MemoryRows>(std::vector<uint8_t>(screen.text.begin(), screen.text.end()));
  subject.dac = screen.dac;
  subject.bright_background = screen.bright_background;
  // Drawn in memory: a scratch file in the output folder could be a link
  // that leads the picture elsewhere.
  MemorySink png;
  RenderPng(subject, RenderStyle{}, png);
  return std::move(png.bytes);
}

// Whether the folder holds the data file already, as itself and not through
// a link that someone else put there.
bool HoldsDataFile(const fs::path& data_path, const fs::path& source) {
  std::error_code error;
  return !fs::is_symlink(data_path, error) && fs::equivalent(source, data_path, error) && !error;
}

// The comparison is exact, so "show.html" names a file but "show.HTML" is taken as a folder.
bool IsHtmlName(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".html" || extension == ".htm";
}

int WriteWebPage(const WebOptions& options) {
  const PlayTarget target = ExaminePlayFile(options.file);
  for (const std::string& warning : target.warnings) PrintLines(stderr, "", warning);
  const std::vector<uint8_t> data =
      target.kind == PlayFileKind::kManifest
          ? target.packed
          : ReadWholeFile(target.directory / target.data_file_name, kMaxDataFileBytes);
  WebPage page;
  page.data_file_name = fs::path(target.data_file_name).filename().string();
  page.title = options.title.empty() ? fs::path(page.data_file_name).stem().string() : options.title;
  page.url = options.url;
  const fs::path player_dir = PlayerDirectory(options);
  const std::vector<uint8_t> script = ReadPlayerFile(player_dir, kWebPlayerScript);
  const std::vector<uint8_t> wasm = ReadPlayerFile(player_dir, kWebPlayerWasm);

  fs::path html_path = options.output;
  fs::path directory = options.output;
  if (options.single_file && IsHtmlName(html_path)) {
    directory = html_path.parent_path();
    if (directory.empty()) directory = ".";
  } else {
    html_path = directory / "index.html";
  }
  std::error_code error;
  fs::create_directories(directory, error);
  if (error || !fs::is_directory(directory)) {
    throw ToolError("cannot make the folder " + Quoted(directory) + ": " + error.message());
  }
  const std::vector<uint8_t> preview = PreviewPng(FirstScreen(page.data_file_name, data));

  if (options.single_file) {
    const std::vector<uint8_t> html = SingleFilePage(page, script, wasm, data, preview);
    // -o FILE.html is the user's own name (a link there is theirs to follow);
    // index.html in a folder is a name this command picks.
    if (html_path == fs::path(options.output)) {
      WriteFileAtomically(html_path, html);
    } else {
      WriteFileInFolder(html_path, html);
    }
    std::printf("%s\n", html_path.string().c_str());
    return kStatusOk;
  }
  const fs::path data_path = directory / page.data_file_name;
  // Playing from the output folder itself: the data file is already there.
  const fs::path source = target.directory / target.data_file_name;
  if (target.kind == PlayFileKind::kManifest || !HoldsDataFile(data_path, source)) {
    WriteFileInFolder(data_path, data);
  }
  WriteFileInFolder(directory / kWebPlayerScript, script);
  WriteFileInFolder(directory / kWebPlayerWasm, wasm);
  WriteFileInFolder(directory / kWebPreviewName, preview);
  WriteFileInFolder(html_path, FolderPage(page));
  std::printf("%s\n", html_path.string().c_str());
  return kStatusOk;
}

}  // namespace

Command AddWebCommand(CLI::App& root) {
  auto options = std::make_shared<WebOptions>();
  CLI::App* app = root.add_subcommand("web", "Write a web page that plays a presentation");
  app->footer(
      "Writes DIR/index.html, the web player (cellshow-player.js and cellshow-player.wasm),\n"
      "the data file and preview.png (the first screen, for link previews): a folder that\n"
      "any static web server serves as it is. With --single-file, one HTML file holds\n"
      "everything and plays from a file opened from disk too; -o then names that file\n"
      "(ending in .html) or a folder for index.html. FILE is what 'cellshow play' takes:\n"
      "a data file, a bound program (its trailer must name a data file in the current\n"
      "directory or below it) or a manifest. A link found in DIR under a name written\n"
      "there is replaced by the file, never followed; an HTML file named with -o is\n"
      "written as any output is (a link there leads to the file written). The page\n"
      "plays with the keys of the player; B and T save exports as downloads; Alt-Enter\n"
      "or a double click switches to the whole screen. Other pages embed the player with\n"
      "  <cellshow-player src=\"SHOW.DAT\"></cellshow-player>\n"
      "  <script src=\"cellshow-player.js\"></script>");
  app->add_option("FILE", options->file, "the data file, program or manifest to play")
      ->required()
      ->type_name("");
  app->add_option("-o,--output", options->output, "the folder to write (or, with --single-file, the HTML file)")
      ->required()
      ->type_name("DIR");
  app->add_flag("--single-file", options->single_file,
                "write one HTML file with the player and the data file inlined");
  app->add_option("--title", options->title,
                  "the page's title (default: the data file's name without its extension)")
      ->type_name("TEXT");
  app->add_option("--url", options->url,
                  "the address the page will be served from, so that link previews find the "
                  "preview image")
      ->type_name("URL");
  app->add_option("--player-dir", options->player_dir,
                  "the folder holding cellshow-player.js and cellshow-player.wasm (default: web "
                  "beside this program, or in the folder an install puts cellshow-player in)")
      ->type_name("DIR");
  return {app, [options] { return WriteWebPage(*options); }};
}

}  // namespace cellshow::tool
