/*
 * Turns the argument vector into a CommandLine: the first word picks a command or asks for help or
 * the version, and the rest is read from left to right as options and files. parseCommandLine
 * hands an option word to readOption, which looks it up in the option table, checks that the
 * command takes it and finds its argument; applyOption then converts and stores the argument. A
 * failure is reported where it is found, and the false from usageError travels back up through the
 * callers. Fields such as crs and batchFolder point into the argument strings, so argv must
 * outlive the CommandLine.
 */
#include "command_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "command_table.h"
#include "crs_text.h"
#include "format_table.h"
#include "messages.h"
#include "number_text.h"
#include "option_table.h"
#include "shown_text.h"

namespace orvidan::num {
namespace {

// Limit handed to appendShown for the argument that badArgument quotes; readSetting and readWindow
// quote theirs whole.
constexpr std::size_t kShownArgumentCharacters = 80;

// True when the two words are equal byte for byte.
bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Besides guarding readOption, this tells parseCommandLine whether a command can run as a batch,
// by asking for OptionId::to.
bool takes(const CommandSpec& command, OptionId option) {
  return std::find(command.options.begin(), command.options.end(), option) !=
         command.options.end();
}

// The commands that take `option`, as its error message names them: the
// command it belongs to first, then the others in the table's order
// ("prikazu plot", "prikazum import a trace", "prikazum trace, info a plot").
std::string ownersOf(const OptionSpec& option) {
  // The home command is put in unconditionally, so the loop has to skip it or it would be named
  // twice.
  std::vector<const char*> owners{option.home};
  for (const CommandSpec* command : commandTable()) {
    if (takes(*command, option.id) && !same(command->word, option.home)) {
      owners.push_back(command->word);
    }
  }
  std::string text = owners.size() == 1 ? "prikazu " : "prikazum ";
  for (std::size_t i = 0; i < owners.size(); ++i) {
    // With three owners, i = 1 adds a comma and i = 2, the last, adds " a "; with two, the single
    // separator is " a ".
    if (i > 0) text += i + 1 == owners.size() ? " a " : ", ";
    text += owners[i];
  }
  return text;
}

// Reports the argument `argument` of `option` as unusable: what was
// `expected` instead.
bool badArgument(const char* option, const char* expected, const char* argument) {
  std::string shown;
  appendShown(shown, argument, kShownArgumentCharacters);
  reportError("volba %s: ocekavano %s, nalezeno '%s'", option, expected, shown.c_str());
  // Returning false lets applyOption write "usable || badArgument(...)", which reports only when
  // the test fails.
  return usageError();
}

// Reads a tracing setting that must be finite and not negative.
bool readSetting(const char* option, const char* text, double& value) {
  // Parsed into a local, so a refused text leaves the caller's value as it was. Zero is accepted.
  double read = 0.0;
  if (!parseNumber(text, read) || !std::isfinite(read) || read < 0) {
    reportError("volba %s: '%s' neni nezaporne konecne cislo", option, text);
    return usageError();
  }
  value = read;
  return true;
}

// Reads X0,Y0,X1,Y1 with X0 < X1 and Y0 < Y1, all finite.
bool readWindow(const char* text, double (&window)[4]) {
  std::string_view rest = text;
  bool good = true;
  for (int k = 0; k < 4 && good; ++k) {
    // The first three numbers end at a comma and the fourth takes all that remains: "0,0,10,5" is
    // cut at 1, 1 and 2, leaving "5". A missing comma gives npos, which clears `good` before
    // substr or remove_prefix can use it.
    const std::size_t comma = k < 3 ? rest.find(',') : rest.size();
    good = comma != std::string_view::npos && parseNumber(rest.substr(0, comma), window[k]) &&
           std::isfinite(window[k]);
    if (good && k < 3) rest.remove_prefix(comma + 1);
  }
  // `good` is tested first, so the comparisons see only numbers that were read. Equal edges are
  // refused, as the window would have no width or height.
  if (!good || !(window[0] < window[2]) || !(window[1] < window[3])) {
    reportError("volba --window: ocekavano X0,Y0,X1,Y1 s X0 < X1 a Y0 < Y1, nalezeno '%s'", text);
    return usageError();
  }
  return true;
}

// Stores `option`, named `word` on the command line, and its argument (null
// for one that takes none) in `line`.
bool applyOption(const OptionSpec& option, const char* word, const char* argument,
                 CommandLine& line) {
  // Cases that look into `argument` rely on the option table marking their option as taking one;
  // otherwise readOption passes null here.
  switch (option.id) {
    case OptionId::output:
      line.picture = argument;
      return true;
    case OptionId::stretch:
      line.stretch = true;
      return true;
    case OptionId::x:
    case OptionId::y: {
      ColumnChoice& choice = option.id == OptionId::x ? line.xColumn : line.yColumn;
      return parseColumnChoice(argument, choice) ||
             badArgument(word, "jmeno sloupce nebo jeho cislo od 1", argument);
    }
    case OptionId::format:
      line.format = formatNamed(argument);
      return line.format != nullptr || badArgument(word, "num, text, las nebo gis", argument);
    case OptionId::layer:
      line.layer = argument;
      return true;
    case OptionId::crs: {
      std::string ignored;
      line.crs = argument;
      // After '@' a file name need only be non-empty, and the file is not opened here. Other text
      // is parsed just to validate it: the result is dropped and line.crs keeps the text as typed.
      return (argument[0] == '@' ? argument[1] != '\0' : parseCrsText(argument, ignored)) ||
             badArgument(word, "EPSG:cislo, text WKT nebo @SOUBOR", argument);
    }
    case OptionId::crsOf:
      line.crsOf = argument;
      return true;
    case OptionId::lasVersion:
      // Holds the minor version, 2 or 4; 0 marks an argument that is neither.
      line.lasMinorVersion = same(argument, "1.2") ? 2 : same(argument, "1.4") ? 4 : 0;
      return line.lasMinorVersion != 0 || badArgument(word, "1.2 nebo 1.4", argument);
    case OptionId::scale: {
      double scale = 0.0;
      const bool usable = parseNumber(argument, scale) && std::isfinite(scale) && scale > 0.0;
      line.lasScale = scale;
      return usable || badArgument(word, "kladne cislo", argument);
    }
    case OptionId::rd:
      // Recorded apart from the value because 0 is a legal setting, so the number alone could not
      // show that the option was given.
      line.tracing.hasRadius = true;
      return readSetting(word, argument, line.tracing.rd);
    case OptionId::cyd:
      line.tracing.hasCoefficient = true;
      return readSetting(word, argument, line.tracing.cyd);
    case OptionId::untraced:
      line.untraced = argument;
      return true;
    case OptionId::wholeField:
      line.tracing.wholeField = true;
      return true;
    case OptionId::window:
      line.hasWindow = true;
      return readWindow(argument, line.window);
    case OptionId::to:
      line.batchFolder = argument;
      return argument[0] != '\0' || badArgument(word, "slozku", argument);
    case OptionId::as:
      // One leading dot is dropped, so ".las" and "las" both store "las". A lone "." leaves
      // nothing and is refused, as is a slash, which would make the extension part of a path.
      line.batchExtension = argument[0] == '.' ? argument + 1 : argument;
      return (line.batchExtension[0] != '\0' && std::strchr(argument, '/') == nullptr) ||
             badArgument(word, "priponu jako gpkg nebo .las", argument);
    case OptionId::jobs: {
      double jobs = 0.0;
      // The range is checked before the cast below, since converting a double that does not fit an
      // int is undefined. 2.5 fails the trunc test, and NaN fails the comparisons.
      const bool usable = parseNumber(argument, jobs) && jobs >= 1 && jobs <= 4096 &&
                          std::trunc(jobs) == jobs;
      line.jobs = usable ? static_cast<int>(jobs) : 0;
      return usable || badArgument(word, "cele cislo od 1", argument);
    }
  }
  return false;
}

// Handles the option word argv[i] of `command`, taking its argument after "="
// (long options only) or from argv[i + 1]. Returns false after reporting.
bool readOption(int argc, const char* const* argv, int& i, const CommandSpec& command,
                CommandLine& line) {
  const char* word = argv[i];
  for (const OptionSpec& option : optionTable()) {
    for (const char* name : option.words) {
      if (name == nullptr) continue;
      const std::size_t length = std::strlen(name);
      const bool whole = same(word, name);
      // For "--window=0,0,10,5" the name has 8 characters, word[8] is '=' and the argument starts
      // at word + 9. The strncmp must come first: it proves that the word is long enough for
      // word[length] to be read.
      const bool joined = option.takesArgument && name[1] == '-' &&
                          std::strncmp(word, name, length) == 0 && word[length] == '=';
      if (!whole && !joined) continue;
      if (!takes(command, option.id)) {
        reportError("volba '%s' patri jen k %s", word, ownersOf(option).c_str());
        return usageError();
      }
      if (!option.takesArgument) return applyOption(option, name, nullptr, line);
      if (joined) return applyOption(option, name, word + length + 1, line);
      if (i + 1 == argc) {
        reportError("volba %s nema argument", word);
        return usageError();
      }
      // `i` is the caller's loop index, so advancing it keeps the argument from being read again
      // as a file or option. The next word is taken even when it starts with '-', as a negative
      // number does.
      return applyOption(option, name, argv[++i], line);
    }
  }
  reportError("neznama volba '%s'", word);
  return usageError();
}

}  // namespace

bool usageError() {
  reportNote("Zkuste 'orvidan-num --help'.");
  return false;
}

ReadOptions CommandLine::readOptions() const {
  ReadOptions options;
  options.format = format;
  options.x = xColumn;
  options.y = yColumn;
  options.layer = layer;
  return options;
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& line) {
  // Starts from defaults, so nothing from an earlier parse survives in a reused object.
  line = CommandLine();
  if (argc < 2) {
    reportError("chybi prikaz");
    return usageError();
  }
  const char* first = argv[1];
  if (same(first, "--help") || same(first, "-h")) {
    line.ask = CommandLine::Ask::help;
    return true;
  }
  if (same(first, "--version")) {
    line.ask = CommandLine::Ask::version;
    return true;
  }
  const CommandSpec* chosen = nullptr;
  for (const CommandSpec* candidate : commandTable()) {
    if (same(first, candidate->word)) chosen = candidate;
  }
  if (chosen == nullptr) {
    reportError("neznamy prikaz '%s'", first);
    return usageError();
  }
  line.ask = CommandLine::Ask::command;
  line.command = chosen;
  int files = 0;
  // Cleared by "--", after which words starting with '-' count as files.
  bool options = true;
  for (int i = 2; i < argc; ++i) {
    const char* word = argv[i];
    // A lone "-" is not an option and falls through to the files.
    if (options && word[0] == '-' && word[1] != '\0') {
      if (same(word, "--")) {
        options = false;
      } else if (same(word, "--help") || same(word, "-h")) {
        // Ends the parse at once, skipping the file counts and the command's check; a bad option
        // before this word has already failed.
        line.ask = CommandLine::Ask::help;
        return true;
      } else if (same(word, "--version")) {
        line.ask = CommandLine::Ask::version;
        return true;
      } else if (!readOption(argc, argv, i, *chosen, line)) {
        return false;
      }
      continue;
    }
    // True when the command accepts --to, whether or not it was given: the option may still follow
    // the files, so surplus files are let through here and judged after the loop.
    const bool batch = takes(*chosen, OptionId::to);
    if (files == chosen->mostFiles && !batch) {
      reportError("prilis mnoho souboru pro prikaz %s", chosen->word);
      return usageError();
    }
    // The bound keeps the write within the command's own number of files; in a batch-capable
    // command the surplus is held in `sources` alone.
    if (files < chosen->mostFiles) line.files[files] = word;
    if (batch) line.sources.push_back(word);
    ++files;
  }
  const bool batch = line.batchFolder != nullptr;
  // By now it is known whether --to was given. Without it, the surplus files that the loop let
  // through are refused.
  if (!batch && files > chosen->mostFiles) {
    reportError("prilis mnoho souboru pro prikaz %s", chosen->word);
    return usageError();
  }
  // With --to a single source is enough, whatever leastFiles says.
  if (files < (batch ? 1 : chosen->leastFiles)) {
    reportError("prikaz %s potrebuje vic souboru", chosen->word);
    return usageError();
  }
  if (line.crs != nullptr && line.crsOf != nullptr) {
    reportError("volby --crs a --crs-of nelze pouzit spolu");
    return usageError();
  }
  line.fileCount = files;
  // The command's own check runs last, when the options, files and fileCount are all in place; a
  // null check means the command adds no rule.
  return chosen->check == nullptr || chosen->check(line);
}

}  // namespace orvidan::num
