/*
 * Runs a program with --help, turns the printed page into lists of entries, and repeats this for
 * the subcommands listed until the whole tree is read. ReadNode is the recursive step:
 * RunForOutput fetches the text of a page, ParseHelp sorts its lines, and the names found become
 * the next runs. ParseHelp goes down the page once, and the section it is in decides how a line is
 * read. Its helpers work on views into the text, and what is kept is copied into strings. A run
 * that fails throws, so a tree is returned only when every page was fetched.
 */
#include "tools/help_text.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace cellshow::help {
namespace {

// The library pads names to this column and starts descriptions there; a
// name that reaches it has its description on the next line.
constexpr size_t kDescriptionColumn = 30;

// The views point into `text`, which has to outlive them. Blank lines are kept as empty views, but
// a newline at the very end adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // Without this break a last line with no newline would loop for ever, as npos + 1 wraps to 0
    // and nothing would be removed.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // One step past the end closes the last part. Empty parts are dropped, so a run of separators
  // counts as one and no caller sees an empty token.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      if (i > start) parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Exactly two spaces, then something else. A true result also means that line[2] exists, which
// ParseHelp relies on when it looks for the dash.
bool IsEntry(std::string_view line) {
  return line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ';
}

bool IsContinuation(std::string_view line) {
  return line.size() > kDescriptionColumn &&
         line.find_first_not_of(' ') == kDescriptionColumn;
}

bool IsHeader(std::string_view line) {
  return !line.empty() && line[0] != ' ' && line.back() == ':';
}

// The name part and the description of an entry's first line.
// `next` is the line after it, empty at the end.
std::pair<std::string_view, std::string_view> SplitEntry(std::string_view line,
                                                         std::string_view next) {
  // The search starts after the indent. In "  -h,--help" padded to the column the gap is at 11; a
  // double space at 30 or later belongs to the description and does not count.
  const size_t gap = line.find("  ", 2);
  if (gap != std::string_view::npos && gap < kDescriptionColumn) {
    return {Trim(line.substr(0, gap)), Trim(line.substr(gap))};
  }
  // A name of 29 characters leaves one space before the column, so there is no gap to find and the
  // line is cut at 30. When the description is on the next line, a long line is all name and must
  // not be cut.
  const bool described_below = IsContinuation(next);
  if (line.size() > kDescriptionColumn && !described_below) {
    return {Trim(line.substr(0, kDescriptionColumn)), Trim(line.substr(kDescriptionColumn))};
  }
  return {Trim(line), {}};
}

// Words after a name that are not the name of its value. The token must not be empty, because
// front() is read.
bool IsKeyword(std::string_view token) {
  return token == "REQUIRED" || token == "..." || token == "x" || token == "Needs:" ||
         token == "Excludes:" || token.front() == '[';
}

enum class Section { kNone, kPositionals, kOptions, kSubcommands };

// "-o,--output FILE REQUIRED" among the options gives the names "-o" and "--output", the value
// "FILE" and required set. Outside the options a comma does not separate names.
HelpEntry ParseEntry(Section section, std::string_view names_part, std::string description) {
  HelpEntry entry;
  entry.description = std::move(description);
  std::vector<std::string> tokens = Split(names_part, ' ');
  if (tokens.empty()) return entry;
  if (section == Section::kOptions) {
    entry.names = Split(tokens[0], ',');
  } else {
    entry.names = {tokens[0]};
  }
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token == "REQUIRED") entry.required = true;
    if (token == "...") entry.repeated = true;
    if (const size_t open = token.find('{'); open != std::string::npos) {
      const size_t close = token.find('}', open);
      entry.choices = Split(std::string_view(token).substr(open + 1, close - open - 1), ',');
    }
    if (i == 1 && section == Section::kOptions && !IsKeyword(token)) {
      // "TEXT:{a,b}" with its choices, "INT=2" with its default.
      entry.value = token.substr(0, token.find_first_of(":="));
      // A token that starts with ':' or '=' leaves nothing before it. The value still has to be
      // non-empty, since an empty one marks a flag.
      if (entry.value.empty()) entry.value = "VALUE";
    }
  }
  return entry;
}

}  // namespace

