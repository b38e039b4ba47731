// The messages of orvidan-num on standard error: errors, warnings and notes,
// each one line after the program's name, in plain-ASCII Czech.
#pragma once

namespace orvidan::num {

// Prints "orvidan-num: Chyba: " and the formatted text as one line.
__attribute__((format(printf, 1, 2))) void reportError(const char* format, ...);

// Prints "orvidan-num: Varovani: " and the formatted text as one line.
__attribute__((format(printf, 1, 2))) void reportWarning(const char* format, ...);

// Prints "orvidan-num: " and the formatted text as one line.
__attribute__((format(printf, 1, 2))) void reportNote(const char* format, ...);

// The Czech words for a system error number, for use after a message; an
// unknown number gives a general phrase.
const char* describeSystemError(int errorNumber);

// How a file name is shown in messages: "-" is shown as `standardName`
// ("standardni vstup" or "standardni vystup"), any other name as it is.
const char* shownName(const char* path, const char* standardName);

// Makes every message call `hook` first (nullptr: nothing), which clears a
// progress line (progress.h) so that the message starts on a line of its own.
void setBeforeMessage(void (*hook)());

}  // namespace orvidan::num
