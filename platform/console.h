#pragma once
#include <QString>

#include <atomic>
#include <optional>
#include <string>

namespace platform {

// Whether the standard streams are attached to a terminal.
bool stdinIsTerminal();
bool stdoutIsTerminal();

// The text with its control characters written out (\n, \t, \r, \xHH), so
// that a file name holding one cannot break or forge the lines a script reads.
QString printable(const QString &text);

// One line from standard input, without its line end. Empty at the end of
// input, and as soon as cancelled is set while it waits.
std::optional<std::string> readLineUnless(const std::atomic<bool> &cancelled);

// From now on SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break in a Windows
// console, as SIGINT) store their number in signal instead of ending the
// process, every time one comes.
void catchStopSignals(std::atomic<int> &signal);
// A reader that went away (`| head -1`) makes writes to it fail instead of
// ending the process.
void ignoreBrokenPipe();

} // namespace platform
