// The messages of orvidan-num on standard error: errors, warnings and notes,
// each one line after the program's name, in plain-ASCII Czech.
//
// A message line goes to standard error unless a thread has set a sink of its
// own (setMessageSink), as the Python module does to turn the lines into its
// exceptions and warnings, or the copy of this file in the GIS library has
// been routed (routeMessages) to the program's, so that the library's lines
// go where the program's go.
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

// Receives the lines that the calling thread reports, without the program's
// name and without the newline ("Chyba: ...", "Varovani: ...", or a note's
// text), in place of standard error; `context` is passed along. A null sink
// gives the thread's lines back to standard error. The sink and its context
// belong to the caller, who resets the sink before they go away.
using MessageSink = void (*)(void* context, const char* line);
void setMessageSink(MessageSink sink, void* context);

// Delivers one line, as above, where this copy's lines go: the calling
// thread's sink, or standard error after the hook of setBeforeMessage.
void deliverMessageLine(const char* line);

// Sends every line of this copy of the messages to `route` (the program's
// deliverMessageLine, handed to the GIS library when it is loaded) instead;
// null: to this copy's own destinations.
using MessageRoute = void (*)(const char* line);
void routeMessages(MessageRoute route);

}  // namespace orvidan::num
