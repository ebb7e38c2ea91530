// A trace of what the program does with links, the search, files and reconnections, with
// times, for a user to send with a report: asked for with --trace FILE or VX_TRACE=FILE,
// and nothing is written without it. One line an event, written at once (a trace of a
// program that ended badly still holds what came before):
//
//   2026-12-31 03:49:19.123 link      TCP 192.0.2.10:5000: open
//
// Never a password and never the bytes that pass: what happened, to what, and why it
// failed. Any thread may trace.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Starts the trace into `path` (created or emptied; "-" is standard error). False when the
// file cannot be written, with the system's code in `error` (0: not a regular file).
bool startTrace(std::u16string_view path, int* error = nullptr);
// Ends the trace (the program's end does too).
void stopTrace();
bool tracing();
// One event of `area` (link, search, file, reconnect, macros), when tracing.
void trace(std::string_view area, std::string_view what);
// The same, with the system's code of a failure and its text.
void traceFailure(std::string_view area, std::string_view what, int systemCode);

}  // namespace platform
