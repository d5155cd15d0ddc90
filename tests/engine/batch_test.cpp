// sonvera-batch as a user runs it, on generated media.
#include "support/batch_runner.h"
#include "support/files.h"
#include "support/media.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Each test gets a runner with its own folder, an "out" folder inside it, and a settings file
// written with that folder, under which the tests then expect their outputs.
class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = batch.dir() + QStringLiteral("/out");
        // An ASSERT in SetUp ends the test before it runs, so no test works against a missing
        // folder.
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(batch.writeSettings(out));
    }

    QString output(const QString &name) const { return out + QLatin1Char('/') + name; }

    BatchRunner batch;
    QString out;
};

QJsonObject readReport(const QString &path)
{
    // Text that does not parse gives a null document whose object is empty, so later lookups fail
    // their checks instead of crashing.
    return QJsonDocument::fromJson(readFile(path)).object();
}

struct JobCase {
    const char *command;
    const char *source;
    const char *output;
    const char *codec;
};

// Lets gtest print a parameter as its command.
std::ostream &operator<<(std::ostream &os, const JobCase &c)
{
    return os << c.command;
}

class BatchJobs : public Batch, public ::testing::WithParamInterface<JobCase> {};

TEST_P(BatchJobs, ConvertsAndExitsZero)
{
    const BatchResult r = batch.run(QLatin1String(GetParam().command), {testMedia(QLatin1String(GetParam().source))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each converted source gets a line "<source>: finish" on standard output.
    EXPECT_TRUE(r.out.contains(QLatin1String(GetParam().source) + QStringLiteral(": finish")));
    // A WAV output must be 16-bit little-endian PCM. The normalize job writes its result under the
    // source name with "_NOM" added.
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
    // Each list must be refused as a usage error before any conversion. The lists cover no
    // arguments, an unknown command, no inputs, both --yes and --no, an unknown option, options
    // missing their value, and values the tool refuses, such as --loudness -4, a non-number, or
    // --true-peak 0.5.
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("tomp4")} + media,
                                    QStringList{QStringLiteral("towav")},
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--yes"), QStringLiteral("--no")} + media,
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--bogus")} + media,
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--settings")},
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--loudness")},
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--loudness"), QStringLiteral("-4")} + media,
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--loudness"), QStringLiteral("loud")} + media,
                                    QStringList{QStringLiteral("towav"), QStringLiteral("--true-peak"), QStringLiteral("0.5")} + media}) {
        const BatchResult r = batch.run(args);
        EXPECT_TRUE(r.exitedNormally);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        // One line: what is wrong, and where the usage is.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("sonvera-batch: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith(QStringLiteral(" (try sonvera-batch --help)\n"))) << r.err.toStdString();
    }
    const BatchResult help = batch.run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: sonvera-batch")));
    const BatchResult version = batch.run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // SONVERA_VERSION is pasted between string literals, so it must expand to a string literal.
    EXPECT_EQ(version.out, QStringLiteral("sonvera-batch " SONVERA_VERSION "\n"));
}

