/*
 * Tests how command lines are launched. LaunchTest swaps the launcher for a recorder, so launch
 * reports what it would run without starting anything. interpretCommandLine turns "explorer", "hh"
 * and other lines into a program and separate arguments. The real launcher is run against small
 * scripts off Windows, failure messages must name their target, and windowsCommandLine must quote
 * arguments so the runtime splits them back unchanged.
 */
#include "platform/launch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorded {
    QString commandLine;
    int showCode;
};

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder captures this to append to calls and returns true, so launch reports
        // success for every line it is given.
        platform::setLauncher([this](const QString &line, int show) {
            calls.push_back({line, show});
            return true;
        });
    }
    // An empty function puts the real launcher back; without this, later tests in the same process
    // would keep recording instead of launching.
    void TearDown() override { platform::setLauncher({}); }
    std::vector<Recorded> calls;
};

TEST_F(LaunchTest, RecorderReceivesTheCommandLineAndShowCode)
{
    EXPECT_TRUE(platform::launch(QStringLiteral("explorer /tmp/out"), platform::ShowMaximized));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].commandLine, QStringLiteral("explorer /tmp/out"));
    // The launcher receives the show mode as a number, 3 for ShowMaximized.
    EXPECT_EQ(calls[0].showCode, 3);
}

TEST(InterpretCommandLine, ExplorerPathIsOneAbsoluteArgument)
{
    QTemporaryDir tmp;
    // The folder name starts with a dash and holds quotes, $, ; and &, yet it must arrive as one
    // argument equal to the absolute path, never split or reinterpreted.
    const QString dir = tmp.filePath(QStringLiteral("-my \"odd\" $dir; & more"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const auto cmd = platform::interpretCommandLine(QStringLiteral("explorer ") + dir);
    EXPECT_FALSE(cmd.program.isEmpty());
    ASSERT_EQ(cmd.arguments.size(), 1);
    EXPECT_EQ(cmd.arguments[0], dir);
}

TEST(InterpretCommandLine, RelativeDashPathCannotBecomeAnOption)
{
    // "-rf" is a relative path, so it must come back absolute, starting with / and ending in /-rf,
    // which keeps the opener from reading it as options.
    const auto cmd = platform::interpretCommandLine(QStringLiteral("explorer -rf"));
    ASSERT_EQ(cmd.arguments.size(), 1);
    EXPECT_TRUE(cmd.arguments[0].startsWith(QLatin1Char('/')));
    EXPECT_TRUE(cmd.arguments[0].endsWith(QStringLiteral("/-rf")));
}

TEST(InterpretCommandLine, AddressStaysAsItIs)
{
    // An address with a blank stays one argument exactly as written, neither split nor turned into
    // a local path.
    const auto cmd = platform::interpretCommandLine(QStringLiteral("explorer https://example.org/a b"));
    ASSERT_EQ(cmd.arguments.size(), 1);
    EXPECT_EQ(cmd.arguments[0], QStringLiteral("https://example.org/a b"));
}

TEST(InterpretCommandLine, OtherCommandsSplitOnBlanksOutsideQuotes)
{
    // The quoted program path loses its quotes and keeps its blank; outside quotes the blank
    // splits -x from the quoted "a b".
    const auto cmd = platform::interpretCommandLine(QStringLiteral("\"/opt/my app/run\" -x \"a b\""));
    EXPECT_EQ(cmd.program, QStringLiteral("/opt/my app/run"));
    EXPECT_EQ(cmd.arguments, (QStringList{QStringLiteral("-x"), QStringLiteral("a b")}));
}

// The compiled manual is opened where it exists; elsewhere the HTML manual of
// the same folder stands in for it.
// A help folder holding the HTML manual; the compiled one is added by a test.
struct HelpFolder {
    // The paths are built from tmp, which is declared before help, chm and html, so members
    // initialised in declaration order create it first.
    explicit HelpFolder(const QString &name)
        : help(tmp.filePath(name)), chm(help + QStringLiteral("/zo3&rev.chm")),
          html(help + QStringLiteral("/index.html"))
    {
    }
    // Makes the help folder and an empty index.html only; the .chm is created later by the tests
    // that need it.
    bool makeHtml() const { return QDir().mkpath(help) && QFile(html).open(QIODevice::WriteOnly); }

    QTemporaryDir tmp;
    const QString help, chm, html;
};

TEST(InterpretCommandLine, HelpOpensTheCompiledManualOrTheHtmlBesideIt)
{
    const HelpFolder folder(QStringLiteral("help"));
    ASSERT_TRUE(folder.makeHtml());
    const QString &chm = folder.chm;
    const QString &html = folder.html;

    auto cmd = platform::interpretCommandLine(QStringLiteral("hh ") + chm);
    ASSERT_EQ(cmd.arguments.size(), 1);
    // With only the HTML present, the .chm path is answered by index.html from the same folder;
    // once the .chm exists, it is opened itself.
    EXPECT_EQ(cmd.arguments[0], html);

    ASSERT_TRUE(QFile(chm).open(QIODevice::WriteOnly));
    cmd = platform::interpretCommandLine(QStringLiteral("hh ") + chm);
    ASSERT_EQ(cmd.arguments.size(), 1);
    EXPECT_EQ(cmd.arguments[0], chm);
}

// A section of the HTML manual is opened through a page of the user's cache
// that forwards to the manual's address with that anchor (an opener may drop
// an anchor, a browser keeps it); the compiled manual takes no section here
// and opens at its top.
TEST(InterpretCommandLine, HelpSectionIsReachedThroughAForwardingPage)
{
    const HelpFolder folder(QStringLiteral("my help"));
    ASSERT_TRUE(folder.makeHtml());
    const QString &chm = folder.chm;
    const QString &html = folder.html;
    QTemporaryDir cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // The old value is kept so it can be put back; pointing the cache at a temporary folder keeps
    // the forwarding page out of the real cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

    auto cmd = platform::interpretCommandLine(QStringLiteral("hh ") + chm + QStringLiteral("::/index.html#mp3settings"));
    ASSERT_EQ(cmd.arguments.size(), 1);
    const QString page = cmd.arguments[0];
    // The "::/index.html#mp3settings" suffix picks a section, and the page is named after the
    // anchor under sonvera/help in the cache.
    EXPECT_EQ(page, cache.filePath(QStringLiteral("sonvera/help/mp3settings.html")));
    QFile forwarding(page);
    ASSERT_TRUE(forwarding.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(forwarding.readAll());
    QUrl url = QUrl::fromLocalFile(html);
    url.setFragment(QStringLiteral("mp3settings"));
    // The folder "my help" has a blank, so the expected refresh target is the fully encoded file
    // URL of index.html, with mp3settings as its fragment.
    const QString address = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(text.contains(QStringLiteral("http-equiv=\"refresh\" content=\"0; url=") + address + "\"")) << text.toStdString();

    // Without a cache folder to write to, the address itself.
    const QString blocker = cache.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    // The cache now points at a regular file, so no folder can be made in it and the file URL with
    // its fragment is passed directly instead.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker));
    cmd = platform::interpretCommandLine(QStringLiteral("hh ") + chm + QStringLiteral("::/index.html#wavsettings"));
    // The variable is restored before the assertions below, because a failing ASSERT returns at
    // once and would leave it changed for later tests.
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
    ASSERT_EQ(cmd.arguments.size(), 1);
    EXPECT_EQ(QUrl(cmd.arguments[0]).toLocalFile(), html);
    EXPECT_EQ(QUrl(cmd.arguments[0]).fragment(), QStringLiteral("wavsettings"));

    ASSERT_TRUE(QFile(chm).open(QIODevice::WriteOnly));
    cmd = platform::interpretCommandLine(QStringLiteral("hh ") + chm + QStringLiteral("::/index.html#mp3settings"));
    // Once the compiled manual exists, the section is dropped and its path alone is the argument.
    EXPECT_EQ(cmd.arguments, QStringList{chm});
}

#ifndef _WIN32
// The real launcher: a program that cannot start, or that fails at once as the
// desktop's opener does when it has nothing for the target, is a failure.
TEST(RealLaunch, ReportsWhetherTheProgramStartedAndDidNotFail)
{
    platform::setLauncher({});
    QTemporaryDir tmp;
    const struct {
        const char *script; // empty: no such program
        bool started;
    } cases[] = {{"", false}, {"#!/bin/sh\nexit 3\n", false}, {"#!/bin/sh\nexit 0\n", true},
                 {"#!/bin/sh\nsleep 4\n", true}};
    for (const auto &c : cases) {
        // The case's index, taken from its address in the array, gives each program its own name
        // containing a blank; case 0 writes no file, so that program does not exist.
        const QString program = tmp.filePath(QStringLiteral("opener %1").arg(int(&c - cases)));
        if (*c.script) {
            QFile file(program);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.script);
            file.close();
            // Owner read and execute let the script run through its #! line.
            file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        // A missing program and a script that exits 3 count as failures; exit 0 and a script still
        // sleeping both count as started.
        EXPECT_EQ(platform::launch(program, platform::ShowNormal), c.started) << c.script;
    }
}
#endif

TEST(LaunchFailureMessage, NamesWhatCouldNotBeOpened)
{
    const struct {
        QString commandLine;
        QString named;
    } cases[] = {
        {QStringLiteral("explorer ") + QDir::tempPath(), QStringLiteral("no program to open the folder ") + QDir::tempPath() + "."},
        {QStringLiteral("explorer /no/such/folder"), QStringLiteral("The folder /no/such/folder does not exist.")},
        {QStringLiteral("explorer https://sonvera.example/"), QStringLiteral("no program to open the page https://sonvera.example/.")},
        {QStringLiteral("hh /x/help/zo3&rev.chm"), QStringLiteral("no program to open the manual /x/help/zo3&rev.chm.")},
    };
    // Only containment is checked: an existing folder lacks an opener, a missing folder does not
    // exist, an address is a page, and hh names the manual.
    for (const auto &c : cases)
        EXPECT_TRUE(platform::launchFailureMessage(c.commandLine).contains(c.named))
            << platform::launchFailureMessage(c.commandLine).toStdString();
}

} // namespace

TEST(WindowsCommandLine, QuotesWhatTheRuntimeWouldSplitOrUnescape)
{
    struct Case {
        QString program;
        QStringList arguments;
        QString line;
    };
    // Expected forms: a program with a blank is quoted; an embedded quote becomes \"; a trailing
    // backslash inside quotes is doubled; two backslashes before a quote become five; an empty
    // argument becomes ""; & is left unquoted.
    const std::vector<Case> cases = {
        {QStringLiteral("C:\\Sonvera\\sonvera.exe"), {}, QStringLiteral("C:\\Sonvera\\sonvera.exe")},
        {QStringLiteral("C:\\Program Files\\Sonvera\\sonvera.exe"), {},
         QStringLiteral("\"C:\\Program Files\\Sonvera\\sonvera.exe\"")},
        {QStringLiteral("p.exe"), {QStringLiteral("a\"b")}, QStringLiteral("p.exe \"a\\\"b\"")},
        {QStringLiteral("p.exe"), {QStringLiteral("C:\\my dir\\")}, QStringLiteral("p.exe \"C:\\my dir\\\\\"")},
        {QStringLiteral("p.exe"), {QStringLiteral("x\\\\\"y")}, QStringLiteral("p.exe \"x\\\\\\\\\\\"y\"")},
        {QStringLiteral("p.exe"), {QString(), QStringLiteral("C:\\a\\b")}, QStringLiteral("p.exe \"\" C:\\a\\b")},
        {QStringLiteral("p.exe"), {QStringLiteral("zo3&rev.chm")}, QStringLiteral("p.exe zo3&rev.chm")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::windowsCommandLine(c.program, c.arguments), c.line) << c.line.toStdString();
}
