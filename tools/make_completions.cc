// Writes the bash and zsh completions of cellshow from what the built program's
// own --help pages list, so that they know every subcommand and option of this
// very build and nobody has to keep them up to date by hand.
//
//   make-completions CELLSHOW BASH_OUT ZSH_OUT

#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/pictures/picture.h"
#include "tools/help_text.h"

namespace {

using cellshow::help::CommandNode;
using cellshow::help::HelpEntry;

// What a value of an option or a positional is, going by the name the help
// gives it, so that a shell offers the right kind of file.
struct ValueKind {
  // Only kExtensions and kWords fill words; the other three leave it empty. kNone means that a
  // value may be expected but nothing is offered for it.
  enum class Type { kNone, kFile, kDirectory, kExtensions, kWords };
  Type type = Type::kFile;
  std::vector<std::string> words;  // the extensions, or the words
};

// Whether a value's name, such as FILE, OUT or PLAYER_PATH, names a file.
bool NamesAFile(const std::string& name) {
  for (const char* word : {"FILE", "PATH", "PROGRAM", "OUT", "PLAYER", "DATA"}) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

// "bin", "ans", ...: the extensions that pack takes for pictures, from the
// list its messages give (".bin, .ans, .txt, .asc, .nfo or .diz").
std::vector<std::string> PictureExtensions() {
  std::vector<std::string> extensions;
  std::string_view kinds = cellshow::kPictureKinds;
  for (size_t dot = kinds.find('.'); dot != std::string_view::npos; dot = kinds.find('.', dot + 1)) {
    // Each dot starts an extension, which runs to the first character that is not a letter or
    // digit: from ".bin, .ans" the first pass takes "bin" and the next "ans". The cast is needed
    // because isalnum is undefined for a negative char.
    size_t end = dot + 1;
    while (end < kinds.size() && std::isalnum(static_cast<unsigned char>(kinds[end]))) ++end;
    extensions.emplace_back(kinds.substr(dot + 1, end - dot - 1));
  }
  return extensions;
}

// Positionals are files unless their name says otherwise; an option's value
// is a file only when its name says so (not N, M.I, NAME or TEXT).
ValueKind KindOf(const std::string& name, const std::vector<std::string>& choices,
                 bool positional) {
  // The order of these tests matters. Listed choices win over whatever the name suggests, and the
  // exact names come before the last test, which would turn a positional PICTURE or DIR into a
  // plain file.
  if (!choices.empty()) return {ValueKind::Type::kWords, choices};
  if (name == "DIR" || name == "DIRECTORY" || name == "FOLDER") {
    return {ValueKind::Type::kDirectory, {}};
  }
  if (name == "MANIFEST") return {ValueKind::Type::kExtensions, {"toml"}};
  if (name == "PICTURE") return {ValueKind::Type::kExtensions, PictureExtensions()};
  if (positional || NamesAFile(name)) return {ValueKind::Type::kFile, {}};
  return {ValueKind::Type::kNone, {}};
}

std::string Join(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += separator;
    out += word;
  }
  return out;
}

// The description's first sentence, which is what a completion menu has room for.
std::string Summary(const std::string& description) {
  std::string text = description;
  // The space is part of the search, so the dot in "show.toml" does not end the sentence. "Plays a
  // file. Esc stops it." becomes "Plays a file"; a lone sentence loses its final dot in the next
  // step.
  if (const size_t end = text.find(". "); end != std::string::npos) text.resize(end);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Single-quoted for a shell.
std::string Quote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
      // quote and opens it again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The program itself has the key "", a subcommand "play", and deeper ones their words parted by a
// space. kBashMain builds its path variable the same way, so the two must change together.
std::string Key(const CommandNode& node) { return Join(node.path, " "); }

// Lists a command before everything below it, which ZshScript relies on when it goes backwards.
// The pointers lead into the tree itself, so the tree must outlive the list and stay unchanged.
void Walk(const CommandNode& node, std::vector<const CommandNode*>& all) {
  all.push_back(&node);
  for (const CommandNode& sub : node.subcommands) Walk(sub, all);
}

// ---------------------------------------------------------------------------
// bash

std::string BashKind(const ValueKind& kind) {
  switch (kind.type) {
    case ValueKind::Type::kNone: return "none";
    case ValueKind::Type::kFile: return "file";
    case ValueKind::Type::kDirectory: return "dir";
    case ValueKind::Type::kExtensions:
      // One extension stays plain, "ext:toml"; several become an extended glob, "ext:@(bin|ans)".
      // Both forms fit the pattern that the fallback in kBashHead builds around them.
      return kind.words.size() == 1 ? "ext:" + kind.words[0]
                                    : "ext:@(" + Join(kind.words, "|") + ")";
    case ValueKind::Type::kWords: return "words:" + Join(kind.words, " ");
  }
  return "file";
}

// The raw string needs its own delimiter, since the script contains a parenthesis followed by a
// quote. In the fallback of _cellshow_files, the newline in IFS keeps file names with spaces
// whole, ${1^^} lets upper-case extensions match too, and the extglob setting is put back
// afterwards.
constexpr std::string_view kBashHead = R"bash(# bash completion for cellshow                            -*- shell-script -*-
# Made by the build from what 'cellshow --help' and 'cellshow SUBCOMMAND --help'
# list, so it knows the subcommands and options of the cellshow it came with.

# Offers the values of a kind: none, file, dir, ext:EXTENSIONS (files with
# one of them, and folders), words:WORDS.
_cellshow_values()
{
    case $1 in
        none) COMPREPLY=() ;;
        words:*) COMPREPLY=($(compgen -W "${1#words:}" -- "$cur")) ;;
        dir) _cellshow_files -d ;;
        ext:*) _cellshow_files "${1#ext:}" ;;
        *) _cellshow_files ;;
    esac
}

