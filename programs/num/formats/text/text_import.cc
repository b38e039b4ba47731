/*
 * Feeds a file or standard input to a TextParser in blocks and turns its outcome into messages.
 * readText() opens the input, reads until the end or until feed() returns false, and calls
 * finish() only in the first case, since the last line may lack its line feed. The parser prints
 * nothing itself: it leaves a TextOutcome, from which reportOutcome() and reportColumns() choose
 * the wording. Input errors are reported on the spot and leave the outcome unread.
 */
#include "text_import.h"

#include <string>
#include <string_view>

#include "count_words.h"
#include "file_steps.h"
#include "heap_array.h"
#include "input_file.h"
#include "messages.h"
#include "shown_text.h"
#include "text_parser.h"

namespace orvidan::num {
namespace {

// 64 KiB; a line that crosses two blocks is joined by the parser, so the size does not limit the
// lines.
constexpr std::int64_t kBlockBytes = std::int64_t{1} << 16;
constexpr std::size_t kShownLineCharacters = 80;
constexpr std::size_t kShownNamesCharacters = 160;

// The header's names, "a, b, c", cut when long.
std::string shownNames(const std::vector<std::string>& names) {
  std::string shown;
  for (const std::string& name : names) {
    if (!shown.empty()) shown += ", ";
    // Tested before the subtraction below, which is unsigned and would wrap round once the
    // separator has taken the text past the limit.
    if (shown.size() >= kShownNamesCharacters) {
      shown += "...";
      break;
    }
    appendShown(shown, name, kShownNamesCharacters - shown.size(), false);
  }
  return shown;
}

// The name of the option that chooses the column of the outcome's axis.
const char* optionOf(const TextOutcome& outcome) { return outcome.x ? "--x" : "--y"; }

// Reports why the columns of X and Y cannot be had.
void reportColumns(const char* name, const TextColumns& columns, const TextOutcome& outcome) {
  const long long line = static_cast<long long>(outcome.lineNumber);
  const std::string names = shownNames(outcome.names);
  // Each problem uses other fields of the outcome: x and y may both be set for notNamed, while
  // unknownName and nameWithoutHeader set one of them, which optionOf() relies on.
  switch (outcome.problem) {
    case ColumnProblem::notNamed:
      reportError(
          "soubor '%s', radek %lld: hlavicka nejmenuje %s (nalezeno: %s); zvolte sloupce "
          "volbami --x a --y",
          name, line,
          outcome.x && outcome.y ? "sloupce X a Y" : outcome.x ? "sloupec X" : "sloupec Y",
          names.c_str());
      return;
    case ColumnProblem::unknownName: {
      std::string chosen;
      appendShown(chosen, outcome.x ? columns.x.name : columns.y.name, kShownLineCharacters,
                  false);
      reportError("soubor '%s', radek %lld: hlavicka nema sloupec '%s' volby %s (nalezeno: %s)",
                  name, line, chosen.c_str(), optionOf(outcome), names.c_str());
      return;
    }
    case ColumnProblem::nameWithoutHeader:
      reportError(
          "soubor '%s', radek %lld: text nema hlavicku, sloupec volby %s lze zvolit jen cislem",
          name, line, optionOf(outcome));
      return;
    case ColumnProblem::sameColumn:
      reportError("soubor '%s': X a Y nemohou byt tentyz sloupec %d", name, outcome.column);
      return;
    case ColumnProblem::none:
      return;
  }
}

// Reports the end of a parse that did not succeed.
void reportOutcome(const char* name, const TextColumns& columns, const TextOutcome& outcome) {
  switch (outcome.status) {
    case TextStatus::badLine: {
      std::string shown;
      appendShown(shown, outcome.lineStart, kShownLineCharacters,
                  outcome.lineLength > static_cast<std::int64_t>(kShownLineCharacters));
      // Set when the line has too few fields, counted from 1 so that 0 means none. The line "5"
      // read for X and Y in columns 1 and 2 gives missingColumn 2 and fieldCount 1, which allows a
      // clearer message than the general one below.
      if (outcome.missingColumn > 0) {
        const ColumnChoice& chosen = outcome.x ? columns.x : columns.y;
        reportError("soubor '%s', radek %lld: chybi sloupec %d s %s%s%s (radek ma jen %d %s), "
                    "nalezeno >%s<",
                    name, static_cast<long long>(outcome.lineNumber), outcome.missingColumn,
                    outcome.x ? "X" : "Y", chosen.given() ? ", zvoleny volbou " : "",
                    chosen.given() ? optionOf(outcome) : "", outcome.fieldCount,
                    countForm(outcome.fieldCount, {"sloupec", "sloupce", "sloupcu"}),
                    shown.c_str());
        return;
      }
      reportError("soubor '%s', radek %lld: ocekavana dve cisla X a Y, nalezeno >%s<", name,
                  static_cast<long long>(outcome.lineNumber), shown.c_str());
      return;
    }
    case TextStatus::columns:
      reportColumns(name, columns, outcome);
      return;
    case TextStatus::noMemory:
      reportError("nedostatek pameti pro body souboru '%s'", name);
      return;
    case TextStatus::ok:
    // readText() still returns false for this one, without a message of its own.
    case TextStatus::stopped:
      return;
  }
}

}  // namespace

bool readText(const char* path, const TextColumns& columns, PointConsumer& consumer) {
  const char* name = shownName(path, "standardni vstup");
  InputFile input;
  int errorNumber = 0;
  InputStatus status = input.open(path, errorNumber);
  if (status != InputStatus::ok) return reportInputFailure(path, status, errorNumber, -1, 0);
  HeapArray<char> block;
  if (!block.allocate(kBlockBytes)) {
    reportError("nedostatek pameti pro soubor '%s'", name);
    return false;
  }
  TextParser parser(columns, consumer);
  bool going = true;
  while (going) {
    std::int64_t got = 0;
    status = input.read(block.data(), block.size(), got, errorNumber);
    if (status != InputStatus::ok) {
      return reportInputFailure(path, status, errorNumber, input.size(), input.bytesRead());
    }
    // The end of the input; going stays true, which is what lets finish() run.
    if (got == 0) break;
    going = parser.feed(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  // finish() has to run before points is looked at, as it may take the last line. If it fails, the
  // whole condition is false and the outcome below tells why. By the time the message is printed
  // the consumer has had its begin(), though no point.
  if (going && parser.finish() && parser.outcome().points == 0 && input.bytesRead() > 0) {
    reportError(
        "soubor '%s' neobsahuje zadny bod, jen hlavicku, komentare nebo prazdne radky; "
        "nic se nezapisuje",
        name);
    return false;
  }
  const TextOutcome& outcome = parser.outcome();
  reportOutcome(name, columns, outcome);
  if (outcome.status != TextStatus::ok) return false;
  // Comments alone are skipped silently; they are counted in the note only beside segment headers.
  if (outcome.segmentHeaders > 0) {
    reportNote("soubor '%s': %s %lld %s segmentu (radky '>') a %lld %s (radky '#')", name,
               countForm(outcome.segmentHeaders, {"preskocena", "preskoceny", "preskoceno"}),
               static_cast<long long>(outcome.segmentHeaders),
               countForm(outcome.segmentHeaders, {"hlavicka", "hlavicky", "hlavicek"}),
               static_cast<long long>(outcome.comments),
               countForm(outcome.comments, {"komentar", "komentare", "komentaru"}));
  }
  return true;
}

}  // namespace orvidan::num
