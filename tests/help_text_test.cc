// The help reader against help pages that the command-line library itself
// lays out, so that a change in its layout shows here first: the manual page
// check and the completions both stand on this reader.

#include "tools/help_text.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellshow::help {
namespace {

using Names = std::vector<std::string>;

// An entry matches by any of its names, so "-o" and "--output" lead to the same one. The result
// points into `entries`, so the page has to outlive it; nullptr means that no entry has the name.
const HelpEntry* Find(const std::vector<HelpEntry>& entries, const std::string& name) {
  for (const HelpEntry& entry : entries) {
    for (const std::string& n : entry.names) {
      if (n == name) return &entry;
    }
  }
  return nullptr;
}

// The library adds -h, --help by itself, which is why two options are expected although the test
// adds only --version. The second line of the description has a colon in it, like a heading, and
// must not turn into an entry.
TEST(HelpText, ReadsAProgramsSubcommandsAndOptions) {
  CLI::App root{"tool: does things.\nExit status: 0, or 1.", "tool"};
  root.set_version_flag("--version", "1.0");
  root.add_subcommand("play", "Play a presentation");
  // The name is too wide for the name column, so its description is laid out on the following
  // line. The reader has to attach that line to this entry instead of starting another.
  root.add_subcommand("a-very-long-subcommand-name", "Described on the next line");
  const HelpPage page = ParseHelp(root.help());

  EXPECT_EQ(page.usage, "tool [OPTIONS] [SUBCOMMAND]");
  ASSERT_EQ(page.subcommands.size(), 2u);
  EXPECT_EQ(page.subcommands[0].names, Names{"play"});
  EXPECT_EQ(page.subcommands[0].description, "Play a presentation");
  EXPECT_EQ(page.subcommands[1].names, Names{"a-very-long-subcommand-name"});
  EXPECT_EQ(page.subcommands[1].description, "Described on the next line");
  ASSERT_EQ(page.options.size(), 2u);
  EXPECT_EQ(page.options[0].names, (Names{"-h", "--help"}));
  EXPECT_EQ(page.options[1].names, Names{"--version"});
  EXPECT_TRUE(page.options[1].value.empty()) << "a flag takes no value";
  EXPECT_TRUE(page.positionals.empty());
}

TEST(HelpText, ReadsEveryKindOfOption) {
  CLI::App app{"Render pictures", "render"};
  std::string file;
  std::vector<std::string> pictures;
  std::string output;
  std::string format;
  int scale = 2;
  bool quiet = false;
  std::string long_one;
  std::string grouped;
  app.add_option("FILE", file, "the data file")->required()->type_name("");
  // A vector takes more than one value, which the help marks on the positional; that mark is what
  // `repeated` reports, and it must stay out of the name.
  app.add_option("PICTURES", pictures, "more pictures")->type_name("");
  app.add_option("-o,--output", output, "the file to write")->required()->type_name("FILE");
  // No type_name here, so the library's own TEXT stays as the value. The set from IsMember has to
  // be split off from it into `choices`: png and html.
  app.add_option("--format", format, "what to write")->check(CLI::IsMember({"png", "html"}));
  // The default, 2, is printed beside the type and must end up in neither the value, INT, nor the
  // description.
  app.add_option("--scale", scale, "pixels per dot")->capture_default_str();
  app.add_flag("-q,--quiet", quiet, "say nothing");
  // Here both the long name and the line break push text onto further lines; the reader joins the
  // two parts with a space, giving "two lines".
  app.add_option("--a-rather-long-option-name", long_one, "two\nlines")->type_name("NAME");
  // The group is printed under a heading of its own, yet its options still belong in
  // `page.options`.
  app.add_option("--grouped", grouped, "in a group of its own")->group("Output")->type_name("DIR");
  app.footer("Example:\n  render SHOW.DAT -o out.png\nExit status: 0 done.");
  const HelpPage page = ParseHelp(app.help());

  ASSERT_EQ(page.positionals.size(), 2u) << app.help();
  EXPECT_EQ(page.positionals[0].names, Names{"FILE"});
  EXPECT_TRUE(page.positionals[0].required);
  EXPECT_FALSE(page.positionals[0].repeated);
  EXPECT_EQ(page.positionals[1].names, Names{"PICTURES"});
  EXPECT_TRUE(page.positionals[1].repeated);

  struct Want {
    std::string name;
    Names names;
    std::string value;
    Names choices;
    bool required;
    std::string description;
  };
  const Want wants[] = {
      {"-o", {"-o", "--output"}, "FILE", {}, true, "the file to write"},
      {"--format", {"--format"}, "TEXT", {"png", "html"}, false, "what to write"},
      {"--scale", {"--scale"}, "INT", {}, false, "pixels per dot"},
      {"-q", {"-q", "--quiet"}, "", {}, false, "say nothing"},
      {"--a-rather-long-option-name", {"--a-rather-long-option-name"}, "NAME", {}, false,
       "two lines"},
      {"--grouped", {"--grouped"}, "DIR", {}, false, "in a group of its own"},
  };
  for (const Want& want : wants) {
    SCOPED_TRACE(want.name);
    const HelpEntry* entry = Find(page.options, want.name);
    // Has to be an ASSERT, since the checks below dereference `entry`. The help text is printed so
    // that a changed layout can be read from the failure.
    ASSERT_NE(entry, nullptr) << app.help();
    EXPECT_EQ(entry->names, want.names);
    EXPECT_EQ(entry->value, want.value);
    EXPECT_EQ(entry->choices, want.choices);
    EXPECT_EQ(entry->required, want.required);
    EXPECT_EQ(entry->description, want.description);
  }
  // -h, --help and the six above; the footer's example is no option.
  EXPECT_EQ(page.options.size(), 7u) << app.help();
  EXPECT_EQ(Find(page.options, "render"), nullptr);
}

}  // namespace
}  // namespace cellshow::help