# Files through bash-completion when it is loaded, by hand otherwise.
_cellshow_files()
{
    if declare -F _filedir >/dev/null 2>&1; then
        _filedir "$@"
        return
    fi
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    if [[ $1 == -d ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
    elif [[ -n $1 ]]; then
        local extglob_was
        extglob_was=$(shopt -p extglob)
        shopt -s extglob
        COMPREPLY=($(compgen -f -X "!*.@($1|${1^^})" -- "$cur") $(compgen -d -- "$cur"))
        eval "$extglob_was"
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
)bash";

// The loop reads the words before the cursor. A word extends path only while count is 0; after the
// first positional, even a subcommand's name counts as a positional. After "cellshow play ", path
// is "play" and count is 0, so a play without subcommands of its own gets the kind of its
// positional 1. An option still waiting for its value at the cursor goes into pending, which is
// tested first.
constexpr std::string_view kBashMain = R"bash(
_cellshow()
{
    local cur prev words cword split
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion -s || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        [[ $cur == = ]] && cur=
    fi

    # Which subcommand the line is in, how many of its positionals are
    # given, and whether the word at the cursor is an option's value.
    local path= count=0 pending= i w
    for ((i = 1; i < cword; i++)); do
        w=${words[i]}
        case $w in
            --*=*) ;;
            -*)
                if _cellshow_takes_value "$path" "$w"; then
                    # Without bash-completion, --option=value comes as three words.
                    [[ ${words[i + 1]-} == = ]] && ((i++))
                    if ((i + 1 >= cword)); then
                        pending=$w
                        break
                    fi
                    ((i++))
                fi
                ;;
            *)
                if ((count == 0)) && [[ " $(_cellshow_subcommands "$path") " == *" $w "* ]]; then
                    path=${path:+$path }$w
                else
                    ((count++))
                fi
                ;;
        esac
    done
    [[ ${split-} == true ]] && pending=$prev

    if [[ -n $pending ]]; then
        _cellshow_values "$(_cellshow_value_kind "$path" "$pending")"
    elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_cellshow_options "$path")" -- "$cur"))
    elif [[ -n $(_cellshow_subcommands "$path") ]] && ((count == 0)); then
        COMPREPLY=($(compgen -W "$(_cellshow_subcommands "$path")" -- "$cur"))
    else
        _cellshow_values "$(_cellshow_positional_kind "$path" $((count + 1)))"
    fi
}
complete -F _cellshow cellshow
)bash";

