// The nesting scan that keeps deep keys away from the TOML library: hostile
// manifests are refused at the place where they go too deep, through the
// whole reader, without a crash; valid TOML that only looks deep (dots in
// quoted keys, brackets in strings and comments) passes, and is valid TOML.

#include "authoring/manifest/manifest_nesting.h"

#include <gtest/gtest.h>

#include "authoring/base/tool_error.h"
#include "authoring/manifest/manifest.h"
#include "authoring/manifest/toml_library.h"

namespace cellshow {
namespace {

std::string Repeat(const std::string& piece, int times, const std::string& between = "") {
  std::string text;
  for (int i = 0; i < times; ++i) text += (i > 0 ? between : "") + piece;
  return text;
}

std::string Dotted(int parts) { return Repeat("a", parts, "."); }

struct Hostile {
  const char* name;
  std::string text;
  std::string place;  // "line:column" of the level past the limit
};

TEST(ManifestNesting, DeepManifestsAreRefusedWhereTheyGoTooDeep) {
  const std::string kRefusal = ": keys, tables and arrays nest more than 64 levels deep here";
  const Hostile cases[] = {
      // The 65th part's dot: 64 letters and 63 dots before it, after "[".
      {"table header of 150,000 parts", "[" + Dotted(150'000) + "]\n", "1:129"},
      {"array of tables of 32,000 parts", "[[" + Dotted(32'000) + "]]\n", "1:130"},
      {"dotted key of 32,000 parts", Dotted(32'000) + " = 1\n", "1:128"},
      {"quoted parts", Repeat("\"a.b\"", 100, ".") + " = 1\n", "1:384"},
      {"spaces between parts", Repeat("a", 100, " . ") + " = 1\n", "1:255"},
      {"nested inline tables", "a = " + Repeat("{a=", 150'000) + "1" + Repeat("}", 150'000) + "\n",
       "1:194"},
      {"nested arrays", "a = " + Repeat("[", 150'000) + Repeat("]", 150'000) + "\n", "1:68"},
      {"header and key together", "[" + Dotted(40) + "]\n" + Dotted(30) + " = 1\n", "2:48"},
      {"dotted keys inside inline tables",
       "a = " + Repeat("{" + Dotted(10) + "=", 10) + "1" + Repeat("}", 10) + "\n", "1:137"},
      {"after a string of many lines", "s = \"\"\"\n[a]\n\"\"\"\n" + Dotted(100) + " = 1\n",
       "4:128"},
      {"after a byte order mark", "\xEF\xBB\xBF" + Dotted(100) + " = 1\n", "1:128"},
      {"columns count characters", "\"\xC3\xA9\xC3\xA9\"." + Dotted(100) + " = 1\n", "1:131"},
      {"inside an array of values over lines",
       "a = [\n  1,\n  " + Repeat("[", 70) + Repeat("]", 70) + ",\n]\n", "3:65"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)ReadManifest(c.text, "show.toml", {});
      ADD_FAILURE() << "read without complaint";
    } catch (const ToolError& error) {
      EXPECT_EQ(std::string(error.what()).substr(0, std::string("show.toml:").size() +
                                                        c.place.size() + kRefusal.size()),
                "show.toml:" + c.place + kRefusal);
    }
  }
}

// A scan fed a byte at a time finds the same place as one fed the whole text.
TEST(ManifestNesting, PiecesOfAnySizeGiveTheSamePlace) {
  const std::string text = "x = '''\n{{{{'''\n[" + Dotted(80) + "]\n";
  std::string whole;
  std::string bytewise;
  try {
    CheckManifestNesting(text, "f");
  } catch (const ToolError& error) {
    whole = error.what();
  }
  try {
    NestingScan scan("f");
    for (const char byte : text) scan.Feed(std::string_view(&byte, 1));
  } catch (const ToolError& error) {
    bytewise = error.what();
  }
  EXPECT_EQ(whole.substr(0, 8), "f:3:129:");
  EXPECT_EQ(bytewise, whole);
}

TEST(ManifestNesting, ValidTomlThatOnlyLooksDeepPasses) {
  const std::string deep_text = "[" + Dotted(100) + "]";
  const std::string cases[] = {
      // The limit itself.
      "[" + Dotted(64) + "]\n",
      "[" + Dotted(60) + "]\n" + Dotted(4) + " = 1\n",
      "a = " + Repeat("[", 63) + Repeat("]", 63) + "\n",
      // Dots and brackets where they are no nesting.
      "\"" + Dotted(100) + "\" = 1\n",
      "'" + Dotted(100) + "' = 1\n",
      "k = \"" + deep_text + "\"\n",
      "k = '" + deep_text + "'\n",
      "# " + deep_text + "\n" + "k = 1 # " + deep_text + "\n",
      "k = \"\"\"\n" + deep_text + "\n\"\"\"\n",
      "k = '''\n" + deep_text + "\n'''\n",
      "k = \"\\\"" + Repeat("[", 100) + "\"\n",
      "k = \"\"\"\\\"\"\"" + Repeat("[", 100) + "\"\"\"\n",
      "k = \"\"\"\"x\"\"\"\"\"\nl = 1\n",
      "k = '\\'\nl = '''a''''' \n" + Dotted(60) + " = 1\n",
      "k = \"\"\n" + Dotted(60) + " = 1\n",
      "f = 1.5e3\nd = 1979-05-27T07:32:00.999Z\n" + Dotted(60) + " = 1\n",
      // Tables side by side, not within each other.
      "[x." + Dotted(39) + "]\n" + Dotted(20) + " = 1\n[y." + Dotted(39) + "]\n" + Dotted(20) +
          " = 1\n",
      "a = [" + Repeat("{" + Dotted(60) + " = 1}", 20, ", ") + "]\n",
      "a = {}\nb = { }\nc = [ {}, [], { x = [ [1], [2] ] } ]\n",
      "\xEF\xBB\xBF" "a = 1\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 120));
    EXPECT_NO_THROW(CheckManifestNesting(text, "show.toml"));
    // Valid TOML, so the scan was tried on what the library takes.
    EXPECT_NO_THROW((void)toml::parse(text));
  }
}

}  // namespace
}  // namespace cellshow
