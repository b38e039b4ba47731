#include "command_line.h"

#include <cmath>
#include <cstring>
#include <string>

#include "crs_sidecar.h"
#include "messages.h"
#include "number_text.h"
#include "shown_text.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownArgumentCharacters = 80;

// The commands an option belongs to.
enum : unsigned { kImport = 1, kExport = 2, kPlot = 4, kTrace = 8 };

struct CommandWord {
  const char* word;
  Command command;
  unsigned bit;
  int leastFiles;
  int mostFiles;
};

constexpr CommandWord kCommands[] = {
    {"import", Command::importText, kImport, 2, 2},
    {"export", Command::exportText, kExport, 1, 2},
    {"info", Command::info, 0, 1, 1},
    {"plot", Command::plot, kPlot, 1, 2},
    {"trace", Command::trace, kTrace, 2, 2},
};

enum class Option { output, stretch, x, y, layer, crs, crsOf, lasVersion, scale };

struct OptionWord {
  const char* word;
  Option option;
  unsigned commands;
  bool takesArgument;
};

constexpr OptionWord kOptions[] = {
    {"-o", Option::output, kPlot, true},
    {"--output", Option::output, kPlot, true},
    {"--stretch", Option::stretch, kPlot, false},
    {"--x", Option::x, kImport | kTrace, true},
    {"--y", Option::y, kImport | kTrace, true},
    {"--layer", Option::layer, kImport | kTrace, true},
    {"--crs", Option::crs, kImport | kExport, true},
    {"--crs-of", Option::crsOf, kImport | kExport, true},
    {"--las-version", Option::lasVersion, kExport, true},
    {"--scale", Option::scale, kExport, true},
};

// True when the two words are equal byte for byte.
bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Adds the hint that follows every command line error; returns false.
bool usageError() {
  reportNote("Zkuste 'orvidan-num --help'.");
  return false;
}

// The commands that own an option, as its error message names them.
const char* ownersOf(unsigned commands) {
  switch (commands) {
    case kImport: return "prikazu import";
    case kExport: return "prikazu export";
    case kImport | kExport: return "prikazum import a export";
    case kImport | kTrace: return "prikazum import a trace";
    default: return "prikazu plot";
  }
}

// Reports the argument `argument` of `option` as unusable: what was
// `expected` instead.
bool badArgument(const char* option, const char* expected, const char* argument) {
  std::string shown;
  appendShown(shown, argument, kShownArgumentCharacters);
  reportError("volba %s: ocekavano %s, nalezeno '%s'", option, expected, shown.c_str());
  return usageError();
}

// Stores `option` and its argument (null for one that takes none) in `line`.
bool applyOption(const OptionWord& option, const char* argument, CommandLine& line) {
  switch (option.option) {
    case Option::output:
      line.picture = argument;
      return true;
    case Option::stretch:
      line.stretch = true;
      return true;
    case Option::x:
    case Option::y: {
      ColumnChoice& choice = option.option == Option::x ? line.xColumn : line.yColumn;
      return parseColumnChoice(argument, choice) ||
             badArgument(option.word, "jmeno sloupce nebo jeho cislo od 1", argument);
    }
    case Option::layer:
      line.layer = argument;
      return true;
    case Option::crs: {
      std::string ignored;
      line.crs = argument;
      return (argument[0] == '@' ? argument[1] != '\0' : parseCrsText(argument, ignored)) ||
             badArgument(option.word, "EPSG:cislo, text WKT nebo @SOUBOR", argument);
    }
    case Option::crsOf:
      line.crsOf = argument;
      return true;
    case Option::lasVersion:
      line.lasMinorVersion = same(argument, "1.2") ? 2 : same(argument, "1.4") ? 4 : 0;
      return line.lasMinorVersion != 0 || badArgument(option.word, "1.2 nebo 1.4", argument);
    case Option::scale: {
      double scale = 0.0;
      const bool usable = parseNumber(argument, scale) && std::isfinite(scale) && scale > 0.0;
      line.lasScale = scale;
      return usable || badArgument(option.word, "kladne cislo", argument);
    }
  }
  return false;
}

// Handles the option word argv[i] of the command `chosen`, taking its
// argument after "=" or from argv[i + 1]. Returns false after reporting.
bool readOption(int argc, const char* const* argv, int& i, const CommandWord& chosen,
                CommandLine& line) {
  const char* word = argv[i];
  for (const OptionWord& option : kOptions) {
    const std::size_t length = std::strlen(option.word);
    const bool whole = same(word, option.word);
    const bool joined = option.takesArgument && option.word[1] == '-' &&
                        std::strncmp(word, option.word, length) == 0 && word[length] == '=';
    if (!whole && !joined) continue;
    if ((option.commands & chosen.bit) == 0) {
      reportError("volba '%s' patri jen k %s", word, ownersOf(option.commands));
      return usageError();
    }
    if (!option.takesArgument) return applyOption(option, nullptr, line);
    if (joined) return applyOption(option, word + length + 1, line);
    if (i + 1 == argc) {
      reportError("volba %s nema argument", word);
      return usageError();
    }
    return applyOption(option, argv[++i], line);
  }
  reportError("neznama volba '%s'", word);
  return usageError();
}

}  // namespace

bool parseCommandLine(int argc, const char* const* argv, CommandLine& line) {
  line = CommandLine();
  if (argc < 2) {
    reportError("chybi prikaz");
    return usageError();
  }
  const char* first = argv[1];
  if (same(first, "--help") || same(first, "-h")) {
    line.command = Command::help;
    return true;
  }
  if (same(first, "--version")) {
    line.command = Command::version;
    return true;
  }
  const CommandWord* chosen = nullptr;
  for (const CommandWord& candidate : kCommands) {
    if (same(first, candidate.word)) chosen = &candidate;
  }
  if (chosen == nullptr) {
    reportError("neznamy prikaz '%s'", first);
    return usageError();
  }
  line.command = chosen->command;
  int files = 0;
  bool options = true;
  for (int i = 2; i < argc; ++i) {
    const char* word = argv[i];
    if (options && word[0] == '-' && word[1] != '\0') {
      if (same(word, "--")) {
        options = false;
      } else if (same(word, "--help") || same(word, "-h")) {
        line.command = Command::help;
        return true;
      } else if (same(word, "--version")) {
        line.command = Command::version;
        return true;
      } else if (isTraceOption(word)) {
        if (!readTraceOption(argc, argv, i, chosen->command, line.tracing)) return false;
      } else if (!readOption(argc, argv, i, *chosen, line)) {
        return false;
      }
      continue;
    }
    if (files == chosen->mostFiles) {
      reportError("prilis mnoho souboru pro prikaz %s", chosen->word);
      return usageError();
    }
    line.files[files++] = word;
  }
  if (files < chosen->leastFiles) {
    reportError("prikaz %s potrebuje vic souboru", chosen->word);
    return usageError();
  }
  if (chosen->command == Command::plot && line.picture == nullptr) {
    reportError("prikaz plot potrebuje vystupni obrazek: -o SOUBOR.svg");
    return usageError();
  }
  if (line.crs != nullptr && line.crsOf != nullptr) {
    reportError("volby --crs a --crs-of nelze pouzit spolu");
    return usageError();
  }
  line.fileCount = files;
  return checkTraceSettings(chosen->command, line.tracing);
}

}  // namespace orvidan::num
