// The manual pages and the README say what the programs do today: every
// subcommand and option that the real `cellshow --help` and `cellshow SUB
// --help` list is described in docs/cellshow.1.md, nothing is described that
// they do not list, and every environment variable the programs read is in
// the manual. Nothing here lists the subcommands: a subcommand or option added
// to the program fails this test until the documents tell of it, and the
// message says what to add where.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/help_text.h"

#ifndef CELLSHOW_TOOL_PATH
#error "CELLSHOW_TOOL_PATH names the cellshow program under test"
#endif

namespace cellshow {
namespace {

namespace fs = std::filesystem;
using help::CommandNode;
using help::HelpEntry;

// Every document and source directory below is reached from this one root.
const fs::path kSource = CELLSHOW_SOURCE_DIR;
constexpr const char* kToolPage = "docs/cellshow.1.md";
constexpr const char* kPlayerPage = "docs/cellshow-player.1.md";

// A file that cannot be opened gives an empty string, not an error, so the failure appears later,
// as sections or names that are not found.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Blank lines in the middle are kept and a final newline adds none: "a\n\nb\n" gives "a", "", "b".
// DescribedOptions depends on that, since it looks at neighbouring lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The Markdown document as its headings divide it: heading line -> the
// lines below it up to the next heading of any level.
struct Section {
  std::string heading;  // without the #s, e.g. "cellshow pack -o FILE MANIFEST"
  int level = 0;
  std::vector<std::string> body;
};

// The list is flat: a "###" heading ends the body of the "##" above it, and a reader that needs
// the parent must track it by level. Text before the first heading is dropped.
std::vector<Section> Sections(const std::string& text) {
  std::vector<Section> sections;
  bool in_code = false;
  for (const std::string& line : Lines(text)) {
    // A # line inside a fenced block, such as a shell comment, is body text and must not start a
    // section.
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    if (!in_code && !line.empty() && line[0] == '#') {
      Section section;
      // The count of leading #s is the level: "### KEYS" has its first other character at index 3,
      // and its heading starts at index 4.
      section.level = static_cast<int>(line.find_first_not_of('#'));
      section.heading = line.substr(line.find_first_not_of("# "));
      sections.push_back(section);
    } else if (!sections.empty()) {
      sections.back().body.push_back(line);
    }
  }
  return sections;
}

// The options that a section describes: those named on the term lines of
// its definition list (a line, then one starting with ": ").
std::set<std::string> DescribedOptions(const Section& section) {
  // The first group demands the line's start, a space, a backtick, a comma or a parenthesis before
  // the dash, so "`-o`, `--output` *FILE*" gives -o and --output while "read-only" gives nothing.
  static const std::regex kOption(R"((^|[\s`,(])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
  std::set<std::string> options;
  // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an empty
  // body.
  for (size_t i = 0; i + 1 < section.body.size(); ++i) {
    // Only the line directly above the ": " counts as the term; a blank line between the two hides
    // the option.
    if (section.body[i + 1].rfind(": ", 0) != 0) continue;
    const std::string& term = section.body[i];
    for (auto it = std::sregex_iterator(term.begin(), term.end(), kOption);
         it != std::sregex_iterator(); ++it) {
      options.insert((*it)[2].str());
    }
  }
  return options;
}

// Each alias is an entry of its own. Subcommands are compared without -h and --help, the program's
// own options with them.
std::set<std::string> HelpOptions(const CommandNode& node, bool with_help) {
  std::set<std::string> options;
  for (const HelpEntry& option : node.help.options) {
    for (const std::string& name : option.names) {
      if (with_help || (name != "-h" && name != "--help")) options.insert(name);
    }
  }
  return options;
}

// How a definition list names an option: "`-o`, `--output` *FILE*".
std::string TermFor(const HelpEntry& option) {
  std::string term;
  for (const std::string& name : option.names) term += (term.empty() ? "`" : ", `") + name + "`";
  if (!option.value.empty()) term += " *" + option.value + "*";
  return term;
}

// Adds each node before its children, and never the root itself. The pointers lead into the tree,
// so it must stay in place and unchanged while the list is used.
void Walk(const CommandNode& node, std::vector<const CommandNode*>& all) {
  for (const CommandNode& sub : node.subcommands) {
    all.push_back(&sub);
    Walk(sub, all);
  }
}

class DocsMatchHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = help::ReadCommandTree(CELLSHOW_TOOL_PATH);
    // A fatal failure in SetUp keeps the test body from running; with no subcommands the loops
    // over commands_ would pass without checking anything.
    ASSERT_FALSE(tree_.subcommands.empty()) << "'cellshow --help' lists no subcommands";
    Walk(tree_, commands_);
    page_ = Sections(ReadText(kSource / kToolPage));
  }

