#include "platform/console.h"

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#include <windows.h>
#define SONVERA_ISATTY(fd) _isatty(fd)
#else
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>
#define SONVERA_ISATTY(fd) isatty(fd)
#endif

namespace platform {

namespace {

std::atomic<std::atomic<bool> *> interruptFlag{nullptr};
static_assert(std::atomic<std::atomic<bool> *>::is_always_lock_free, "the handler needs a lock-free pointer");

#ifdef _WIN32
// Runs on a thread of its own; TRUE keeps the default handler from ending the process.
BOOL WINAPI onConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interruptFlag.load()->store(true);
    return TRUE;
}
#else
extern "C" void onInterrupt(int)
{
    interruptFlag.load()->store(true);
}
#endif

// How often a wait for input looks at the cancel flag.
constexpr int PollMilliseconds = 50;

// True when a byte can be read; false once cancelled.
bool waitForInput(const std::atomic<bool> &cancelled)
{
    while (!cancelled.load()) {
#ifdef _WIN32
        const DWORD ready = WaitForSingleObject(GetStdHandle(STD_INPUT_HANDLE), PollMilliseconds);
        if (ready == WAIT_OBJECT_0)
            return true;
        if (ready == WAIT_FAILED)
            return true; // let the read report the end
#else
        pollfd input{0, POLLIN, 0};
        const int ready = ::poll(&input, 1, PollMilliseconds);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // let the read report the end
#endif
    }
    return false;
}

} // namespace

bool stdinIsTerminal()
{
    return SONVERA_ISATTY(0) != 0;
}

bool stdoutIsTerminal()
{
    return SONVERA_ISATTY(1) != 0;
}

void catchInterrupt(std::atomic<bool> &flag)
{
    interruptFlag.store(&flag);
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    std::signal(SIGINT, onInterrupt);
#endif
}

// Byte by byte, so that nothing after the line is taken from the next question.
std::optional<std::string> readLineUnless(const std::atomic<bool> &cancelled)
{
    std::string line;
    for (;;) {
        if (!waitForInput(cancelled))
            return std::nullopt;
        char c = 0;
#ifdef _WIN32
        const int got = _read(0, &c, 1);
#else
        const ssize_t got = ::read(0, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
#endif
        if (got <= 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (c == '\n')
            return line;
        line += c;
    }
}

} // namespace platform
