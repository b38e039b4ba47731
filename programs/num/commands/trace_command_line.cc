// The tracing options of the command line: --rd, --cyd, --whole-field,
// --untraced and --window.
#include <cmath>
#include <cstring>
#include <string_view>

#include "command_line.h"
#include "messages.h"
#include "number_text.h"
#include "trace_settings.h"

namespace orvidan::num {
namespace {

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The result is false in every case, so a caller can print the hint and fail in one return
// statement.
bool usageError() {
  reportNote("Zkuste 'orvidan-num --help'.");
  return false;
}

// The commands that can trace, and so may take --rd, --cyd and --whole-field.
bool tracing(Command command) {
  return command == Command::trace || command == Command::info || command == Command::plot;
}

// The option's name (the word up to any '='), and its argument: after '=' or
// the next word. False after reporting a missing argument.
bool argumentOf(int argc, const char* const* argv, int& i, std::string_view& name,
                const char*& argument) {
  const char* word = argv[i];
  const char* equals = std::strchr(word, '=');
  // In "--rd=2" the argument lies in the same word and i stays put. In "--rd 2" i moves on to "2",
  // so that the caller's loop doesn't read it as a word of its own. "--rd=" counts as an empty
  // argument, not a missing one.
  if (equals != nullptr) {
    name = std::string_view(word, static_cast<std::size_t>(equals - word));
    argument = equals + 1;
    return true;
  }
  name = word;
  if (i + 1 == argc) {
    reportError("volba %s nema argument", word);
    return usageError();
  }
  argument = argv[++i];
  return true;
}

// Reads a setting that must be finite and not negative.
bool readSetting(std::string_view name, const char* text, double& value) {
  // Reads into a local first, so value keeps its old content when the text is refused. Zero is
  // accepted.
  double read = 0.0;
  if (!parseNumber(text, read) || !std::isfinite(read) || read < 0) {
    reportError("volba %.*s: '%s' neni nezaporne konecne cislo", static_cast<int>(name.size()),
                name.data(), text);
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
    // The first three numbers end at a comma and the fourth takes all that is left. From
    // "0,0,10,5" the rest shrinks to "0,10,5", "10,5" and "5"; a missing comma gives npos and ends
    // the loop.
    const std::size_t comma = k < 3 ? rest.find(',') : rest.size();
    good = comma != std::string_view::npos && parseNumber(rest.substr(0, comma), window[k]) &&
           std::isfinite(window[k]);
    if (good && k < 3) rest.remove_prefix(comma + 1);
  }
  // A window without width or height is refused as well, since equal bounds fail the strict
  // comparison. The array may be partly filled by then, so it mustn't be used after false.
  if (!good || !(window[0] < window[2]) || !(window[1] < window[3])) {
    reportError("volba --window: ocekavano X0,Y0,X1,Y1 s X0 < X1 a Y0 < Y1, nalezeno '%s'", text);
    return usageError();
  }
  return true;
}

bool wrongCommand(const char* word, const char* commands) {
  reportError("volba '%s' patri jen k %s", word, commands);
  return usageError();
}

}  // namespace

bool isTraceOption(const char* word) {
  for (const char* name : {"--rd", "--cyd", "--untraced", "--window"}) {
    const std::size_t length = std::strlen(name);
    // The character after the name must end the word or be '=', so "--rd=1" is recognised and
    // "--rdx" isn't.
    if (std::strncmp(word, name, length) == 0 && (word[length] == '\0' || word[length] == '=')) {
      return true;
    }
  }
  return same(word, "--whole-field");
}

// Expects a word that isTraceOption accepted: the tests below compare only the beginning of the
// word, and whatever matches no other option is read as --cyd. When an option is repeated, the
// later value replaces the earlier one.
bool readTraceOption(int argc, const char* const* argv, int& i, Command command,
                     TraceSettings& settings) {
  const char* word = argv[i];
  if (same(word, "--whole-field")) {
    if (!tracing(command)) return wrongCommand(word, "prikazum trace, info a plot");
    settings.wholeField = true;
    return true;
  }
  std::string_view name;
  const char* argument = nullptr;
  const bool untraced = std::strncmp(word, "--untraced", 10) == 0;
  const bool window = std::strncmp(word, "--window", 8) == 0;
  // The command is checked before the argument is fetched, so a misplaced option is reported as
  // such even when its argument is missing, and i doesn't move.
  if (untraced && command != Command::trace) return wrongCommand(word, "prikazu trace");
  if (window && command != Command::plot) return wrongCommand(word, "prikazu plot");
  if (!tracing(command)) return wrongCommand(word, "prikazum trace, info a plot");
  if (!argumentOf(argc, argv, i, name, argument)) return false;
  if (untraced) {
    settings.untraced = argument;
    return true;
  }
  if (window) {
    settings.hasWindow = true;
    return readWindow(argument, settings.window);
  }
  if (name == "--rd") {
    // The flag is kept apart from the value because 0 is a valid setting and couldn't mark an
    // absent option.
    settings.hasRadius = true;
    return readSetting(name, argument, settings.rd);
  }
  settings.hasCoefficient = true;
  return readSetting(name, argument, settings.cyd);
}

// Checks the options against one another, which works only once the whole line is read, because
// --rd may come after the options that depend on it. The first conflict found is the one reported.
bool checkTraceSettings(Command command, const TraceSettings& settings) {
  if (command == Command::trace && !settings.hasRadius) {
    reportError("prikaz trace potrebuje polomer: --rd R");
    return usageError();
  }
  if (command == Command::plot && !settings.hasRadius && settings.hasWindow) {
    reportError("volba --window patri k prikazu plot jen spolu s --rd");
    return usageError();
  }
  if (command == Command::plot && !settings.hasRadius && settings.hasCoefficient) {
    reportError("volba --cyd patri k prikazu plot jen spolu s --rd");
    return usageError();
  }
  if ((command == Command::plot || command == Command::info) && !settings.hasRadius &&
      settings.wholeField) {
    reportError("volba --whole-field patri k prikazu %s jen spolu s --rd",
                command == Command::plot ? "plot" : "info");
    return usageError();
  }
  return true;
}

}  // namespace orvidan::num