// --loudness and --true-peak choose loudness mode for the run only: the
// figures are printed per file and the settings file stays as it was.
TEST_F(Batch, LoudnessOptionsPrintTheFiguresAndLeaveTheSettingsAlone)
{
    // Normalize is on and fade is off for both jobs, so only the command-line options choose
    // loudness mode.
    ASSERT_TRUE(writeFile(batch.settingsFile(),
                          QStringLiteral("[WavOption]\nDir=%1\nFade=0\nNormalize=yes\nFormat=suited\n"
                                         "[Mp3Option]\nDir=%1\nbitrate=128\nFade=0\n").arg(out).toUtf8()));
    // The file's bytes are kept so the check after the run can show the options were never written
    // back.
    const QByteArray before = readFile(batch.settingsFile());
    const QString report = batch.dir() + QStringLiteral("/report.json");
    const BatchResult r = batch.run(QStringLiteral("towav"), {testMedia(QStringLiteral("lufs_quiet.mp3"))},
                                    {QStringLiteral("--loudness"), QStringLiteral("-20"), QStringLiteral("--true-peak"),
                                     QStringLiteral("-2"), QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 0);
    // The source, a -30 dBFS sine through LAME, measures a few tenths lower.
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("lufs_quiet.mp3: -30\\.\\d LUFS, gain \\+10\\.\\d dB\n"))))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("lufs_quiet.mp3: Analysing 100%"))) << r.out.toStdString();
    EXPECT_EQ(readFile(batch.settingsFile()), before);
    // The written WAV must measure within 0.3 LU of the -20 target.
    EXPECT_NEAR(measureR128(output(QStringLiteral("lufs_quiet.wav"))).integrated, -20.0, 0.3);
    // The report carries the same figures as numbers.
    const QJsonObject measured = readReport(report)[QStringLiteral("files")][0][QStringLiteral("loudness")].toObject();
    EXPECT_NEAR(measured[QStringLiteral("lufs")].toDouble(), -30.0, 1.0);
    // The gain must be the target minus the measured level. For example, a measurement of -30.3
    // gives a gain of +10.3 dB.
    EXPECT_NEAR(measured[QStringLiteral("gain")].toDouble(), -20.0 - measured[QStringLiteral("lufs")].toDouble(), 0.011);
    EXPECT_EQ(measured[QStringLiteral("peakLimited")], QJsonValue(false));

    // A -5 target from about -30 would need about +25 dB. The -9 dBTP ceiling brings the printed
    // gain down to +21.x and adds the peak-limited note. The order of the options does not matter.
    const BatchResult limited = batch.run(QStringLiteral("normalize"), {testMedia(QStringLiteral("lufs_quiet.mp3"))},
                                          {QStringLiteral("--yes"), QStringLiteral("--true-peak"), QStringLiteral("-9"),
                                           QStringLiteral("--loudness"), QStringLiteral("-5")});
    EXPECT_EQ(limited.exitCode, 0);
    EXPECT_TRUE(limited.out.contains(QRegularExpression(QStringLiteral("lufs_quiet.mp3: -30\\.\\d LUFS, gain \\+21\\.\\d dB"))))
        << limited.out.toStdString();
    EXPECT_TRUE(limited.out.contains(QStringLiteral("(peak-limited to -9.0 dBTP)"))) << limited.out.toStdString();
}

