// What sonvera-batch may touch: only its outputs, in their folder, replaced
// whole. Links, FIFOs, devices and the batch's own sources at the names it
// writes, and the signals a shell sends.
#include "support/batch_runner.h"
#include "support/files.h"
#include "support/media.h"
#include "support/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

class BatchBoundaries : public testing::Test {
protected:
    void SetUp() override
    {
        out = batch.dir() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(batch.writeSettings(out));
        wav = batch.dir() + QStringLiteral("/a.wav");
        ASSERT_TRUE(makeSine(wav, 2));
    }

    QString mp3Of(const QString &name, int seconds = 2)
    {
        const QString source = batch.dir() + QStringLiteral("/src.wav");
        const QString mp3 = batch.dir() + QLatin1Char('/') + name;
        EXPECT_TRUE(makeSine(source, seconds));
        EXPECT_TRUE(runProcess(QStringLiteral("lame"), {QStringLiteral("--quiet"), source, mp3}).succeeded());
        QFile::remove(source);
        return mp3;
    }

    BatchRunner batch;
    QString out, wav;
};

// A link at an output's name, to a read-only file elsewhere or dangling:
// asked about like a file; Yes replaces the link itself, No leaves both.
TEST_F(BatchBoundaries, ALinkAtAnOutputNameIsNeverWrittenThrough)
{
    const QString victim = batch.dir() + QStringLiteral("/victim");
    ASSERT_TRUE(writeFile(victim, "victim"));
    ASSERT_TRUE(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QString planted = batch.dir() + QStringLiteral("/planted.mp3");
    const QString b = batch.dir() + QStringLiteral("/b.wav");
    ASSERT_TRUE(QFile::copy(wav, b));
    ASSERT_TRUE(QFile::link(victim, out + QStringLiteral("/a.mp3")));
    ASSERT_TRUE(QFile::link(planted, out + QStringLiteral("/b.mp3")));

    BatchResult r = batch.run(QStringLiteral("tomp3"), {b}, {QStringLiteral("--no")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("b.mp3 is already exist.Overwrite? no"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/b.mp3")).isSymLink());

    r = batch.run(QStringLiteral("tomp3"), {wav, b}, {QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(victim), "victim");
    EXPECT_EQ(modeOf(victim), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_FALSE(QFileInfo::exists(planted));
    for (const char *name : {"/a.mp3", "/b.mp3"}) {
        EXPECT_FALSE(QFileInfo(out + QLatin1String(name)).isSymLink()) << name;
        EXPECT_GT(decodedSeconds(out + QLatin1String(name)), 1.9) << name;
    }
}

// An output name that reaches a source of the batch (here a later one,
// through a link) fails its row; the source converts and stays as it was.
TEST_F(BatchBoundaries, AnOutputNameReachingASourceFailsItsRow)
{
    const QString b = batch.dir() + QStringLiteral("/b.wav");
    ASSERT_TRUE(QFile::copy(wav, b));
    ASSERT_TRUE(QFile::link(b, out + QStringLiteral("/a.mp3")));
    const auto before = hashes({wav, b});
    const BatchResult r = batch.run(QStringLiteral("tomp3"), {wav, b}, {QStringLiteral("--yes")});
    EXPECT_EQ(r.lastState(QStringLiteral("a.wav")), QStringLiteral("failed"));
    EXPECT_EQ(r.lastState(QStringLiteral("b.wav")), QStringLiteral("finish"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("the name is a source file of this batch"))) << r.err.toStdString();
    EXPECT_EQ(hashes({wav, b}), before);
}

// A FIFO, a link to an endless device, a socket-like special file: "not a
// valid file" at once, and the batch goes on to the real one.
TEST_F(BatchBoundaries, SpecialFilesAreNotSources)
{
    const QString fifo = batch.dir() + QStringLiteral("/fifo.mp3");
    const QString zero = batch.dir() + QStringLiteral("/zero.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString real = mp3Of(QStringLiteral("real.mp3"));
    const BatchResult r = batch.run(QStringLiteral("towav"), {fifo, zero, real}, {QStringLiteral("--yes")}, 20000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_TRUE(r.err.contains(QStringLiteral("fifo.mp3 is not a valid file!")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("zero.mp3 is not a valid file!")));
    EXPECT_EQ(r.lastState(QStringLiteral("real.mp3")), QStringLiteral("finish"));
}

// The report is written as an output is: a link at its name is replaced,
// never written through; a FIFO, a device or a source of the batch is
// refused before anything is converted; a disk that fills up is an error.
TEST_F(BatchBoundaries, TheReportFollowsTheOutputsRules)
{
    const QString victim = batch.dir() + QStringLiteral("/victim.json");
    const QString report = batch.dir() + QStringLiteral("/report.json");
    ASSERT_TRUE(writeFile(victim, "victim"));
    ASSERT_TRUE(QFile::link(victim, report));
    BatchResult r = batch.run(QStringLiteral("tomp3"), {wav}, {QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(victim), "victim");
    EXPECT_FALSE(QFileInfo(report).isSymLink());
    EXPECT_TRUE(readFile(report).contains("\"finished\": 1"));

    const QString fifo = batch.dir() + QStringLiteral("/fifo.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto before = hashes({wav});
    for (const QString &refused : {fifo, QStringLiteral("/dev/null"), wav}) {
        r = batch.run(QStringLiteral("tomp3"), {wav}, {QStringLiteral("--yes"), QStringLiteral("--report"), refused}, 20000);
        EXPECT_EQ(r.exitCode, 2) << refused.toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << refused.toStdString();
    }
    EXPECT_EQ(hashes({wav}), before);
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).isWritable());

    // Nothing can be written: the row fails, and so does the report, which
    // says so and leaves the earlier one.
    const QByteArray earlier = readFile(report);
    r = batch.run(QStringLiteral("tomp3"), {wav}, {QStringLiteral("--yes"), QStringLiteral("--report"), report}, 20000,
                  QStringLiteral("0"));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot write the report"))) << r.err.toStdString();
    EXPECT_EQ(readFile(report), earlier);
}

// The disk fills up while the tags go in (a cover of over 300 KB on a 20-s file):
// the row fails saying why, and the complete earlier output stays.
TEST_F(BatchBoundaries, AFullDiskWhileTaggingKeepsTheEarlierOutput)
{
    const QString plain = mp3Of(QStringLiteral("plain.mp3"), 20);
    const QString cover = batch.dir() + QStringLiteral("/cover.png");
    const QString tagged = batch.dir() + QStringLiteral("/song.mp3");
    ASSERT_TRUE(runProcess(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                     QStringLiteral("-i"), QStringLiteral("nullsrc=s=640x480,geq=random(1)*255:128:128"),
                                                     QStringLiteral("-frames:v"), QStringLiteral("1"), cover})
                    .succeeded());
    ASSERT_TRUE(runProcess(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), plain,
                                                     QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0"),
                                                     QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("copy"),
                                                     QStringLiteral("-id3v2_version"), QStringLiteral("3"), tagged})
                    .succeeded());
    ASSERT_GT(QFileInfo(cover).size(), 300000);
    ASSERT_EQ(batch.run(QStringLiteral("normalize"), {tagged}).exitCode, 0);
    const QString earlier = out + QStringLiteral("/song_NOM.mp3");
    const auto before = hashes({earlier, tagged});
    // Room for the audio (about 320 KB), not for the cover as well.
    const BatchResult r = batch.run(QStringLiteral("normalize"), {tagged}, {QStringLiteral("--yes")}, 60000,
                                    QStringLiteral("450"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.lastState(QStringLiteral("song.mp3")), QStringLiteral("failed"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("(the file is larger than the disk or the system allows)"))
                || r.err.contains(QStringLiteral("(the tags could not be written)")))
        << r.err.toStdString();
    EXPECT_EQ(hashes({earlier, tagged}), before);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song_NOM.mp3")});
}

// Stopped while converting over a complete earlier output, the earlier
// output stays byte for byte, in either job.
TEST_F(BatchBoundaries, AStopKeepsTheEarlierOutput)
{
    const QString longWav = batch.dir() + QStringLiteral("/long.wav");
    ASSERT_TRUE(makeSine(longWav, 300));
    ASSERT_EQ(batch.run(QStringLiteral("tomp3"), {longWav}).exitCode, 0);
    const QString earlier = out + QStringLiteral("/long.mp3");
    const auto before = hashes({earlier, longWav});
    QProcess process;
    batch.start(process, QStringLiteral("tomp3"), {longWav}, {QStringLiteral("--yes")});
    const QByteArray seen = BatchRunner::waitForOutput(process, "long.wav: 30%", 60000);
    ASSERT_TRUE(seen.contains("long.wav: 30%"));
    ::kill(pid_t(process.processId()), SIGINT);
    const BatchResult r = BatchRunner::finish(process, 20000, seen);
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_EQ(r.lastState(QStringLiteral("long.wav")), QStringLiteral("stopped"));
    EXPECT_EQ(hashes({earlier, longWav}), before);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("long.mp3")});
}

// SIGTERM and SIGHUP stop as Ctrl-C does, the report still written and the
// status as a shell expects; a reader that went away ends nothing.
TEST_F(BatchBoundaries, SignalsStopCleanlyAndABrokenPipeIsHarmless)
{
    const QString longWav = batch.dir() + QStringLiteral("/long.wav");
    ASSERT_TRUE(makeSine(longWav, 300));
    const QString report = batch.dir() + QStringLiteral("/report.json");
    for (const int signal : {SIGTERM, SIGHUP}) {
        QFile::remove(report);
        QProcess process;
        batch.start(process, QStringLiteral("tomp3"), {longWav}, {QStringLiteral("--yes"), QStringLiteral("--report"), report});
        const QByteArray seen = BatchRunner::waitForOutput(process, "long.wav: 10%", 60000);
        ASSERT_TRUE(seen.contains("long.wav: 10%"));
        ::kill(pid_t(process.processId()), signal);
        const BatchResult r = BatchRunner::finish(process, 20000, seen);
        ASSERT_TRUE(r.exitedNormally) << signal;
        EXPECT_EQ(r.exitCode, 128 + signal);
        EXPECT_TRUE(readFile(report).contains("\"stopped\": 1")) << signal;
    }

    // `| head -n 1` goes away after the first line; the tool's status comes on stderr.
    const QString script = QStringLiteral("{ \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -n 1");
    const ProcessResult piped = runProcess(QStringLiteral("/bin/sh"),
                                           QStringList{QStringLiteral("-c"), script, BatchRunner::program()}
                                               + batch.arguments(QStringLiteral("tomp3"), {longWav}, {QStringLiteral("--yes")}));
    EXPECT_TRUE(piped.err.contains("status 0")) << piped.err.toStdString();
    EXPECT_GT(decodedSeconds(out + QStringLiteral("/long.mp3")), 299.0);
}

// An output name past what the file system takes (a 250-byte name and
// "_NOM.mp3") fails its row with the system's reason.
TEST_F(BatchBoundaries, ATooLongOutputNameSaysWhy)
{
    const QString source = mp3Of(QString(250, QLatin1Char('y')) + QStringLiteral(".mp3"));
    const BatchResult r = batch.run(QStringLiteral("normalize"), {source}, {QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("_NOM.mp3 (the name is too long)"))) << r.err.toStdString();
}

// A control character in a name is written out, so each line stays one row's.
TEST_F(BatchBoundaries, ControlCharactersInNamesAreEscaped)
{
    const QString odd = batch.dir() + QStringLiteral("/two\nlines.wav");
    ASSERT_TRUE(QFile::copy(wav, odd));
    const BatchResult r = batch.run(QStringLiteral("tomp3"), {odd}, {QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("two\\nlines.wav: finish"))) << r.out.toStdString();
}

} // namespace
#endif
