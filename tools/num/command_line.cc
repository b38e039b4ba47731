/*
 * Turns the argument words into a CommandLine in one pass. The first word picks a row of the
 * command table, whose file limits govern the rest; later words go to the trace options, the plot
 * options or the file list. Checks that need the whole line, such as too few files or a missing
 * picture, wait until the loop is done. Each failure is reported where it is found and passed up
 * as false, and the line may then be partly filled.
 */
#include "command_line.h"

#include <cstring>

#include "messages.h"

namespace orvidan::num {
namespace {

struct CommandWord {
  const char* word;
  Command command;
  int leastFiles;
  int mostFiles;
};

constexpr CommandWord kCommands[] = {
    {"import", Command::importText, 2, 2},
    {"export", Command::exportText, 1, 2},
    {"info", Command::info, 1, 1},
    {"plot", Command::plot, 1, 2},
    {"trace", Command::trace, 2, 2},
};

// True when the two words are equal byte for byte.
bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Adds the hint that follows every command line error; returns false.
bool usageError() {
  reportNote("Zkuste 'orvidan-num --help'.");
  return false;
}

// Handles the option `word` of a plot, taking its argument from argv[i + 1]
// when it needs one. Returns false after reporting an error.
bool readPlotOption(int argc, const char* const* argv, int& i, CommandLine& line) {
  const char* word = argv[i];
  if (same(word, "--stretch")) {
    line.stretch = true;
    return true;
  }
  if (std::strncmp(word, "--output=", 9) == 0) {
    line.picture = word + 9;
    return true;
  }
  if (same(word, "-o") || same(word, "--output")) {
    // The argument is the next word whatever it looks like, so only the end of the line counts as
    // missing.
    if (i + 1 == argc) {
      reportError("volba %s nema argument", word);
      return usageError();
    }
    // Moves the caller's index on to the argument, so that its loop does not read the word again
    // as a file.
    line.picture = argv[++i];
    return true;
  }
  reportError("neznama volba '%s'", word);
  return usageError();
}

// True for the options that only plot takes.
bool isPlotOption(const char* word) {
  return same(word, "--stretch") || same(word, "-o") || same(word, "--output") ||
         std::strncmp(word, "--output=", 9) == 0;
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
    // A lone "-" fails the second test and is taken as a file, as is every word after "--".
    if (options && word[0] == '-' && word[1] != '\0') {
      if (same(word, "--")) {
        options = false;
      } else if (same(word, "--help") || same(word, "-h")) {
        line.command = Command::help;
        // Returns at once: later words are not read and the number of files is not checked.
        return true;
      } else if (same(word, "--version")) {
        line.command = Command::version;
        return true;
      } else if (isTraceOption(word)) {
        if (!readTraceOption(argc, argv, i, chosen->command, line.tracing)) return false;
      } else if (chosen->command != Command::plot && isPlotOption(word)) {
        reportError("volba '%s' patri jen k prikazu plot", word);
        return usageError();
      } else if (!readPlotOption(argc, argv, i, line)) {
        return false;
      }
      continue;
    }
    // Tested before the store. No row allows more than two files, so this also keeps the index
    // inside files[2].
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
  line.fileCount = files;
  return checkTraceSettings(chosen->command, line.tracing);
}

}  // namespace orvidan::num