HelpPage ParseHelp(std::string_view text) {
  HelpPage page;
  const std::vector<std::string_view> lines = Lines(text);
  Section section = Section::kNone;
  bool after_sections = false;
  for (size_t i = 0; i < lines.size() && !after_sections; ++i) {
    const std::string_view line = lines[i];
    const std::string_view next = i + 1 < lines.size() ? lines[i + 1] : std::string_view();
    if (line.rfind("Usage: ", 0) == 0) {
      page.usage = Trim(line.substr(7));
      continue;
    }
    // A line ending in a colon is a heading only if an entry follows, so other text with a colon
    // at its end opens no section.
    if (IsHeader(line) && IsEntry(next)) {
      const std::string_view name = line.substr(0, line.size() - 1);
      section = name == "Positionals"   ? Section::kPositionals
                : name == "Subcommands" ? Section::kSubcommands
                                        : Section::kOptions;
      // Any other heading names a group of options, whose entries start
      // with a dash; one whose lines do not is the footer's ("Example:").
      if (section == Section::kOptions && next[2] != '-') break;
      continue;
    }
    if (section == Section::kNone) continue;
    if (line.empty()) continue;
    if (!IsEntry(line) || (section == Section::kOptions && line[2] != '-')) {
      // Past the lists: the footer.
      after_sections = line[0] != ' ';
      continue;
    }
    auto [names_part, first] = SplitEntry(line, next);
    std::string description(first);
    // Takes the wrapped lines by moving `i` itself, so the outer loop goes on after them.
    while (i + 1 < lines.size() && IsContinuation(lines[i + 1])) {
      if (!description.empty()) description += ' ';
      description += Trim(lines[++i]);
    }
    HelpEntry entry = ParseEntry(section, names_part, std::move(description));
    // Users of the page take names.front() or names[0] unchecked, so an entry without a name is
    // never stored.
    if (entry.names.empty()) continue;
    switch (section) {
      case Section::kPositionals: page.positionals.push_back(std::move(entry)); break;
      case Section::kOptions: page.options.push_back(std::move(entry)); break;
      case Section::kSubcommands: page.subcommands.push_back(std::move(entry)); break;
      case Section::kNone: break;
    }
  }
  return page;
}

std::string CommandNode::Name(std::string_view program) const {
  std::string name(program);
  for (const std::string& word : path) name += " " + word;
  return name;
}

namespace {

void ReadNode(const std::filesystem::path& program, CommandNode& node) {
  std::vector<std::string> args = node.path;
  args.push_back("--help");
  node.help = ParseHelp(RunForOutput(program, args));
  // Children are added in the order of help.subcommands, so the same index in both lists means the
  // same subcommand.
  for (const HelpEntry& sub : node.help.subcommands) {
    CommandNode child;
    child.path = node.path;
    child.path.push_back(sub.names.front());
    ReadNode(program, child);
    node.subcommands.push_back(std::move(child));
  }
}

}  // namespace

CommandNode ReadCommandTree(const std::filesystem::path& program) {
  CommandNode root;
  ReadNode(program, root);
  return root;
}

std::string RunForOutput(const std::filesystem::path& program,
                         const std::vector<std::string>& args) {
  // Only for the messages. The program is started directly from its path, with no shell and no
  // search of PATH, so arguments need no quoting.
  std::string command = program.string();
  for (const std::string& arg : args) command += " " + arg;
  int fds[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of the new program; the copy made as descriptor 1 stays
  // open there. Standard error is not redirected.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe: " + std::string(std::strerror(errno)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<std::string> storage = {program.string()};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `storage`, which must not change until the spawn is done.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, storage[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds the write end, read would never report the end of the output.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    // posix_spawn returns the error number, so errno is not used here.
    throw std::runtime_error("cannot run '" + command + "': " + std::strerror(spawned));
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading: a child with more output than the pipe holds would otherwise
  // block, and both would wait for ever.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("'" + command + "' failed (wait status " + std::to_string(status) +
                             ")");
  }
  return out;
}

}  // namespace cellshow::help