  // The subcommand a "### cellshow SUB ..." heading is about: the longest run
  // of its first words that names one ("cellshow play [--as ...] FILE" is
  // about play); empty for none.
  std::vector<std::string> HeadingPath(const Section& section) const {
    std::istringstream words(section.heading);
    std::string word;
    if (!(words >> word) || word != "cellshow") return {};
    std::vector<std::string> path;
    // The search goes on after a match, because a longer path may still name a nested subcommand.
    // Words such as "[--as" extend the path to one that no node has, so the last match stands.
    std::vector<std::string> longest;
    while (words >> word) {
      path.push_back(word);
      for (const CommandNode* node : commands_) {
        if (node->path == path) longest = path;
      }
    }
    return longest;
  }

  // Nested subcommands are sought at level 3 too, not one level deeper. The first match wins, and
  // the pointer leads into page_.
  const Section* SubsectionOf(const CommandNode& node) const {
    for (const Section& section : page_) {
      if (section.level == 3 && HeadingPath(section) == node.path) return &section;
    }
    return nullptr;
  }

  const Section* SectionNamed(const std::string& heading) const {
    for (const Section& section : page_) {
      if (section.level == 2 && section.heading == heading) return &section;
    }
    return nullptr;
  }

  CommandNode tree_;
  // Points into tree_, so tree_ must not be assigned again once Walk has run.
  std::vector<const CommandNode*> commands_;
  std::vector<Section> page_;
};

TEST_F(DocsMatchHelp, TheToolsPageDescribesEverySubcommandAndOption) {
  for (const CommandNode* node : commands_) {
    const std::string name = node->Name("cellshow");
    const Section* section = SubsectionOf(*node);
    if (section == nullptr) {
      ADD_FAILURE() << kToolPage << " does not describe '" << name << "', which 'cellshow "
                    << (node->path.size() > 1 ? node->path[0] + " " : "")
                    << "--help' lists: add a subsection '### " << name
                    << " [OPTIONS] ARGUMENTS' under '## SUBCOMMANDS' saying what it does, with "
                       "each of its options as a definition (a line '`--option` *VALUE*', then "
                       "a line ': what it does').";
      // ADD_FAILURE does not end the test, so this skips the null section and one run still
      // reports the other subcommands.
      continue;
    }
    for (const HelpEntry& positional : node->help.positionals) {
      // A plain substring search, so brackets or dots round the name do no harm: "[FILE...]" names
      // FILE.
      EXPECT_NE(section->heading.find(positional.names[0]), std::string::npos)
          << kToolPage << ", '### " << section->heading << "': the heading does not name "
          << positional.names[0] << ", which '" << name
          << " --help' lists; write it where it goes on the command line.";
    }
    // Since -h and --help are left out here, a subcommand's section that describes either of them
    // fails the last loop.
    const std::set<std::string> wanted = HelpOptions(*node, false);
    const std::set<std::string> described = DescribedOptions(*section);
    // Walks the help entries instead of the wanted set because the message needs the whole entry,
    // value included. Describing only one of an option's names is not enough.
    for (const HelpEntry& option : node->help.options) {
      for (const std::string& option_name : option.names) {
        if (option_name == "-h" || option_name == "--help") continue;
        EXPECT_TRUE(described.count(option_name))
            << kToolPage << ", '### " << section->heading << "': option " << option_name
            << " (in '" << name << " --help') is not described; add the line '"
            << TermFor(option) << "' and below it a line ': what it does'.";
      }
    }
    for (const std::string& option : described) {
      EXPECT_TRUE(wanted.count(option))
          << kToolPage << ", '### " << section->heading << "': describes " << option
          << ", which '" << name << " --help' does not list; remove it from the page.";
    }
  }
}

TEST_F(DocsMatchHelp, TheToolsPageDescribesNoSubcommandThatIsGone) {
  // Remembers which "##" section the walk is in, as a subsection does not know its parent; the
  // next "##" heading sets it anew.
  bool in_subcommands = false;
  for (const Section& section : page_) {
    if (section.level == 2) in_subcommands = section.heading == "SUBCOMMANDS";
    if (!in_subcommands || section.level != 3) continue;
    EXPECT_FALSE(HeadingPath(section).empty()) << kToolPage << ": '### " << section.heading
                       << "' describes a subcommand that 'cellshow --help' does not list; "
                          "remove it from the page.";
  }
}

TEST_F(DocsMatchHelp, TheToolsPageDescribesTheProgramsOwnOptions) {
  const Section* options = SectionNamed("OPTIONS");
  // Fatal, because the next check dereferences the pointer.
  ASSERT_NE(options, nullptr) << kToolPage << " has no '## OPTIONS' section for 'cellshow --help'";
  EXPECT_EQ(DescribedOptions(*options), HelpOptions(tree_, true))
      << kToolPage << ", '## OPTIONS': describe exactly the options that 'cellshow --help' lists, "
                      "each as a definition (a line '`--option`', then a line ': what it does').";
}

TEST_F(DocsMatchHelp, TheReadmeNamesEverySubcommand) {
  const std::string readme = ReadText(kSource / "README.md");
  for (const CommandNode* node : commands_) {
    // Only the opening backtick is part of the search, so the arguments may follow inside the same
    // code span.
    EXPECT_NE(readme.find("`" + node->Name("cellshow")), std::string::npos)
        << "README.md, section 'Programs': add a line for `" << node->Name("cellshow")
        << " ...` saying what it does, as for the other subcommands.";
  }
}

// Every variable that the code reads with getenv is in the ENVIRONMENT
// section of a manual page.
TEST(DocsMatchCode, EveryEnvironmentVariableIsInAManualPage) {
  // Both pages are pooled: a variable described in either one is enough here.
  std::string documented;
  for (const char* page : {kToolPage, kPlayerPage}) {
    for (const Section& section : Sections(ReadText(kSource / page))) {
      if (section.heading != "ENVIRONMENT") continue;
      for (const std::string& line : section.body) documented += line + "\n";
    }
  }
  // Finds only names written as literals directly in the call, as in getenv("TERM"). The backslash
  // before the second quote also keeps the raw string from ending at that point.
  static const std::regex kGetenv(R"(getenv\("([A-Za-z_][A-Za-z0-9_]*)\"\))");
  std::set<std::string> read;
  for (const char* dir : {"apps", "frontends", "platform", "navigation", "console", "files",
                          "presentation", "authoring", "pixels"}) {
    // The directory iterator would throw on a directory that does not exist.
    if (!fs::exists(kSource / dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cc" && ext != ".h") continue;
      const std::string code = ReadText(entry.path());
      for (auto it = std::sregex_iterator(code.begin(), code.end(), kGetenv);
           it != std::sregex_iterator(); ++it) {
        read.insert((*it)[1].str());
      }
    }
  }
  // Without this, a search that matched nothing would leave the loop below empty and the test
  // would pass.
  EXPECT_FALSE(read.empty()) << "the terminal front end reads TERM: the search found nothing";
  for (const std::string& name : read) {
    // The backticks on both sides make it a whole-name match: `COLORTERM` does not count as TERM.
    EXPECT_NE(documented.find("`" + name + "`"), std::string::npos)
        << "the code reads the environment variable " << name << ", which neither "
        << kPlayerPage << " nor " << kToolPage
        << " describes: add it to '## ENVIRONMENT' of the page of the program that reads it, "
           "as a definition (a line '`"
        << name << "`', then a line ': what it does').";
  }
}

// Checks only that the headings exist, at any level and in any order, not what stands under them.
TEST(DocsMatchCode, ThePlayersPageTellsWhatAUserNeeds) {
  std::set<std::string> headings;
  for (const Section& section : Sections(ReadText(kSource / kPlayerPage))) {
    headings.insert(section.heading);
  }
  for (const char* wanted : {"THE TRAILER", "KEYS", "EXIT STATUS", "ENVIRONMENT"}) {
    EXPECT_TRUE(headings.count(wanted)) << kPlayerPage << " has no '## " << wanted << "' section";
  }
}

}  // namespace
}  // namespace cellshow
