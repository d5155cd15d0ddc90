// sonvera-batch as a user runs it, on generated media.
#include "mediacheck.h"
#include "support/temp_config.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

struct Result {
    int exitCode = -1;
    QString out, err;
};

class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = config.dir() + QStringLiteral("/out");
        QDir().mkpath(out);
        settingsFile = config.dir() + QStringLiteral("/batch.ini");
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[WavOption]\nDir=%1\nFade=0\n[Mp3Option]\nDir=%1\nbitrate=128\nFade=0\n").arg(out).toUtf8());
    }

    QStringList arguments(const QString &command, const QStringList &rest) const
    {
        return QStringList{command, QStringLiteral("--settings"), settingsFile} + rest;
    }

    void start(QProcess &process, const QStringList &args) const
    {
        process.start(QStringLiteral(SONVERA_BINARY_DIR "/sonvera-batch"), args);
        process.closeWriteChannel();
    }

    Result run(const QStringList &args) const
    {
        QProcess process;
        start(process, args);
        process.waitForFinished(120000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    QString output(const QString &name) const { return out + QLatin1Char('/') + name; }

    TempConfig config;
    QString out;
    QString settingsFile;
};

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct JobCase {
    const char *command;
    const char *source;
    const char *output;
    const char *codec;
};

std::ostream &operator<<(std::ostream &os, const JobCase &c)
{
    return os << c.command;
}

class BatchJobs : public Batch, public ::testing::WithParamInterface<JobCase> {};

TEST_P(BatchJobs, ConvertsAndExitsZero)
{
    const Result r = run(arguments(QLatin1String(GetParam().command), {testMedia(QLatin1String(GetParam().source))}));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String(GetParam().source) + QStringLiteral(": finish")));
    EXPECT_EQ(probe(output(QLatin1String(GetParam().output)))[QStringLiteral("codec_name")], GetParam().codec);
}

INSTANTIATE_TEST_SUITE_P(Commands, BatchJobs,
                         ::testing::Values(JobCase{"towav", "sine.ogg", "sine.wav", "pcm_s16le"},
                                           JobCase{"tomp3", "stereo44.wav", "stereo44.mp3", "mp3"},
                                           JobCase{"normalize", "cbr.mp3", "cbr_NOM.mp3", "mp3"}),
                         [](const auto &info) { return std::string(info.param.command); });

TEST_F(Batch, UsageErrorsExitTwo)
{
    const QStringList media{testMedia(QStringLiteral("cbr.mp3"))};
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("tomp4")} + media,
                                    QStringList{QStringLiteral("towav")},
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--yes"), QStringLiteral("--no")} + media,
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--bogus")} + media,
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--settings")},
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--loudness")},
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--loudness"), QStringLiteral("-4")} + media,
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--loudness"), QStringLiteral("loud")} + media,
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--true-peak"), QStringLiteral("0.5")} + media}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: sonvera-batch")));
    }
}

// --loudness and --true-peak choose loudness mode for the run only: the
// figures are printed per file and the settings file stays as it was.
TEST_F(Batch, LoudnessOptionsPrintTheFiguresAndLeaveTheSettingsAlone)
{
    {
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[WavOption]\nDir=%1\nFade=0\nNormalize=yes\nFormat=suited\n"
                               "[Mp3Option]\nDir=%1\nbitrate=128\nFade=0\n").arg(out).toUtf8());
    }
    const QByteArray before = contents(settingsFile);
    const Result r = run(arguments(QStringLiteral("towav"),
                                   {QStringLiteral("--loudness"), QStringLiteral("-20"), QStringLiteral("--true-peak"),
                                    QStringLiteral("-2"), testMedia(QStringLiteral("lufs_quiet.mp3"))}));
    EXPECT_EQ(r.exitCode, 0);
    // The source, a -30 dBFS sine through LAME, measures a few tenths lower.
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("lufs_quiet.mp3: -30\\.\\d LUFS, gain \\+10\\.\\d dB\n"))))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("lufs_quiet.mp3: Analysing 100%"))) << r.out.toStdString();
    EXPECT_EQ(contents(settingsFile), before);
    EXPECT_NEAR(measureR128(output(QStringLiteral("lufs_quiet.wav"))).integrated, -20.0, 0.3);

    const Result limited = run(arguments(QStringLiteral("normalize"),
                                         {QStringLiteral("--yes"), QStringLiteral("--true-peak"), QStringLiteral("-9"),
                                          QStringLiteral("--loudness"), QStringLiteral("-5"),
                                          testMedia(QStringLiteral("lufs_quiet.mp3"))}));
    EXPECT_EQ(limited.exitCode, 0);
    EXPECT_TRUE(limited.out.contains(QRegularExpression(QStringLiteral("lufs_quiet.mp3: -30\\.\\d LUFS, gain \\+21\\.\\d dB"))))
        << limited.out.toStdString();
    EXPECT_TRUE(limited.out.contains(QStringLiteral("(peak-limited to -9.0 dBTP)"))) << limited.out.toStdString();
}

