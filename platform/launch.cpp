#include "platform/launch.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <QRegularExpression>

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#endif

namespace platform {

namespace {

QMutex launcherLock;
Launcher currentLauncher;

// The help document: the compiled manual where it exists (Windows), else the
// HTML manual beside it.
QString helpDocument(const QString &name)
{
    QString path = QDir::fromNativeSeparators(name);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path) && !QFileInfo::exists(path))
        path = programFolder() + QLatin1Char('/') + path;
    if (QFileInfo::exists(path))
        return path;
    const QString html = QFileInfo(path).dir().filePath(QStringLiteral("index.html"));
    return QFileInfo::exists(html) ? html : path;
}

// Splits "program args..." the way Windows does for a plain command line:
// a leading quoted program name may hold spaces; the rest is one argument
// string split on blanks outside quotes.
QStringList splitCommandLine(const QString &line)
{
    QStringList parts;
    QString current;
    bool quoted = false, any = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any || !current.isEmpty())
                parts << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        parts << current;
    return parts;
}

// An address stays as it is; a path is made absolute, so that a name with a
// leading dash can never be taken for an option of the opener.
QString openTarget(const QString &target)
{
    if (target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:")))
        return target;
    return QFileInfo(target).absoluteFilePath();
}

// On Windows the shell opens folders, addresses and documents (ShellExecuteW).
QString desktopOpener()
{
#if defined(_WIN32)
    return QStringLiteral("explorer");
#elif defined(__APPLE__)
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

// One argument as the C runtime's parser reads it back: quoted when it holds a
// blank or a quote, with the backslashes before a quote doubled.
QString quotedArgument(const QString &argument)
{
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[\\s\"]"))))
        return argument;
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        quoted += QString(c == QLatin1Char('"') ? 2 * backslashes + 1 : backslashes, QLatin1Char('\\'));
        quoted += c;
        backslashes = 0;
    }
    return quoted + QString(2 * backslashes, QLatin1Char('\\')) + QLatin1Char('"');
}

#ifdef _WIN32
void shellOpen(const QString &target, int showCode)
{
    const std::wstring file = QDir::toNativeSeparators(target).toStdWString();
    ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, showCode);
}

void startProcess(const LaunchCommand &cmd, int showCode)
{
    std::wstring line = windowsCommandLine(QDir::toNativeSeparators(cmd.program), cmd.arguments).toStdWString();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(showCode);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}
#endif

void realLaunch(const QString &commandLine, int showCode)
{
    const LaunchCommand cmd = interpretCommandLine(commandLine);
    if (cmd.program.isEmpty())
        return;
#ifdef _WIN32
    if (cmd.program == desktopOpener() && cmd.arguments.size() == 1)
        shellOpen(cmd.arguments.first(), showCode);
    else
        startProcess(cmd, showCode);
#else
    Q_UNUSED(showCode);
    QProcess::startDetached(cmd.program, cmd.arguments);
#endif
}

} // namespace

LaunchCommand interpretCommandLine(const QString &commandLine)
{
    static const QString explorer = QStringLiteral("explorer ");
    static const QString hh = QStringLiteral("hh ");
    // The rest of the line after these two is one path as it stands: it may
    // hold blanks, quotes or a leading dash.
    if (commandLine.startsWith(explorer, Qt::CaseInsensitive))
        return {desktopOpener(), {openTarget(commandLine.mid(explorer.size()))}};
    if (commandLine.startsWith(hh, Qt::CaseInsensitive))
        return {desktopOpener(), {openTarget(helpDocument(commandLine.mid(hh.size())))}};
    if (QFileInfo(commandLine).isExecutable() && QFileInfo(commandLine).isFile())
        return {commandLine, {}};
    QStringList parts = splitCommandLine(commandLine);
    if (parts.isEmpty())
        return {};
    const QString program = parts.takeFirst();
    return {program, parts};
}

QString windowsCommandLine(const QString &program, const QStringList &arguments)
{
    QStringList parts{quotedArgument(program)};
    for (const QString &argument : arguments)
        parts << quotedArgument(argument);
    return parts.join(QLatin1Char(' '));
}

void launch(const QString &commandLine, int showCode)
{
    Launcher launcher;
    {
        QMutexLocker lock(&launcherLock);
        launcher = currentLauncher;
    }
    if (launcher)
        launcher(commandLine, showCode);
    else
        realLaunch(commandLine, showCode);
}

void setLauncher(Launcher launcher)
{
    QMutexLocker lock(&launcherLock);
    currentLauncher = std::move(launcher);
}

} // namespace platform