TEST_F(Batch, InvalidFileReportedAndSkipped)
{
    // An unreadable first file is reported and skipped, and the second is still converted; one
    // skipped file makes the exit code 1.
    const BatchResult r = batch.run(QStringLiteral("towav"), {testMedia(QStringLiteral("random.mp3")), testMedia(QStringLiteral("cbr.mp3"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("random.mp3 is not a valid file!")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("cbr.mp3: finish")));
    EXPECT_FALSE(QFile::exists(output(QStringLiteral("random.wav"))));
}

TEST_F(Batch, NoKeepsAnExistingOutputYesReplacesIt)
{
    const QString existing = output(QStringLiteral("cbr.wav"));
    ASSERT_TRUE(writeFile(existing, "keep me"));
    const QStringList files{testMedia(QStringLiteral("cbr.mp3"))};

    const BatchResult no = batch.run(QStringLiteral("towav"), files, {QStringLiteral("--no")});
    EXPECT_EQ(no.exitCode, 1);
    // With --no, standard error repeats the question with the answer "no", and the existing file
    // keeps its bytes.
    EXPECT_TRUE(no.err.contains(QStringLiteral("is already exist.Overwrite? no")));
    EXPECT_EQ(readFile(existing), "keep me");

    // Without a terminal and without a flag the answer is No too.
    EXPECT_EQ(batch.run(QStringLiteral("towav"), files).exitCode, 1);
    EXPECT_EQ(readFile(existing), "keep me");

    const BatchResult yes = batch.run(QStringLiteral("towav"), files, {QStringLiteral("--yes")});
    EXPECT_EQ(yes.exitCode, 0);
    // --yes replaces the 7-byte placeholder with a real WAV.
    EXPECT_EQ(probe(existing)[QStringLiteral("codec_name")], "pcm_s16le");
}

// A settings file the user named must exist; a missing input is named as such.
TEST_F(Batch, MissingSettingsFileExitsTwoAndMissingInputsAreNamed)
{
    const QStringList media{testMedia(QStringLiteral("cbr.mp3"))};
    const BatchResult noSettings = batch.run(QStringList{QStringLiteral("towav"), QStringLiteral("--settings"),
                                                         batch.dir() + QStringLiteral("/missing.ini")} + media);
    EXPECT_EQ(noSettings.exitCode, 2);
    // A missing named settings file ends the run with exit code 2 before any file is converted.
    EXPECT_TRUE(noSettings.err.contains(QStringLiteral("cannot read the settings file")));
    EXPECT_FALSE(noSettings.out.contains(QStringLiteral("finish")));

    const BatchResult gone = batch.run(QStringLiteral("towav"), QStringList{batch.dir() + QStringLiteral("/gone.mp3")} + media);
    EXPECT_EQ(gone.exitCode, 1);
    // A missing input is reported as missing, not as an unreadable file, and the remaining inputs
    // are still converted.
    EXPECT_TRUE(gone.err.contains(QStringLiteral("gone.mp3 does not exist")));
    EXPECT_FALSE(gone.err.contains(QStringLiteral("not a valid file")));
    EXPECT_TRUE(gone.out.contains(QStringLiteral("cbr.mp3: finish")));
}

// The document's shape: the keys of the whole and of every file, and counts
// that agree with the files' states.
void expectReportShape(const QJsonObject &report)
{
    // QJsonObject returns its keys sorted, so the expected lists are in alphabetical order.
    const QStringList top{"failed", "files", "finished", "job", "not converted", "skipped", "stopped"};
    EXPECT_EQ(report.keys(), top);
    QMap<QString, int> counted;
    for (const QJsonValue &file : report[QStringLiteral("files")].toArray()) {
        EXPECT_EQ(file.toObject().keys(), (QStringList{"loudness", "output", "reason", "seconds", "source", "state"}));
        // Counts how many files are in each state; QMap::value gives 0 for a state no file has.
        ++counted[file[QStringLiteral("state")].toString()];
    }
    for (const char *state : {"finished", "failed", "stopped", "skipped", "not converted"})
        EXPECT_EQ(report[QLatin1String(state)].toInt(), counted.value(QLatin1String(state))) << state;
}

// Every file named appears in the order named: converted, kept because its
// output exists, refused by the reader, missing.
TEST_F(Batch, ReportNamesEveryFileWithHowItEnded)
{
    // An empty sine.wav already in the output folder makes the tool ask about sine.ogg, and --no
    // keeps it.
    ASSERT_TRUE(writeFile(output(QStringLiteral("sine.wav")), QByteArray()));
    const QString report = batch.dir() + QStringLiteral("/report.json");
    const QString cbr = testMedia(QStringLiteral("cbr.mp3")), ogg = testMedia(QStringLiteral("sine.ogg"));
    const QString random = testMedia(QStringLiteral("random.mp3")), gone = batch.dir() + QStringLiteral("/gone.mp3");
    const BatchResult r = batch.run(QStringLiteral("towav"), {ogg, random, cbr, gone},
                                    {QStringLiteral("--no"), QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 1);
    // The skipped figure appears here, while runs with nothing skipped end their summary after
    // "stopped".
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("1 finished, 0 failed, 0 stopped, 3 skipped\n"))) << r.out.toStdString();

    const QJsonObject doc = readReport(report);
    expectReportShape(doc);
    EXPECT_EQ(doc[QStringLiteral("job")].toString(), QStringLiteral("towav"));
    const QJsonArray files = doc[QStringLiteral("files")].toArray();
    ASSERT_EQ(files.size(), 4);
    // A file kept because its output exists still reports that output path. Files the reader
    // refused, and missing ones, have no output.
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
        // A file without a reason must carry JSON null, not an empty string.
        EXPECT_EQ(file[QStringLiteral("reason")].isNull(), expected[i].reason.isEmpty()) << i;
        // No loudness option was given, so no file carries loudness figures.
        EXPECT_TRUE(file[QStringLiteral("loudness")].isNull()) << i;
    }
    EXPECT_GT(files[2][QStringLiteral("seconds")].toDouble(), 0.0);
    // The refused file took no conversion time, while the converted one took some.
    EXPECT_EQ(files[1][QStringLiteral("seconds")].toDouble(), 0.0);
}