TEST_F(Batch, InvalidFileReportedAndSkipped)
{
    const Result r = run(arguments(QStringLiteral("towav"), {testMedia(QStringLiteral("random.mp3")), testMedia(QStringLiteral("cbr.mp3"))}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("random.mp3 is not a valid file!")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("cbr.mp3: finish")));
    EXPECT_FALSE(QFile::exists(output(QStringLiteral("random.wav"))));
}

TEST_F(Batch, NoKeepsAnExistingOutputYesReplacesIt)
{
    const QString existing = output(QStringLiteral("cbr.wav"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    const QStringList files{testMedia(QStringLiteral("cbr.mp3"))};

    const Result no = run(arguments(QStringLiteral("towav"), QStringList{QStringLiteral("--no")} + files));
    EXPECT_EQ(no.exitCode, 1);
    EXPECT_TRUE(no.err.contains(QStringLiteral("is already exist.Overwrite? no")));
    EXPECT_EQ(contents(existing), "keep me");

    // Without a terminal and without a flag the answer is No too.
    EXPECT_EQ(run(arguments(QStringLiteral("towav"), files)).exitCode, 1);
    EXPECT_EQ(contents(existing), "keep me");

    const Result yes = run(arguments(QStringLiteral("towav"), QStringList{QStringLiteral("--yes")} + files));
    EXPECT_EQ(yes.exitCode, 0);
    EXPECT_EQ(probe(existing)[QStringLiteral("codec_name")], "pcm_s16le");
}

// A settings file the user named must exist; a missing input is named as such.
TEST_F(Batch, MissingSettingsFileExitsTwoAndMissingInputsAreNamed)
{
    const QStringList media{testMedia(QStringLiteral("cbr.mp3"))};
    const Result noSettings = run(QStringList{QStringLiteral("towav"), QStringLiteral("--settings"),
                                              config.dir() + QStringLiteral("/missing.ini")} + media);
    EXPECT_EQ(noSettings.exitCode, 2);
    EXPECT_TRUE(noSettings.err.contains(QStringLiteral("cannot read the settings file")));
    EXPECT_FALSE(noSettings.out.contains(QStringLiteral("finish")));

    const Result gone = run(arguments(QStringLiteral("towav"), QStringList{config.dir() + QStringLiteral("/gone.mp3")} + media));
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.contains(QStringLiteral("gone.mp3 does not exist")));
    EXPECT_FALSE(gone.err.contains(QStringLiteral("not a valid file")));
    EXPECT_TRUE(gone.out.contains(QStringLiteral("cbr.mp3: finish")));
}

QJsonObject readReport(const QString &path)
{
    return QJsonDocument::fromJson(contents(path)).object();
}

// The document's shape: the keys of the whole and of every file, and counts
// that agree with the files' states.
void expectReportShape(const QJsonObject &report)
{
    const QStringList top{"failed", "files", "finished", "job", "skipped", "stopped"};
    EXPECT_EQ(report.keys(), top);
    QMap<QString, int> counted;
    for (const QJsonValue &file : report[QStringLiteral("files")].toArray()) {
        EXPECT_EQ(file.toObject().keys(), (QStringList{"output", "reason", "seconds", "source", "state"}));
        ++counted[file[QStringLiteral("state")].toString()];
    }
    for (const char *state : {"finished", "failed", "stopped", "skipped"})
        EXPECT_EQ(report[QLatin1String(state)].toInt(), counted.value(QLatin1String(state))) << state;
}

// Every file named appears in the order named: converted, kept because its
// output exists, refused by the reader, missing.
TEST_F(Batch, ReportNamesEveryFileWithHowItEnded)
{
    QFile existing(output(QStringLiteral("sine.wav")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const QString report = config.dir() + QStringLiteral("/report.json");
    const QString cbr = testMedia(QStringLiteral("cbr.mp3")), ogg = testMedia(QStringLiteral("sine.ogg"));
    const QString random = testMedia(QStringLiteral("random.mp3")), gone = config.dir() + QStringLiteral("/gone.mp3");
    const Result r = run(arguments(QStringLiteral("towav"), {QStringLiteral("--no"), QStringLiteral("--report"), report,
                                                              ogg, random, cbr, gone}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("1 finished, 0 failed, 0 stopped\n"))) << r.out.toStdString();

    const QJsonObject doc = readReport(report);
    expectReportShape(doc);
    EXPECT_EQ(doc[QStringLiteral("job")].toString(), QStringLiteral("towav"));
    const QJsonArray files = doc[QStringLiteral("files")].toArray();
    ASSERT_EQ(files.size(), 4);
    const struct {
        QString source, output, state, reason;
    } expected[] = {
        {ogg, output(QStringLiteral("sine.wav")), "skipped", output(QStringLiteral("sine.wav")) + " is already exist.Overwrite? No"},
        {random, QString(), "skipped", "random.mp3 is not a valid file!"},
        {cbr, output(QStringLiteral("cbr.wav")), "finished", QString()},
        {gone, QString(), "skipped", gone + " does not exist"},
    };
    for (int i = 0; i < 4; ++i) {
        const QJsonObject file = files[i].toObject();
        EXPECT_EQ(file[QStringLiteral("source")].toString(), expected[i].source) << i;
        EXPECT_EQ(file[QStringLiteral("output")].toString(), expected[i].output) << i;
        EXPECT_EQ(file[QStringLiteral("state")].toString(), expected[i].state) << i;
        EXPECT_EQ(file[QStringLiteral("reason")].toString(), expected[i].reason) << i;
        EXPECT_EQ(file[QStringLiteral("reason")].isNull(), expected[i].reason.isEmpty()) << i;
    }
    EXPECT_GT(files[2][QStringLiteral("seconds")].toDouble(), 0.0);
    EXPECT_EQ(files[1][QStringLiteral("seconds")].toDouble(), 0.0);
}

TEST_F(Batch, ReportGivesAFailedFileItsMessage)
{
    QFile f(settingsFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[WavOption]\nDir=%1/no/such/folder\n").arg(out).toUtf8());
    f.close();
    const QString report = config.dir() + QStringLiteral("/report.json");
    const Result r = run(arguments(QStringLiteral("towav"), {QStringLiteral("--report"), report, testMedia(QStringLiteral("cbr.mp3"))}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("0 finished, 1 failed, 0 stopped\n"))) << r.out.toStdString();
    const QJsonObject doc = readReport(report);
    expectReportShape(doc);
    const QJsonObject file = doc[QStringLiteral("files")].toArray()[0].toObject();
    EXPECT_EQ(file[QStringLiteral("state")].toString(), QStringLiteral("failed"));
    const QString reason = file[QStringLiteral("reason")].toString();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("ERROR!: ") + reason)) << r.err.toStdString();
}

// A report without a folder to go to is refused before anything is converted.
TEST_F(Batch, ReportFolderMustExist)
{
    const Result r = run(arguments(QStringLiteral("towav"), {QStringLiteral("--report"), config.dir() + QStringLiteral("/no/r.json"),
                                                              testMedia(QStringLiteral("cbr.mp3"))}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.out.contains(QStringLiteral("finish")));
    EXPECT_FALSE(QFile::exists(output(QStringLiteral("cbr.wav"))));
}

#ifndef _WIN32
// Ctrl-C while the tool waits on the terminal for an answer ends the wait at
// once, like Stop, and keeps the existing output.
TEST_F(Batch, InterruptAtAQuestionEndsTheWait)
{
    const QString existing = output(QStringLiteral("cbr.wav"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    std::vector<QByteArray> args{QByteArrayLiteral(SONVERA_BINARY_DIR "/sonvera-batch")};
    for (const QString &a : arguments(QStringLiteral("towav"), {testMedia(QStringLiteral("cbr.mp3"))}))
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    QByteArray seen;
    pollfd readable{terminal, POLLIN, 0};
    while (!seen.contains("[y/N]") && ::poll(&readable, 1, 60000) > 0) {
        char buffer[512];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen.append(buffer, int(got));
    }
    ASSERT_TRUE(seen.contains("[y/N]")) << seen.toStdString();
    ::kill(pid, SIGINT);

    int status = -1;
    for (int waited = 0; waited < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++waited)
        ::usleep(50000);
    const bool ended = WIFEXITED(status);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(terminal);
    ASSERT_TRUE(ended) << "still waiting for Enter after Ctrl-C";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(contents(existing), "keep me");
}

TEST_F(Batch, InterruptStopsWithAValidShorterFile)
{
    const QString source = config.dir() + QStringLiteral("/long.wav");
    ASSERT_TRUE(makeSine(source, 120));
    const QString report = config.dir() + QStringLiteral("/report.json");
    QProcess process;
    start(process, arguments(QStringLiteral("tomp3"), {QStringLiteral("--report"), report, source}));
    QByteArray seen;
    while (!seen.contains("long.wav: 10%") && process.waitForReadyRead(60000))
        seen += process.readAllStandardOutput();
    ASSERT_TRUE(seen.contains("long.wav: 10%"));
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    seen += process.readAllStandardOutput();

    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(seen.contains("long.wav: stopped"));
    const QString mp3 = output(QStringLiteral("long.mp3"));
    EXPECT_EQ(probe(mp3)[QStringLiteral("codec_name")], "mp3");
    EXPECT_GT(probedSeconds(mp3), 5.0);
    EXPECT_LT(probedSeconds(mp3), 110.0);
    EXPECT_TRUE(seen.contains("0 finished, 0 failed, 1 stopped\n"));
    const QJsonObject doc = readReport(report);
    expectReportShape(doc);
    const QJsonObject file = doc[QStringLiteral("files")].toArray()[0].toObject();
    EXPECT_EQ(file[QStringLiteral("state")].toString(), QStringLiteral("stopped"));
    EXPECT_EQ(file[QStringLiteral("output")].toString(), mp3);
    EXPECT_GT(file[QStringLiteral("seconds")].toDouble(), 0.0);
}
#endif

} // namespace
