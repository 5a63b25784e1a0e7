// SPDX-License-Identifier: MIT
// Writes what the build makes from the option table and the tools'
// descriptions: shell completion for bash or zsh, and the manual's entries
// for the tools' options.
//   protractor_describe bash | zsh | manual
#include <cstdio>
#include <cstring>
#include <string>

#include "options.hpp"

namespace {

// A word for a shell's single quotes: every ' written as '\''.
std::string quoted(const std::string &text) {
  std::string out = "'";
  for (const char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string joined(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &w : words)
    text += (text.empty() ? "" : " ") + w;
  return text;
}

// Completion for bash, without the bash-completion package's helpers, so
// that it works wherever it is sourced. Long options that take a value end
// in '=' and take no space after them; a value is completed from the
// option's few values and, where it may be one, a file.
void write_bash(const std::vector<protractor::OptionInfo> &list) {
  std::vector<std::string> words;
  std::string valued, cases;
  for (const auto &o : list) {
    const std::string name = std::string("--") + o.name;
    words.push_back(o.argument == protractor::OptionInfo::required ? name + "=" : name);
    if (o.short_form != 0)
      words.push_back(std::string("-") + o.short_form);
    std::string patterns = name;
    if (o.short_form != 0)
      patterns += std::string("|-") + o.short_form;
    if (!o.values.empty() || o.file)
      cases += "    " + patterns + ")\n      COMPREPLY=($(compgen -W " + quoted(joined(o.values)) +
               " -- \"$cur\")" + (o.file ? " $(compgen -f -- \"$cur\")" : "") +
               ")\n      return ;;\n";
    else if (o.argument == protractor::OptionInfo::required)
      valued += (valued.empty() ? "" : "|") + patterns;
  }
  std::printf("# bash completion for protractor, made from its option table\n"
              "_protractor() {\n"
              "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
              "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
              "  # --blocks=M1 comes as \"--blocks\" \"=\" \"M1\"\n"
              "  if [[ $cur == = ]]; then\n"
              "    cur=\n"
              "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
              "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
              "  fi\n"
              "  case $prev in\n"
              "%s"
              "    %s)\n"
              "      return ;;\n"
              "  esac\n"
              "  if [[ $cur == -* ]]; then\n"
              "    COMPREPLY=($(compgen -W %s -- \"$cur\"))\n"
              "    [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace\n"
              "  fi\n"
              "}\n"
              "complete -F _protractor protractor\n",
              cases.c_str(), valued.c_str(), quoted(joined(words)).c_str());
}

// A text inside a spec of zsh's _arguments: brackets and colons escaped.
std::string zsh_escaped(const std::string &text) {
  std::string out;
  for (const char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

// Every option as a spec of _arguments: "--grade=[the blocks' grade]:grade:(K 00 0 1 2)".
void write_zsh(const std::vector<protractor::OptionInfo> &list) {
  std::printf("#compdef protractor\n"
              "# zsh completion for protractor, made from its option table\n"
              "_arguments -s -S \\\n");
  for (const auto &o : list) {
    std::string action;
    if (o.argument != protractor::OptionInfo::none) {
      action = ":" + std::string(o.name) + ":";
      if (!o.values.empty() && o.file)
        action += "_alternative 'sets:set:(" + joined(o.values) + ")' 'files:file:_files'";
      else if (!o.values.empty())
        action += "(" + joined(o.values) + ")";
      else if (o.file)
        action += "_files";
      else
        action += " ";
    }
    const char *suffix = o.argument == protractor::OptionInfo::required   ? "="
                         : o.argument == protractor::OptionInfo::optional ? "=-"
                                                                          : "";
    const std::string spec = "[" + zsh_escaped(o.words) + "]" + action;
    if (o.short_form != 0)
      std::printf("  '(-%c --%s)'{-%c%s,--%s%s}%s \\\n", o.short_form, o.name, o.short_form,
                  o.argument == protractor::OptionInfo::none ? "" : "+", o.name, suffix,
                  quoted(spec).c_str());
    else
      std::printf("  %s \\\n", quoted("--" + std::string(o.name) + suffix + spec).c_str());
  }
  std::printf("  && return 0\n");
}

} // namespace

int main(int argc, char **argv) {
  const char *what = argc == 2 ? argv[1] : "";
  if (std::strcmp(what, "bash") == 0)
    write_bash(protractor::option_list());
  else if (std::strcmp(what, "zsh") == 0)
    write_zsh(protractor::option_list());
  else if (std::strcmp(what, "manual") == 0)
    std::fputs(protractor::tool_manual_entries().c_str(), stdout);
  else {
    std::fputs("usage: protractor_describe bash | zsh | manual\n", stderr);
    return 2;
  }
  return std::ferror(stdout) != 0 || std::fclose(stdout) != 0;
}
