#include "platform/launch.h"

#include "platform/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QUrl>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
extern char **environ;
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

bool isAddress(const QString &target)
{
    return target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"));
}

// An address stays as it is; a path is made absolute, so that a name with a
// leading dash can never be taken for an option of the opener.
QString openTarget(const QString &target)
{
    if (isAddress(target))
        return target;
    return QFileInfo(target).absoluteFilePath();
}

// "FILE" or "FILE::/PAGE#SECTION" (the help viewer's way of naming a topic):
// the document, at that section when it is the HTML manual.
QString helpTarget(const QString &argument)
{
    const qsizetype topic = argument.indexOf(QStringLiteral("::"));
    const QString document = openTarget(helpDocument(argument.left(topic)));
    const qsizetype hash = topic < 0 ? -1 : argument.indexOf(QLatin1Char('#'), topic);
    if (hash < 0 || !document.endsWith(QStringLiteral(".html")))
        return document;
    QUrl url = QUrl::fromLocalFile(document);
    url.setFragment(argument.mid(hash + 1));
    return url.toString(QUrl::FullyEncoded);
}

QString desktopOpener()
{
#ifdef __APPLE__
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

#ifdef _WIN32
bool realLaunch(const QString &commandLine, int showCode)
{
    std::wstring line = commandLine.toStdWString();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(showCode);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}
#else
// The desktop's opener fails within a moment when it has no program for the
// target; one still running by then has found one (some openers wait for
// the program they started).
constexpr int OpenerVerdictMs = 2000;

bool realLaunch(const QString &commandLine, int)
{
    const LaunchCommand cmd = interpretCommandLine(commandLine);
    if (cmd.program.isEmpty())
        return false;
    std::vector<QByteArray> words{QFile::encodeName(cmd.program)};
    for (const QString &argument : cmd.arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(OpenerVerdictMs)) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return true; // reaped by someone else: nothing to go on
        QThread::msleep(10);
    }
    // Still running: collected when it ends, so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
#endif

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
        return {desktopOpener(), {helpTarget(commandLine.mid(hh.size()))}};
    if (QFileInfo(commandLine).isExecutable() && QFileInfo(commandLine).isFile())
        return {commandLine, {}};
    QStringList parts = splitCommandLine(commandLine);
    if (parts.isEmpty())
        return {};
    const QString program = parts.takeFirst();
    return {program, parts};
}

bool launch(const QString &commandLine, int showCode)
{
    Launcher launcher;
    {
        QMutexLocker lock(&launcherLock);
        launcher = currentLauncher;
    }
    return launcher ? launcher(commandLine, showCode) : realLaunch(commandLine, showCode);
}

QString launchFailureMessage(const QString &commandLine)
{
    const LaunchCommand cmd = interpretCommandLine(commandLine);
    const QString target = cmd.arguments.value(0);
    QString what;
    if (commandLine.startsWith(QStringLiteral("hh "), Qt::CaseInsensitive))
        what = QStringLiteral("the manual ") + target;
    else if (!commandLine.startsWith(QStringLiteral("explorer "), Qt::CaseInsensitive))
        return QStringLiteral("Sonvera could not start ") + commandLine + QLatin1Char('.');
    else if (isAddress(target))
        what = QStringLiteral("the page ") + target;
    else
        what = QStringLiteral("the folder ") + target;
    return QStringLiteral("This desktop has no program to open ") + what +
           QStringLiteral(". Open it yourself, or install a file manager and a web browser.");
}

void setLauncher(Launcher launcher)
{
    QMutexLocker lock(&launcherLock);
    currentLauncher = std::move(launcher);
}

} // namespace platform
