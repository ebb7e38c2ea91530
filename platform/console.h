// Standard input and output as bytes, for the headless links.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Waits up to `ms` for standard input to have bytes or to end: true when a read will not
// wait.
bool standardInputReady(int ms);
// Reads what standard input has: the count, 0 at its end, -1 on failure.
long readStandardInput(void* buffer, std::size_t size);
// Writes every byte to standard output, unchanged (no line-ending translation). False
// when standard output took them not all (a full disk, a pipe whose reader has gone).
bool writeStandardOutput(const void* data, std::size_t size);
void sleepMs(int ms);
// From then on an interrupt or a request to end (Ctrl+C, SIGTERM, the console closing)
// only sets what stopAsked() returns, so that a program that serves others ends in order.
void catchStopRequests();
bool stopAsked();

// Writes a text (UTF-8) to standard output or standard error, each followed by a line
// break: on a Windows console as its characters, so that Japanese shows; elsewhere as the
// UTF-8 bytes.
void printLine(std::string_view utf8, bool toStandardError = false);

}  // namespace platform