TEST_F(Batch, ReportGivesAFailedFileItsMessage)
{
    // An output folder that does not exist makes the one conversion fail.
    ASSERT_TRUE(writeFile(batch.settingsFile(), QStringLiteral("[WavOption]\nDir=%1/no/such/folder\n").arg(out).toUtf8()));
    const QString report = batch.dir() + QStringLiteral("/report.json");
    const BatchResult r = batch.run(QStringLiteral("towav"), {testMedia(QStringLiteral("cbr.mp3"))}, {QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("0 finished, 1 failed, 0 stopped\n"))) << r.out.toStdString();
    const QJsonObject doc = readReport(report);
    expectReportShape(doc);
    const QJsonObject file = doc[QStringLiteral("files")].toArray()[0].toObject();
    EXPECT_EQ(file[QStringLiteral("state")].toString(), QStringLiteral("failed"));
    const QString reason = file[QStringLiteral("reason")].toString();
    EXPECT_FALSE(reason.isEmpty());
    // The reason in the report is the same text that follows "ERROR!: " on standard error.
    EXPECT_TRUE(r.err.contains(QStringLiteral("ERROR!: ") + reason)) << r.err.toStdString();
}

// A report without a folder to go to is refused before anything is converted.
TEST_F(Batch, ReportFolderMustExist)
{
    // The report path's folder does not exist, so the run ends with code 2 and writes no output.
    const BatchResult r = batch.run(QStringLiteral("towav"), {testMedia(QStringLiteral("cbr.mp3"))},
                                    {QStringLiteral("--report"), batch.dir() + QStringLiteral("/no/r.json")});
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
    // An existing output makes the tool stop and ask before converting.
    ASSERT_TRUE(writeFile(existing, "keep me"));
    std::vector<QByteArray> args{BatchRunner::program().toLocal8Bit()};
    for (const QString &a : batch.arguments(QStringLiteral("towav"), {testMedia(QStringLiteral("cbr.mp3"))}))
        args.push_back(a.toLocal8Bit());
    // The pointers point into the QByteArrays held in args, which must outlive execv; execv also
    // needs the closing null pointer.
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int terminal = -1;
    // forkpty gives the child a pseudo-terminal, so the tool sees a terminal and asks instead of
    // answering No on its own.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child becomes the tool. _exit(127) runs only if execv fails, and it skips the
        // parent's exit handlers, which the forked copy still holds.
        execv(argv[0], argv.data());
        _exit(127);
    }
    QByteArray seen;
    pollfd readable{terminal, POLLIN, 0};
    // Reads the terminal until the "[y/N]" prompt appears. Each wait allows up to 60 s, and the
    // loop stops on end of file or a read error.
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
    // Checks without blocking up to 100 times at 50 ms intervals, so the child has about 5 seconds
    // to exit.
    for (int waited = 0; waited < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++waited)
        ::usleep(50000);
    const bool ended = WIFEXITED(status);
    // A child that has not exited is killed and reaped, so no process or terminal is left behind
    // when the assertion fails.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(terminal);
    ASSERT_TRUE(ended) << "still waiting for Enter after Ctrl-C";
    // 128 plus signal 2 (SIGINT) gives 130, the status a shell shows for Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 130) << "as a shell reports Ctrl-C";
    EXPECT_EQ(readFile(existing), "keep me");
}

TEST_F(Batch, InterruptStopsWithAValidShorterFile)
{
    const QString source = batch.dir() + QStringLiteral("/long.wav");
    // A 120-second source keeps the encode running long enough to be interrupted after it reports
    // 10%.
    ASSERT_TRUE(makeSine(source, 120));
    const QString report = batch.dir() + QStringLiteral("/report.json");
    QProcess process;
    batch.start(process, QStringLiteral("tomp3"), {source}, {QStringLiteral("--report"), report});
    QByteArray seen = BatchRunner::waitForOutput(process, "long.wav: 10%", 60000);
    ASSERT_TRUE(seen.contains("long.wav: 10%"));
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    // Output written after the 10% line, including the summary, is still in the pipe and is added
    // here.
    seen += process.readAllStandardOutput();

    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(seen.contains("long.wav: stopped"));
    const QString mp3 = output(QStringLiteral("long.mp3"));
    EXPECT_EQ(probe(mp3)[QStringLiteral("codec_name")], "mp3");
    // The encode had passed 10% (about 12 s) before the interrupt, so more than 5 s shows the
    // encoded part was kept. Less than 110 s shows it stopped early.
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