// Joins the fixed head, five generated lookup functions and kBashMain, which calls them. The first
// two look up a command's key alone, the others a key, a colon and an option or position.
std::string BashScript(const CommandNode& root) {
  std::vector<const CommandNode*> nodes;
  Walk(root, nodes);
  std::string out(kBashHead);

  out += "\n_cellshow_subcommands()\n{\n    case $1 in\n";
  for (const CommandNode* node : nodes) {
    // A command without subcommands gets no case, so the lookup prints nothing and kBashMain goes
    // on to the positionals.
    if (node->subcommands.empty()) continue;
    std::vector<std::string> names;
    for (const CommandNode& sub : node->subcommands) names.push_back(sub.path.back());
    out += "        " + Quote(Key(*node)) + ") echo " + Quote(Join(names, " ")) + " ;;\n";
  }
  out += "    esac\n}\n";

  out += "\n_cellshow_options()\n{\n    case $1 in\n";
  for (const CommandNode* node : nodes) {
    std::vector<std::string> names;
    for (const HelpEntry& option : node->help.options) {
      names.insert(names.end(), option.names.begin(), option.names.end());
    }
    out += "        " + Quote(Key(*node)) + ") echo " + Quote(Join(names, " ")) + " ;;\n";
  }
  out += "    esac\n}\n";

  // Options with a value: whether, and of which kind.
  std::string takes;
  std::string kinds;
  for (const CommandNode* node : nodes) {
    for (const HelpEntry& option : node->help.options) {
      // A flag gets no pattern, so _cellshow_takes_value returns 1 and the word after the flag is
      // read on its own.
      if (option.value.empty()) continue;
      std::vector<std::string> patterns;
      // One pattern for each spelling, such as 'play:-o'|'play:--output'. takes and kinds get the
      // same patterns, so an option known to take a value also has a kind.
      for (const std::string& name : option.names) patterns.push_back(Quote(Key(*node) + ":" + name));
      takes += "        " + Join(patterns, "|") + ") return 0 ;;\n";
      kinds += "        " + Join(patterns, "|") + ") echo " +
               Quote(BashKind(KindOf(option.value, option.choices, false))) + " ;;\n";
    }
  }
  out += "\n_cellshow_takes_value()\n{\n    case \"$1:$2\" in\n" + takes +
         "    esac\n    return 1\n}\n";
  out += "\n_cellshow_value_kind()\n{\n    case \"$1:$2\" in\n" + kinds +
         "        *) echo file ;;\n    esac\n}\n";

  out += "\n_cellshow_positional_kind()\n{\n    case \"$1:$2\" in\n";
  for (const CommandNode* node : nodes) {
    const std::vector<HelpEntry>& positionals = node->help.positionals;
    for (size_t i = 0; i < positionals.size(); ++i) {
      const std::string kind = Quote(BashKind(KindOf(positionals[i].names[0], {}, true)));
      // Positions count from 1, because kBashMain asks for count + 1.
      out += "        " + Quote(Key(*node) + ":" + std::to_string(i + 1)) + ") echo " + kind +
             " ;;\n";
      // The star stands outside the quotes and so works as a pattern. If the second positional of
      // play repeats, 'play:2' and 'play:'* are written; case takes the first match, so position 1
      // keeps its own kind while 3 and later get the repeated one.
      if (positionals[i].repeated) {
        out += "        " + Quote(Key(*node) + ":") + "*) echo " + kind + " ;;\n";
      }
    }
  }
  out += "        *) echo none ;;\n    esac\n}\n";
  out += kBashMain;
  return out;
}

// ---------------------------------------------------------------------------
// zsh

