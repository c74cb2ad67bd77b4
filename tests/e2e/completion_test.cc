// The shell completions that the build made from cellshow's --help, loaded
// into real bash and zsh: they load without a word on standard error, offer
// exactly the subcommands and options that the real --help pages list (read
// here again, not from a list in the test), offer the right kind of file for
// a value, and do so when a person presses Tab in an interactive shell.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/support/player_harness.h"
#include "tests/support/run_program.h"
#include "tools/help_text.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;
using cellshow::testing::FindOnPath;
using cellshow::testing::Describe;
using cellshow::testing::RunCommand;
using help::CommandNode;
using help::HelpEntry;
using Words = std::set<std::string>;

// Both script paths below are built from this one, which works because globals within one source
// file are initialised in the order they are written.
const fs::path kCompletions = fs::path(CELLSHOW_BUILD_DIR) / "completions";
const fs::path kBashScript = kCompletions / "cellshow";
const fs::path kZshScript = kCompletions / "_cellshow";
constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

// The files a value may be completed from, and which of them each kind of
// value offers.
const Words kAllFiles = {"a.toml", "B.TOML", "c.txt", "d.ans", "e.bin", "SHOW.DAT", "sub"};
// "sub" is in each of these sets because a directory is a step on the way to a file, whatever kind
// of file is wanted.
const Words kDirectories = {"sub"};
// B.TOML is here as well as a.toml, so the match on the extension must ignore case.
const Words kManifests = {"a.toml", "B.TOML", "sub"};
const Words kPictures = {"c.txt", "d.ans", "e.bin", "sub"};

// Only "sub" becomes a directory. Each other name gets one byte of content, written and closed
// within its own statement, so the files are complete before a shell looks at them.
void MakeFiles(const fs::path& dir) {
  for (const std::string& name : kAllFiles) {
    if (name == "sub") {
      fs::create_directory(dir / name);
    } else {
      std::ofstream(dir / name) << "x";
    }
  }
}

// Inside single quotes the shell leaves every character alone except the quote itself, so each
// quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
// empty word becomes '', which still counts as an argument; the queries need that for a word not
// yet begun.
std::string Quote(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Lists a command before its subcommands, at any depth. The pointers lead into the tree passed in,
// so that tree must outlive the list and must not be changed or moved meanwhile.
void Walk(const CommandNode& node, std::vector<const CommandNode*>& all) {
  all.push_back(&node);
  for (const CommandNode& sub : node.subcommands) Walk(sub, all);
}

// A line being completed, as its words, the last one under the cursor.
struct Query {
  // An empty last word means that the cursor stands after a space, with nothing typed yet.
  std::vector<std::string> words;
  // A set, so neither the order of the offers nor a repeated offer affects the comparison.
  Words want;
  // When false, only that every wanted word is offered.
  bool exact = true;
};

// What bash's completion function offers for each query, from one bash run
// in the current directory.
std::vector<Words> BashOffers(const std::vector<Query>& queries, bool with_bash_completion) {
  std::string script;
  // Without the exit, a script that failed to load would go unnoticed in the status, since the
  // later echo commands succeed.
  if (with_bash_completion) script += "source " + std::string(kBashCompletion) + " || exit 9\n";
  script += "source " + Quote(kBashScript.string()) + " || exit 9\n";
  // q plays the part of readline: its arguments become the words of the line and the last one is
  // under the cursor. For cellshow, pack and an empty word, COMP_CWORD is 2, COMP_LINE is
  // "cellshow pack " and COMP_POINT is 14. COMPREPLY is emptied first so that one query's offers
  // cannot leak into the next.
  script +=
      "q() {\n"
      "  COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}\n"
      "  COMPREPLY=(); _cellshow; printf '%s\\n' \"${COMPREPLY[@]}\"; echo '<end>'\n"
      "}\n";
  for (const Query& query : queries) {
    script += "q";
    for (const std::string& word : query.words) script += " " + Quote(word);
    script += "\n";
  }
  const auto run = RunCommand({"bash", "--norc", "--noprofile", "-c", script});
  EXPECT_EQ(run.status, 0) << Describe(run);
  EXPECT_EQ(run.err, "") << "bash said something while completing";
  // The last set is the one being filled. Each <end> closes it and opens another, so n queries
  // leave n + 1 sets and the empty extra one is dropped at the end. If bash stops early there are
  // fewer sets than queries, which the caller checks.
  std::vector<Words> offers(1);
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // The marker gives a query with no offers its own empty set. For such a query printf still
    // writes one blank line, which is skipped below.
    if (line == "<end>") {
      offers.emplace_back();
    } else if (!line.empty()) {
      offers.back().insert(line);
    }
  }
  offers.pop_back();
  return offers;
}

