#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Show codes of the command lines the program starts.
constexpr int ShowMaximized = 3;
constexpr int ShowNormal = 5;

// Starts a command line. Never runs a shell: "explorer X" opens X (a folder
// or an address) with the desktop, "hh FILE" opens the help document and
// "hh FILE::/PAGE#SECTION" that section of it, anything else starts that
// program. False when nothing could be started, or the desktop's opener said
// at once that it has no program for the target.
[[nodiscard]] bool launch(const QString &commandLine, int showCode);

// What the user is told when launch() failed: what could not be opened.
QString launchFailureMessage(const QString &commandLine);

// What launch() would start: a program and its arguments.
struct LaunchCommand {
    QString program;
    QStringList arguments;
};
LaunchCommand interpretCommandLine(const QString &commandLine);

// Tests put a recorder here; an empty function restores the real launcher.
// It returns what launch() returns.
using Launcher = std::function<bool(const QString &commandLine, int showCode)>;
void setLauncher(Launcher launcher);

} // namespace platform
