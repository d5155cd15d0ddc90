#include "platform/console.h"

#include <csignal>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#include <windows.h>
#define SONVERA_ISATTY(fd) _isatty(fd)
#else
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#define SONVERA_ISATTY(fd) isatty(fd)
#endif

namespace platform {

namespace {

std::atomic<std::atomic<int> *> stopSignal{nullptr};
static_assert(std::atomic<std::atomic<int> *>::is_always_lock_free, "the handler needs a lock-free pointer");
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free number");

#ifdef _WIN32
// Runs on a thread of its own; TRUE keeps the default handler from ending the process.
BOOL WINAPI onConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    stopSignal.load()->store(SIGINT);
    return TRUE;
}
#else
extern "C" void onStopSignal(int signal)
{
    stopSignal.load()->store(signal);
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

QString printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7f) {
            out += c;
            continue;
        }
        switch (u) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

bool stdinIsTerminal()
{
    return SONVERA_ISATTY(0) != 0;
}

bool stdoutIsTerminal()
{
    return SONVERA_ISATTY(1) != 0;
}

void catchStopSignals(std::atomic<int> &signal)
{
    stopSignal.store(&signal);
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    for (const int each : {SIGINT, SIGTERM, SIGHUP})
        std::signal(each, onStopSignal);
#endif
}

void ignoreBrokenPipe()
{
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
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