std::string Show(const Words& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return "{" + out + "}";
}

// An empty last word shows as a trailing space, just as it would on a real command line.
std::string Line(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(fs::exists(kBashScript) && fs::exists(kZshScript)) << "the build makes both";
    tree_ = help::ReadCommandTree(CELLSHOW_TOOL);
    // Must follow the assignment to tree_, because commands_ points into it.
    Walk(tree_, commands_);
    MakeFiles(dir_.path());
  }

  // For every command: its subcommands, its options, the choices of each
  // option that has them, and the files for values whose kind is plain.
  std::vector<Query> QueriesFromHelp() const {
    std::vector<Query> queries;
    for (const CommandNode* node : commands_) {
      std::vector<std::string> line = {"cellshow"};
      line.insert(line.end(), node->path.begin(), node->path.end());
      // Appends to the command's own words: for pack, the tail {"-o", ""} gives cellshow pack -o
      // and an empty word, which asks for the option's value.
      auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> words = line;
        words.insert(words.end(), tail.begin(), tail.end());
        return words;
      };
      if (!node->subcommands.empty()) {
        Words subs;
        for (const CommandNode& sub : node->subcommands) subs.insert(sub.path.back());
        queries.push_back({with({""}), subs});
      }
      Words options;
      for (const HelpEntry& option : node->help.options) {
        // Short and long names both count, so a lone "-" must offer the two forms.
        options.insert(option.names.begin(), option.names.end());
        if (option.value.empty()) continue;
        for (const std::string& name : option.names) {
          // Listed choices win over the kind of value, so the name of the value matters only when
          // there are none.
          if (!option.choices.empty()) {
            queries.push_back({with({name, ""}), Words(option.choices.begin(), option.choices.end())});
          } else if (option.value == "DIR") {
            queries.push_back({with({name, ""}), kDirectories});
          } else if (option.value == "N" || option.value == "NAME") {
            // An empty set that must match exactly: nothing may be offered, not even file names.
            queries.push_back({with({name, ""}), {}});
          } else if (option.value == "FILE" || option.value == "PROGRAM" || option.value == "PATH" ||
                     option.value == "OUT") {
            queries.push_back({with({name, ""}), kAllFiles});
          }
        }
      }
      // Asked for every command, so there is at least one query per command.
      queries.push_back({with({"-"}), options});
      if (!node->help.positionals.empty()) {
        const std::string& first = node->help.positionals[0].names[0];
        if (first == "MANIFEST") queries.push_back({with({""}), kManifests});
        if (first == "PICTURE") queries.push_back({with({""}), kPictures});
        if (first == "FILE") queries.push_back({with({""}), kAllFiles});
      }
    }
    return queries;
  }

  // Searches the top level only and returns a reference into tree_. A missing name throws, which
  // gtest reports as a failure of the test.
  const CommandNode& Command(const std::string& name) const {
    for (const CommandNode& sub : tree_.subcommands) {
      if (sub.path.back() == name) return sub;
    }
    throw std::runtime_error("'cellshow --help' lists no " + name);
  }

  CommandNode tree_;
  std::vector<const CommandNode*> commands_;
  testing::ScratchDir dir_;
};

