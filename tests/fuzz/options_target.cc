// Fuzz target: the option parser and the driver's tests on any command line.
//
// The input bytes become the words after the program name, split at every
// zero byte (an empty input is the run without arguments). The parser writes
// into two heap buffers of exactly the file name capacity, so a copy past
// either of them is caught by AddressSanitizer. Checked on every input:
//   - the verdict is 0 or -1, and -1 exactly when something was printed;
//   - everything printed is a sequence of the parser's known messages, each
//     naming a word of the command line, in the order of the words;
//   - every setting holds its default or what one of the words gives;
//   - the driver's refusal is the one its rules give for those settings;
//   - a help, parse-error or refused run of the whole driver prints exactly
//     the parser's messages and the screens around them that those runs
//     consist of. The tracing run is not started: it would open files named
//     by random words.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "parse_options.h"
#include "driver.h"
#include "trace_settings.h"
#include "print_screens.h"
#include "fuzz_target.h"
#include "stdout_capture.h"

namespace {

using orvidan::fuzz::requireThat;
using orvidan::testing::StdoutCapture;

// The words of the command line, word 0 being the program name.
struct CommandLine {
  std::vector<std::string> words;
  std::vector<const char*> argv;
};

CommandLine commandLineFrom(const std::uint8_t* data, std::size_t size) {
  CommandLine line;
  line.words.emplace_back("orvidan");
  if (size > 0) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = bytes.find('\0', start);
      line.words.push_back(bytes.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  for (const std::string& word : line.words) line.argv.push_back(word.c_str());
  line.argv.push_back(nullptr);
  return line;
}

// Tells whether a text is a sequence of the parser's messages. A message
// that quotes a word must quote a word later than the one the message before
// it quoted. Words may themselves hold message texts, so more than one reading
// can fit a prefix: the matcher tries every reading, remembering the states
// (position in the text, last quoted word) that led nowhere.
class MessageMatcher {
 public:
  MessageMatcher(const std::string& text, const CommandLine& line) : text_(text), line_(line) {}

  bool matches() { return matchFrom(0, 0); }

 private:
  static constexpr const char* kNoArgument = "Chyba: navesti nema argument\n";
  static constexpr const char* kBadNumberPrefix = "Chyba: nespravny typ argumentu >";
  static constexpr const char* kBadNumberSuffix = "<, ocekavan typ double\n";
  static constexpr const char* kLongNamePrefix = "Chyba: prilis dlouhe jmeno souboru >";
  static constexpr const char* kLongNameSuffix = "<\n";

  bool matchFrom(std::size_t at, std::size_t lastWord) {
    if (at == text_.size()) return true;
    if (!deadEnds_.insert({at, lastWord}).second) return false;
    std::size_t next = at;
    if (consume(next, kNoArgument) && matchFrom(next, lastWord)) return true;
    for (std::size_t w = lastWord + 1; w < line_.words.size(); ++w) {
      if (quotes(at, w, kBadNumberPrefix, kBadNumberSuffix)) return true;
      if (quotes(at, w, kLongNamePrefix, kLongNameSuffix)) return true;
    }
    return false;
  }

  bool quotes(std::size_t at, std::size_t word, const char* prefix, const char* suffix) {
    return consume(at, prefix) && consume(at, line_.words[word]) && consume(at, suffix) &&
           matchFrom(at, word);
  }

  bool consume(std::size_t& at, const std::string& expected) const {
    if (text_.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
  }

  const std::string& text_;
  const CommandLine& line_;
  std::set<std::pair<std::size_t, std::size_t>> deadEnds_;
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool nameFromLine(const char* name, const char* fallback, const CommandLine& line) {
  if (std::strcmp(name, fallback) == 0) return true;
  for (std::size_t w = 1; w < line.words.size(); ++w) {
    if (line.words[w] == name) return true;
  }
  return false;
}

bool numberFromLine(double value, double fallback, const CommandLine& line) {
  if (sameBits(value, fallback) || sameBits(value, 0.0)) return true;
  for (std::size_t w = 1; w < line.words.size(); ++w) {
    if (sameBits(value, std::atof(line.words[w].c_str()))) return true;
  }
  return false;
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool namesMatchFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (folded(a[i]) != folded(b[i])) return false;
  }
  return true;
}

bool refusedByRules(const orvidan::TraceSettings& s) {
  const auto badNumber = [](double v) { return v < 0.0 || !std::isfinite(v); };
  return badNumber(s.rd) || badNumber(s.cyd) || namesMatchFolded(s.fic, s.foc);
}

std::string fullScreens(const orvidan::TraceSettings& s) {
  StdoutCapture capture;
  orvidan::printScreens(0, 1, s.fic, s.foc, s.rd, s.cyd);
  orvidan::printScreens(1, 2, s.fic, s.foc, s.rd, s.cyd);
  return capture.take();
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const CommandLine line = commandLineFrom(data, size);
  const int argc = static_cast<int>(line.words.size());
  const orvidan::TraceSettings defaults;

  const auto fic = std::make_unique<char[]>(orvidan::kFileNameCapacity);
  const auto foc = std::make_unique<char[]>(orvidan::kFileNameCapacity);
  std::strcpy(fic.get(), defaults.fic);
  std::strcpy(foc.get(), defaults.foc);
  double rd = defaults.rd;
  double cyd = defaults.cyd;

  StdoutCapture parserCapture;
  const int verdict = orvidan::parseOptions(argc, line.argv.data(), fic.get(), foc.get(), rd, cyd);
  const std::string parserOutput = parserCapture.take();

  requireThat(verdict == 0 || verdict == -1, "the parser's verdict is 0 or -1");
  requireThat((verdict == -1) == !parserOutput.empty(), "the parser prints exactly on -1");
  requireThat(MessageMatcher(parserOutput, line).matches(),
              "the parser prints only its messages, naming words in order");
  requireThat(std::memchr(fic.get(), '\0', orvidan::kFileNameCapacity) != nullptr &&
                  std::memchr(foc.get(), '\0', orvidan::kFileNameCapacity) != nullptr,
              "file names stay terminated inside their buffers");
  requireThat(nameFromLine(fic.get(), defaults.fic, line), "fic is the default or a word");
  requireThat(nameFromLine(foc.get(), defaults.foc, line), "foc is the default or a word");
  requireThat(numberFromLine(rd, defaults.rd, line), "rd is the default or a converted word");
  requireThat(numberFromLine(cyd, defaults.cyd, line), "cyd is the default or a converted word");

  orvidan::TraceSettings settings;
  std::strcpy(settings.fic, fic.get());
  std::strcpy(settings.foc, foc.get());
  settings.rd = rd;
  settings.cyd = cyd;
  const bool refused = orvidan::refusesSettings(settings);
  requireThat(refused == refusedByRules(settings), "the driver refuses by its rules");
  requireThat(orvidan::sameNameIgnoringCase(settings.fic, settings.foc) ==
                  namesMatchFolded(settings.fic, settings.foc),
              "names compare equal exactly when they match with capitals folded");

  const bool helpRun = argc == 1;
  if (!helpRun && verdict == 0 && !refused) return 0;
  std::string expected;
  if (helpRun) {
    expected = fullScreens(defaults);
  } else if (verdict != 0) {
    expected = parserOutput + "\n" + fullScreens(settings) + "Chyba: spatne argumenty\n\n";
  } else {
    expected = fullScreens(settings) + "Chyba: spatne argumenty\n\n";
  }
  StdoutCapture driverCapture;
  const int status = orvidan::runDriver(argc, line.argv.data());
  const std::string driverOutput = driverCapture.take();
  requireThat(status == 0, "the driver ends with status 0");
  requireThat(driverOutput == expected, "the driver prints the screens of its run");
  return 0;
}
