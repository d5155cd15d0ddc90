#pragma once
#include <atomic>
#include <optional>
#include <string>

namespace platform {

// Whether the standard streams are attached to a terminal.
bool stdinIsTerminal();
bool stdoutIsTerminal();

// One line from standard input, without its line end. Empty at the end of
// input, and as soon as cancelled is set while it waits.
std::optional<std::string> readLineUnless(const std::atomic<bool> &cancelled);

// From now on Ctrl-C (and Ctrl-Break in a Windows console) sets flag instead
// of ending the process, every time it is pressed.
void catchInterrupt(std::atomic<bool> &flag);

} // namespace platform