TEST_F(Completion, ScriptsLoadWithoutAWord) {
  ASSERT_TRUE(FindOnPath("bash"));
  ASSERT_TRUE(FindOnPath("zsh")) << "zsh is missing: scripts/setup test installs it";
  ASSERT_TRUE(fs::exists(kBashCompletion)) << "bash-completion is missing: scripts/setup test";
  // complete -p prints the registration back, which shows that loading the script tied _cellshow
  // to the command.
  const std::string bash_script = "source " + std::string(kBashCompletion) + " && source " +
                                  Quote(kBashScript.string()) + " && complete -p cellshow";
  const auto bash = RunCommand({"bash", "--norc", "--noprofile", "-c", bash_script});
  EXPECT_EQ(bash.status, 0) << Describe(bash);
  EXPECT_EQ(bash.err, "");
  EXPECT_EQ(bash.out, "complete -F _cellshow cellshow\n");

  // compinit comes first because it sets up the completion system that the script registers with.
  // -u keeps it from asking about insecure directories and -D from writing a dump file.
  const std::string zsh_script = "autoload -Uz compinit && compinit -u -D && source " +
                                 Quote(kZshScript.string()) + " && print -r -- $_comps[cellshow]";
  const auto zsh = RunCommand({"zsh", "-f", "-c", zsh_script});
  EXPECT_EQ(zsh.status, 0) << Describe(zsh);
  EXPECT_EQ(zsh.err, "");
  EXPECT_EQ(zsh.out, "_cellshow\n");
}

TEST_F(Completion, BashOffersWhatTheHelpLists) {
  std::vector<Query> queries = QueriesFromHelp();
  ASSERT_GT(queries.size(), commands_.size());
  // Partial words, and values given as --option=value.
  queries.push_back({{"cellshow", "p"}, {"pack", "play"}});
  queries.push_back({{"cellshow", "pack", "--o"}, {"--output"}});
  // The word after -o is the option's value, so the empty word that follows is the positional
  // again and takes manifests.
  queries.push_back({{"cellshow", "pack", "-o", "OUT.DAT", ""}, kManifests});
  queries.push_back({{"cellshow", "pack", "a.toml", "-"}, {"--output", "--quiet"}, false});
  // The script has to give the same offers on its own as with the bash-completion library loaded.
  for (const bool with_bash_completion : {true, false}) {
    SCOPED_TRACE(with_bash_completion ? "with bash-completion" : "without bash-completion");
    const std::vector<Words> offers = BashOffers(queries, with_bash_completion);
    // Fatal, since the loop below indexes both lists with the same i.
    ASSERT_EQ(offers.size(), queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
      const Query& query = queries[i];
      if (query.exact) {
        EXPECT_EQ(offers[i], query.want) << "completing '" << Line(query.words) << "'";
        continue;
      }
      for (const std::string& word : query.want) {
        EXPECT_TRUE(offers[i].count(word))
            << "completing '" << Line(query.words) << "' does not offer " << word
            << "; it offers " << Show(offers[i]);
      }
    }
  }
}

// An interactive shell in a terminal, with the completions loaded.
class Shell {
 public:
  Shell(const fs::path& dir, std::vector<std::string> argv, const std::string& setup)
      : session_(Options(dir, std::move(argv))) {
    session_.Send(setup + "\r");
    EXPECT_TRUE(session_.WaitForText("ready>"));
  }

  // Types `keys` on a fresh line of a cleared screen, then waits until the
  // shell has drawn what they bring.
  void Type(const std::string& keys) {
    // Shows and Has search the whole screen, so text left from an earlier completion would count
    // as a match.
    session_.Send("\x15\x0c");  // kill the line, clear the screen
    EXPECT_TRUE(session_.WaitQuiet(milliseconds(150)));
    session_.Send(keys);
    EXPECT_TRUE(session_.WaitQuiet(milliseconds(300)));
  }

  ::testing::AssertionResult Shows(const std::string& text) {
    return session_.WaitForText(text, milliseconds(3000));
  }
  // Looks once without waiting, so call it after Shows has seen the listing arrive.
  bool Has(const std::string& text) const { return session_.screen().Find(text); }
  std::string Dump() const { return session_.screen().Dump(); }

 private:
  static PtyOptions Options(const fs::path& dir, std::vector<std::string> argv) {
    PtyOptions options;
    options.argv = std::move(argv);
    options.cwd = dir;
    // A home of its own, so that no start-up file of the user's is read.
    for (std::string& variable : TerminalEnvironment(false)) {
      // Drops the inherited HOME so that the one added below is the only one.
      if (variable.rfind("HOME=", 0) != 0) options.env.push_back(variable);
    }
    options.env.push_back("HOME=" + dir.string());
    options.cols = 100;
    options.rows = 30;
    return options;
  }

