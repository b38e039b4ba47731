/*
 * Turns the result of a finished trace into Czech messages. The two summary functions share one
 * path: describeSettings builds the settings text, the counts come from the TraceSummary, and
 * warnUntraced and warnUnits run last. Those two helpers decide for themselves whether to speak,
 * from fields the tracing code has already filled in, so the TracedTable must be complete before
 * it comes here. The warning given ahead of a trace needs just the position and count of the
 * non-finite points. Nothing is kept between calls.
 */
#include "trace_report.h"

#include "count_words.h"
#include "messages.h"
#include "number_text.h"

namespace orvidan::num {
namespace {

double percentOf(std::int64_t part, std::int64_t whole) {
  // An empty field gives 0 instead of dividing by zero; 5 of 40 gives 12.5.
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// "rd 0.5, cyd 0.2 (vychozi, jako u orvidan)", and the whole field when asked.
void describeSettings(const TraceRequest& request, char (&text)[160]) {
  // Zeroed and one byte longer than the capacity, so a text that fills the whole capacity still
  // ends in a zero.
  char rd[kNumberTextCapacity + 1] = {};
  char cyd[kNumberTextCapacity + 1] = {};
  formatNumber(request.rd, rd);
  formatNumber(request.cyd, cyd);
  std::snprintf(text, sizeof text, "rd %s, cyd %s%s%s", rd, cyd,
                request.hasCoefficient ? "" : " (vychozi, jako u orvidan)",
                request.wholeField ? ", cele pole (--whole-field)" : "");
}

// The warning about untraced points: a NaN or infinite coordinate that
// stopped the sweep, or more than a tenth of the points left.
void warnUntraced(const TracedTable& traced, const TraceRequest& request) {
  const orvidan::TraceSummary& summary = traced.summary;
  const double percent = percentOf(summary.untraced, summary.points);
  // A known stopping point explains the untraced points best, so it is tested first and the return
  // below keeps the general warning from following it.
  if (traced.stoppedAt >= 0) {
    const auto count = static_cast<long long>(traced.nonFinitePoints);
    // stoppedAt counts from 0 and the message from 1, so index 0 is shown as point 1.
    reportWarning("pruchod skoncil predcasne u bodu c. %lld se souradnici NaN nebo nekonecnou "
                  "(bodu s takovou souradnici: %lld); netrasovano zustalo %.1f %% bodu; "
                  "odstrante %s, nebo trasujte volbou --whole-field",
                  static_cast<long long>(traced.stoppedAt) + 1, count, percent,
                  count == 1 ? "ho" : "je");
    return;
  }
  // Compared in integers, so exactly a tenth stays silent: with 100 points, 10 untraced give 100
  // <= 100 and return, while 11 give 110 and warn. An empty field returns here too.
  if (summary.untraced * 10 <= summary.points) return;
  // The usual advice is to use --whole-field, which is pointless when it was already given, so
  // this case has its own text.
  if (request.wholeField) {
    reportWarning("netrasovano zustalo %.1f %% bodu: maji souradnici NaN nebo nekonecnou, "
                  "a tak je nelze trasovat",
                  percent);
    return;
  }
  const char* why = summary.end == orvidan::SweepEnd::ungatherable
                        ? "pruchod skoncil u bodu se souradnici NaN nebo nekonecnou"
                        : "pruchod konci, jakmile dosahne nejvetsiho X";
  reportWarning("netrasovano zustalo %.1f %% bodu: %s; vypise je volba --untraced SOUBOR "
                "prikazu trace, vsechny je protrasuje volba --whole-field",
                percent, why);
}

// The warning that rd may be in other units than the field's coordinates.
void warnUnits(const TracedTable& traced, const TraceRequest& request) {
  // Set by markUnits in trace_table.cc, which leaves it false for a whole-field trace.
  if (!traced.unitsSuspect) return;
  const orvidan::TraceSummary& summary = traced.summary;
  char rd[kNumberTextCapacity + 1] = {};
  formatNumber(request.rd, rd);
  char what[160];
  // This branch also takes a trace with no centroids at all, which the mean in the other branch
  // could not describe.
  if (summary.records < kFewCentroids && summary.points > kManyPoints) {
    const auto records = static_cast<long long>(summary.records);
    std::snprintf(what, sizeof what, "z %lld bodu %s jen %lld %s",
                  static_cast<long long>(summary.points),
                  countForm(records, {"vznikl", "vznikly", "vzniklo"}), records,
                  countForm(records, {"centroid", "centroidy", "centroidu"}));
  } else {
    // Division by zero cannot happen here: markUnits suspects a trace for few centroids, handled
    // above, or for thin ones, and thin requires at least one record.
    std::snprintf(what, sizeof what, "centroid shrnuje v prumeru jen %.2f bodu",
                  static_cast<double>(summary.points - summary.untraced) /
                      static_cast<double>(summary.records));
  }
  // Stays empty, so the clause drops out of the warning, when the spacing is negative, as
  // medianSpacing returns it for fewer than two points or when memory fails. A spacing of 0 is a
  // real result, from duplicate points, and is shown.
  char spacing[200] = "";
  if (traced.spacing >= 0) {
    std::snprintf(spacing, sizeof spacing, "; median vzdalenosti k nejblizsimu sousedovi %s je %.3g",
                  traced.spacingOfCentroids ? "mezi centroidy" : "v poli", traced.spacing);
  }
  reportWarning("%s: rd %s je mozna v jinych jednotkach nez souradnice pole%s%s", what, rd,
                spacing,
                traced.geographic ? "; souradnicovy system je zemepisny, rd je tedy ve stupnich"
                                  : "");
}

}  // namespace

void reportTraceSummary(const TracedTable& traced, const TraceRequest& request) {
  const orvidan::TraceSummary& summary = traced.summary;
  // Must be exactly 160 characters, because describeSettings takes a reference to an array of that
  // size.
  char described[160] = {};
  describeSettings(request, described);
  reportNote("trasovani: %s", described);
  reportNote("nacteno bodu: %lld", static_cast<long long>(summary.points));
  reportNote("zapsano centroidu: %lld", static_cast<long long>(summary.records));
  reportNote("netrasovanych bodu: %lld (%.1f %%)", static_cast<long long>(summary.untraced),
             percentOf(summary.untraced, summary.points));
  reportNote("ostruvku: %lld, retezcu: %lld", static_cast<long long>(summary.islets),
             static_cast<long long>(summary.chains));
  warnUntraced(traced, request);
  warnUnits(traced, request);
}

void printTraceFigures(const TracedTable& traced, const TraceRequest& request) {
  const orvidan::TraceSummary& summary = traced.summary;
  char described[160] = {};
  describeSettings(request, described);
  std::printf("Trasovani: %s\n", described);
  std::printf("Centroidu: %lld\n", static_cast<long long>(summary.records));
  std::printf("Netrasovanych bodu: %lld (%.1f %%)\n", static_cast<long long>(summary.untraced),
              percentOf(summary.untraced, summary.points));
  std::printf("Ostruvku: %lld\n", static_cast<long long>(summary.islets));
  std::printf("Retezcu: %lld\n", static_cast<long long>(summary.chains));
  // The mean counts absorbed points alone: 1000 points with 40 untraced and 120 centroids give 960
  // / 120 = 8.00. Without centroids a dash keeps the line in place.
  const std::int64_t absorbed = summary.points - summary.untraced;
  if (summary.records > 0) {
    std::printf("Prumerne bodu na centroid: %.2f\n",
                static_cast<double>(absorbed) / static_cast<double>(summary.records));
  } else {
    std::printf("Prumerne bodu na centroid: -\n");
  }
  warnUntraced(traced, request);
  warnUnits(traced, request);
}

void warnNonFinite(std::int64_t first, std::int64_t count) {
  // A negative index means that no such point was found, as findNonFinite leaves it, so callers
  // may pass its result on unchecked.
  if (first < 0) return;
  const auto all = static_cast<long long>(count);
  reportWarning("bod c. %lld ma souradnici NaN nebo nekonecnou (bodu s takovou souradnici: "
                "%lld); pruchod orvidan i trace na nem skonci predcasne; odstrante %s, nebo "
                "trasujte volbou --whole-field",
                static_cast<long long>(first) + 1, all, all == 1 ? "ho" : "je");
}

}  // namespace orvidan::num
