/*
 * Turns a text of points into a binary point file. The whole text is read and parsed in memory
 * before the output is opened, so an unreadable or malformed text ends the command while the
 * target is still untouched. A failure at any step gives exit code 1, and the closing note with
 * the point count appears only once the output is finished.
 */
#include <array>
#include <cstdint>

#include "command_files.h"
#include "commands.h"
#include "messages.h"
#include "point_records.h"
#include "text_points.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownLineCharacters = 80;

// Shows the start of a bad line in plain ASCII: bytes outside the printable
// range become '?', and a longer line is cut with "...".
void showLine(std::string_view line, std::array<char, kShownLineCharacters + 4>& shown) {
  std::size_t used = 0;
  for (; used < line.size() && used < kShownLineCharacters; ++used) {
    const auto byte = static_cast<unsigned char>(line[used]);
    shown[used] = byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '?';
  }
  // A line of 80 bytes is shown whole; one of 81 gets its first 80 and the dots. That longest case
  // takes 80 + 3 + 1 = 84 characters, the whole array.
  if (used < line.size()) {
    for (int dot = 0; dot < 3; ++dot) shown[used++] = '.';
  }
  shown[used] = '\0';
}

}  // namespace

int runImport(const CommandLine& line) {
  const char* textPath = line.files[0];
  const char* numPath = line.files[1];
  WholeInput text;
  if (!readInput(textPath, text)) return 1;
  const TextPoints parsed = parseTextPoints(text.bytes());
  if (parsed.status == TextStatus::noMemory) {
    reportError("nedostatek pameti pro body souboru '%s'", shownName(textPath, "standardni vstup"));
    return 1;
  }
  if (parsed.status == TextStatus::badLine) {
    std::array<char, kShownLineCharacters + 4> shown{};
    showLine(parsed.badLine, shown);
    reportError("soubor '%s', radek %lld: ocekavana dve cisla X a Y, nalezeno >%s<",
                shownName(textPath, "standardni vstup"),
                static_cast<long long>(parsed.badLineNumber), shown.data());
    return 1;
  }
  OutputFile output;
  if (!openOutput(numPath, output)) return 1;
  // writePointFile runs first, as an argument, so finishOutput learns whether the points were
  // written.
  if (!finishOutput(numPath, writePointFile(parsed.points, output), output)) return 1;
  reportNote("nacteno %lld bodu ze souboru '%s', zapsano do '%s'",
             static_cast<long long>(parsed.points.count), shownName(textPath, "standardni vstup"),
             shownName(numPath, "standardni vystup"));
  return 0;
}

}  // namespace orvidan::num
