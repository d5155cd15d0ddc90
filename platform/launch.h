#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace platform {

// Show codes of the command lines the program starts.
constexpr int ShowMaximized = 3;
constexpr int ShowNormal = 5;

// Starts a command line. Never runs a shell: "explorer X" opens X (a folder
// or an address) with the desktop, "hh FILE" opens the help document and
// "hh FILE::/PAGE#SECTION" that section of it, anything else starts that
// program. False when nothing could be started, or the desktop's opener said
// at once that it has no program for the target.
// Waits up to two seconds for the opener's verdict: not for a window thread.
[[nodiscard]] bool launch(const QString &commandLine, int showCode);

// Starts a command line as launch() does, without waiting: the verdict (what
// launch() would return) comes later on owner's thread, through its event
// loop, unless owner is gone by then. Called on owner's thread.
void launchInBackground(const QString &commandLine, int showCode, QObject *owner, std::function<void(bool)> verdict);

// What the user is told when launch() failed: what could not be opened.
QString launchFailureMessage(const QString &commandLine);

// What launch() would start: a program and its arguments.
struct LaunchCommand {
    QString program;
    QStringList arguments;
};
LaunchCommand interpretCommandLine(const QString &commandLine);

// The command line CreateProcessW gets for a program and its arguments: each
// quoted where needed, so that the C runtime reads the same list back.
QString windowsCommandLine(const QString &program, const QStringList &arguments);

// Tests put a recorder here; an empty function restores the real launcher.
// It returns what launch() returns.
using Launcher = std::function<bool(const QString &commandLine, int showCode)>;
void setLauncher(Launcher launcher);

} // namespace platform