  PtySession session_;
};

TEST_F(Completion, TabInBashCompletes) {
  const auto bash = FindOnPath("bash");
  ASSERT_TRUE(bash);
  // With show-all-if-ambiguous a single Tab lists the candidates; by default readline wants a
  // second one.
  Shell shell(dir_.path(), {bash->string(), "--norc", "--noprofile", "-i"},
              "source " + std::string(kBashCompletion) + "; source " +
                  Quote(kBashScript.string()) +
                  "; bind 'set show-all-if-ambiguous on'; PS1='ready> '");
  shell.Type("cellshow \t");
  for (const CommandNode& sub : tree_.subcommands) {
    EXPECT_TRUE(shell.Shows(sub.path.back())) << "the subcommand " << sub.path.back();
  }
  shell.Type("cellshow pack --o\t");
  EXPECT_TRUE(shell.Shows("ready> cellshow pack --output "));
  shell.Type("cellshow pack \t");
  EXPECT_TRUE(shell.Shows("a.toml"));
  EXPECT_TRUE(shell.Has("B.TOML") && shell.Has("sub/")) << shell.Dump();
  EXPECT_FALSE(shell.Has("c.txt") || shell.Has("SHOW.DAT")) << "only manifests:\n" << shell.Dump();
  // Of the files only "sub" begins with a small s, so the word is completed at once, with a slash
  // to go on from.
  shell.Type("cellshow unpack -o s\t");
  EXPECT_TRUE(shell.Shows("ready> cellshow unpack -o sub/"));
  // Interactive bash splits words at "=", so this reaches the completion function differently from
  // --as followed by a space.
  shell.Type("cellshow play --as=\t");
  EXPECT_TRUE(shell.Shows("data"));
  EXPECT_TRUE(shell.Has("program")) << shell.Dump();
}

TEST_F(Completion, TabInZshCompletes) {
  const auto zsh = FindOnPath("zsh");
  ASSERT_TRUE(zsh) << "zsh is missing: scripts/setup test installs it";
  // Found on fpath as an installed completion is.
  Shell shell(dir_.path(), {zsh->string(), "-f", "-i"},
              "fpath=(" + Quote(kCompletions.string()) +
                  " $fpath); autoload -Uz compinit; compinit -u -D; PS1='ready> '");
  shell.Type("cellshow \t");
  // The tree's subcommands and the help page's entries are read by the same index, so they must be
  // in the same order.
  for (size_t i = 0; i < tree_.subcommands.size(); ++i) {
    // With its summary beside it.
    const std::string summary = tree_.help.subcommands[i].description.substr(0, 20);
    EXPECT_TRUE(shell.Shows(tree_.subcommands[i].path.back())) << shell.Dump();
    EXPECT_TRUE(shell.Has(summary)) << summary << "\n" << shell.Dump();
  }
  shell.Type("cellshow pack -\t");
  for (const HelpEntry& option : Command("pack").help.options) {
    EXPECT_TRUE(shell.Shows(option.names.back())) << option.names.back();
  }
  shell.Type("cellshow pack \t");
  EXPECT_TRUE(shell.Shows("a.toml"));
  EXPECT_TRUE(shell.Has("B.TOML") && shell.Has("sub/")) << shell.Dump();
  EXPECT_FALSE(shell.Has("c.txt") || shell.Has("SHOW.DAT")) << "only manifests:\n" << shell.Dump();
  // No letter is needed after -o: "sub" is the only directory, so Tab fills it in.
  shell.Type("cellshow unpack -o \t");
  EXPECT_TRUE(shell.Shows("ready> cellshow unpack -o sub/"));
  shell.Type("cellshow play --as \t");
  EXPECT_TRUE(shell.Shows("data"));
  EXPECT_TRUE(shell.Has("program")) << shell.Dump();
}

}  // namespace
}  // namespace cellshow::e2e
