#include "platform/launch.h"

#include "platform/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#else
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <optional>
#include <thread>
#include <utility>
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

// A page that sends the browser on to address: openers hand a local file to
// the browser without its "#section" (xdg-open under plain window managers
// does), but the browser follows the page's own link with it. Kept in the
// user's cache folder, one per section; empty when it cannot be written.
QString forwardingPage(const QString &section, const QString &address)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/sonvera/help");
    QString name = section;
    const QString path = folder + QLatin1Char('/') + name.replace(unsafe, QStringLiteral("_")) + QStringLiteral(".html");
    const QString escaped = address.toHtmlEscaped();
    const QByteArray page = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"refresh\" content=\"0; url=%1\"><title>Sonvera manual</title></head>\n"
        "<body><p><a href=\"%1\">%1</a></p></body></html>\n").arg(escaped).toUtf8();
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit())
        return QString();
    return path;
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
    const QString address = url.toString(QUrl::FullyEncoded);
    const QString page = forwardingPage(url.fragment(), address);
    return page.isEmpty() ? address : page;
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
// ShellExecuteW reports success with a value above 32.
bool shellOpen(const QString &target, int showCode)
{
    const std::wstring file = (isAddress(target) ? target : QDir::toNativeSeparators(target)).toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, showCode));
    return result > 32;
}

bool startProcess(const LaunchCommand &cmd, int showCode)
{
    std::wstring line = windowsCommandLine(QDir::toNativeSeparators(cmd.program), cmd.arguments).toStdWString();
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

// Folders, addresses and the manual go to the shell with wide, native paths;
// any other program (the restart) is started with its path quoted.
bool realLaunch(const QString &commandLine, int showCode)
{
    const LaunchCommand cmd = interpretCommandLine(commandLine);
    if (cmd.program.isEmpty())
        return false;
    if (cmd.program == desktopOpener() && cmd.arguments.size() == 1)
        return shellOpen(cmd.arguments.first(), showCode);
    return startProcess(cmd, showCode);
}
#else
// The desktop's opener fails within a moment when it has no program for the
// target; one still running by then has found one (some openers wait for
// the program they started).
constexpr int OpenerVerdictMs = 2000;
constexpr int VerdictPollMs = 20;

// The started program, or none when nothing could be started.
std::optional<pid_t> spawnCommand(const QString &commandLine)
{
    const LaunchCommand cmd = interpretCommandLine(commandLine);
    if (cmd.program.isEmpty())
        return std::nullopt;
    std::vector<QByteArray> words{QFile::encodeName(cmd.program)};
    for (const QString &argument : cmd.arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    return pid;
}

// The program's verdict if it has ended: true when it ended well, or when
// someone else reaped it and there is nothing to go on.
std::optional<bool> endedVerdict(pid_t pid)
{
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid)
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0 && errno != EINTR)
        return true;
    return std::nullopt;
}

// Still running: collected when it ends, so it leaves no zombie.
void reapWhenEnded(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool realLaunch(const QString &commandLine, int)
{
    const std::optional<pid_t> pid = spawnCommand(commandLine);
    if (!pid)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(OpenerVerdictMs)) {
        if (const std::optional<bool> verdict = endedVerdict(*pid))
            return *verdict;
        QThread::msleep(10);
    }
    reapWhenEnded(*pid);
    return true;
}

// Waits for an opener's verdict on its owner's thread without blocking it: a
// look every few milliseconds, the verdict told once.
class OpenerWatch : public QObject {
public:
    OpenerWatch(pid_t pid, QObject *owner, std::function<void(bool)> verdict)
        : QObject(owner), pid_(pid), verdict_(std::move(verdict))
    {
        waited_.start();
        timer_.callOnTimeout(this, &OpenerWatch::look);
        timer_.start(VerdictPollMs);
    }
    // The owner went first: the opener is still collected.
    ~OpenerWatch() override
    {
        if (pid_ > 0)
            reapWhenEnded(pid_);
    }

private:
    void look()
    {
        std::optional<bool> verdict = endedVerdict(pid_);
        if (verdict) {
            pid_ = 0;
        } else if (waited_.hasExpired(OpenerVerdictMs)) {
            reapWhenEnded(std::exchange(pid_, 0));
            verdict = true;
        } else {
            return;
        }
        timer_.stop();
        verdict_(*verdict);
        deleteLater();
    }

    pid_t pid_;
    std::function<void(bool)> verdict_;
    QElapsedTimer waited_;
    QTimer timer_;
};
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

QString windowsCommandLine(const QString &program, const QStringList &arguments)
{
    QStringList parts{quotedArgument(program)};
    for (const QString &argument : arguments)
        parts << quotedArgument(argument);
    return parts.join(QLatin1Char(' '));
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

void launchInBackground(const QString &commandLine, int showCode, QObject *owner, std::function<void(bool)> verdict)
{
    // The verdict must reach the owner's thread, which must not wait for it.
    Q_ASSERT_X(owner && owner->thread() == QThread::currentThread(), "launchInBackground",
               "called off its owner's thread");
    const auto tellLater = [owner = QPointer<QObject>(owner), verdict](bool started) {
        QMetaObject::invokeMethod(owner, [verdict, started] { verdict(started); }, Qt::QueuedConnection);
    };
    Launcher launcher;
    {
        QMutexLocker lock(&launcherLock);
        launcher = currentLauncher;
    }
    if (launcher) {
        tellLater(launcher(commandLine, showCode));
        return;
    }
#ifdef _WIN32
    // The shell and CreateProcess answer at once.
    tellLater(realLaunch(commandLine, showCode));
#else
    if (const std::optional<pid_t> pid = spawnCommand(commandLine))
        new OpenerWatch(*pid, owner, std::move(verdict));
    else
        tellLater(false);
#endif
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
    else if (!QFileInfo::exists(target))
        return QStringLiteral("The folder ") + target + QStringLiteral(" does not exist.");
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