// For the inside of an _arguments description in brackets, single-quoted.
std::string ZshDescription(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // An unescaped closing bracket would end the description early.
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string ZshAction(const ValueKind& kind) {
  switch (kind.type) {
    // A single space tells _arguments that a value belongs here but has no matches, so zsh can
    // show its name and offers nothing.
    case ValueKind::Type::kNone: return " ";
    case ValueKind::Type::kFile: return "_files";
    case ValueKind::Type::kDirectory: return "_files -/";
    case ValueKind::Type::kExtensions:
      // (#i) makes the extensions match in either case, and (-.) keeps to regular files, symbolic
      // links to them included.
      return "_files -g \"*.(#i)(" + Join(kind.words, "|") + ")(-.)\"";
    case ValueKind::Type::kWords: return "(" + Join(kind.words, " ") + ")";
  }
  return "_files";
}

// Two underscores part the words and a hyphen becomes one: the path "a-b", "c" gives
// _cellshow__a_b__c. The program itself gives _cellshow, the name that ZshScript registers.
std::string ZshFunctionName(const CommandNode& node) {
  std::string name = "_cellshow";
  for (const std::string& word : node.path) {
    name += "__";
    for (const char c : word) name += (c == '-' ? '_' : c);
  }
  return name;
}

std::string ZshOptionSpec(const HelpEntry& option) {
  const bool help = option.names.size() <= 2 &&
                    (option.names.back() == "--help" || option.names.back() == "--version");
  std::string exclusion;
  if (help) {
    // Rules out all other options and all arguments once this one is given.
    exclusion = "(- *)";
  } else if (option.names.size() > 1) {
    // Once one spelling is on the line, none of them is offered again.
    exclusion = "(" + Join(option.names, " ") + ")";
  }
  const std::string description = "[" + ZshDescription(Summary(option.description)) + "]";
  std::string value;
  if (!option.value.empty()) {
    value = ":" + option.value + ":" + ZshAction(KindOf(option.value, option.choices, false));
  }
  std::vector<std::string> entries;
  for (const std::string& name : option.names) {
    std::string entry = name;
    // With "=" the value may follow an equals sign, with "+" it may be joined to the option, and
    // with both it may be the next word: --output=x and -ox both work.
    if (!option.value.empty()) entry += name.rfind("--", 0) == 0 ? "=" : "+";
    entries.push_back(Quote(exclusion + entry + description + value));
  }
  return Join(entries, " \\\n    ");
}

std::string ZshFunction(const CommandNode& node) {
  std::string out = "\n" + ZshFunctionName(node) + "() {\n";
  std::vector<std::string> entries;
  for (const HelpEntry& option : node.help.options) entries.push_back(ZshOptionSpec(option));
  for (const HelpEntry& positional : node.help.positionals) {
    const std::string& name = positional.names[0];
    entries.push_back(Quote((positional.repeated ? "*:" : ":") + name + ":" +
                            ZshAction(KindOf(name, {}, true))));
  }
  // Without subcommands one _arguments call is enough. -s lets single-letter options be combined,
  // and -S stops offering options after a bare --.
  if (node.subcommands.empty()) {
    out += "  _arguments -s -S";
    for (const std::string& entry : entries) out += " \\\n    " + entry;
    return out + "\n}\n";
  }
  // _arguments changes curcontext under -C and sets state for the -> actions, so the function
  // needs its own copies. ret stays 1 until something has matched.
  out += "  local curcontext=$curcontext state line ret=1\n  _arguments -C -s -S";
  for (const std::string& entry : entries) out += " \\\n    " + entry;
  // The double colon in '*::' narrows words to the arguments from the subcommand on. $words[1] is
  // then its name, which the case below and the called function rely on.
  out += " \\\n    ': :->subcommand' \\\n    '*:: :->argument' && ret=0\n";
  out += "  case $state in\n    subcommand)\n      local -a subcommands=(\n";
  // Names come from one list and descriptions from the other by the same index, so
  // node.subcommands must match help.subcommands in order and length.
  for (size_t i = 0; i < node.subcommands.size(); ++i) {
    out += "        " +
           Quote(node.subcommands[i].path.back() + ":" +
                 Summary(node.help.subcommands[i].description)) +
           "\n";
  }
  out += "      )\n      _describe -t subcommands " + Quote(node.Name("cellshow") + " subcommand") +
         " subcommands && ret=0\n      ;;\n";
  out += "    argument)\n      curcontext=${curcontext%:*:*}:" + ZshFunctionName(node).substr(1) +
         "-$words[1]:\n      case $words[1] in\n";
  for (const CommandNode& sub : node.subcommands) {
    out += "        " + Quote(sub.path.back()) + ") " + ZshFunctionName(sub) + " && ret=0 ;;\n";
  }
  out += "      esac\n      ;;\n  esac\n  return ret\n}\n";
  return out;
}

std::string ZshScript(const CommandNode& root) {
  std::vector<const CommandNode*> nodes;
  Walk(root, nodes);
  // The #compdef line has to come first, because compinit looks for it there.
  std::string out =
      "#compdef cellshow\n"
      "# zsh completion for cellshow. Made by the build from what 'cellshow --help' and\n"
      "# 'cellshow SUBCOMMAND --help' list, so it knows the subcommands and options of\n"
      "# the cellshow it came with.\n";
  // Leaves first, so that each function is defined before the one that calls it.
  for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) out += ZshFunction(**node);
  // Autoloaded from fpath, the file is the function's body; sourced, it registers itself.
  out +=
      "\nif [[ $zsh_eval_context[-1] == loadautofunc ]]; then\n"
      "  _cellshow \"$@\"\n"
      "else\n"
      "  compdef _cellshow cellshow\n"
      "fi\n";
  return out;
}

void Write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // flush pushes out what is still buffered, so a failed open or write shows up here; the
  // destructor would swallow a late error.
  if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make-completions CELLSHOW BASH_OUT ZSH_OUT\n");
    return 2;
  }
  try {
    const CommandNode root = cellshow::help::ReadCommandTree(argv[1]);
    // Checked before either output is opened, so a run that finds no subcommands leaves existing
    // completions as they were.
    if (root.subcommands.empty()) {
      throw std::runtime_error(std::string("'") + argv[1] + " --help' lists no subcommands");
    }
    Write(argv[2], BashScript(root));
    Write(argv[3], ZshScript(root));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-completions: %s\n", error.what());
    return 1;
  }
  return 0;
}
