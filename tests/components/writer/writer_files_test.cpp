#include "components/audio/writer/audiowriter.h"
#include "support/files.h"
#include "support/media.h"
#include "writer_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

using components::AudioWriter;
using namespace writertest;

namespace {

struct CreateFailure {
    const char *name;
    QString (*path)(const QTemporaryDir &);
    int waveBits;
    bool systemReason; // the file system refused, and says why
};

std::ostream &operator<<(std::ostream &os, const CreateFailure &c)
{
    return os << c.name;
}

class CreateFails : public ::testing::TestWithParam<CreateFailure> {};

TEST_P(CreateFails, ReturnsFalseAndLeavesNothingOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.wav"));
    AudioWriter writer;
    writer.setWaveFormat(44100, 2, GetParam().waveBits);
    EXPECT_FALSE(writer.create(GetParam().path(dir)));
    EXPECT_FALSE(writer.isOpen());
    EXPECT_FALSE(writer.write(sine(44100, {0.1f, 0.1f}, 0, 100)));
    EXPECT_TRUE(QDir(dir.path()).exists("taken.wav")) << "a folder in the way stays";
    EXPECT_EQ(!writer.failure().isEmpty(), GetParam().systemReason) << writer.failure().toStdString();
}

const CreateFailure createFailures[] = {
    {"missing_folder", [](const QTemporaryDir &d) { return d.filePath("none/a.wav"); }, 16, true},
    {"folder_in_the_way", [](const QTemporaryDir &d) { return d.filePath("taken.wav"); }, 16, true},
    {"name_too_long", [](const QTemporaryDir &d) { return d.filePath(QString(300, QLatin1Char('n')) + ".wav"); }, 16, true},
    {"unknown_ending", [](const QTemporaryDir &d) { return d.filePath("a.ogg"); }, 16, false},
    {"no_ending", [](const QTemporaryDir &d) { return d.filePath("mp3"); }, 16, false},
    {"wav_bits_other_than_16", [](const QTemporaryDir &d) { return d.filePath("a.wav"); }, 24, false},
};
INSTANTIATE_TEST_SUITE_P(Writer, CreateFails, ::testing::ValuesIn(createFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WriterFiles, WritesNeedAMatchingInputFormat)
{
    QTemporaryDir dir;
    AudioWriter writer;
    ASSERT_TRUE(writer.create(dir.filePath("a.wav")));
    EXPECT_FALSE(writer.write(sine(44100, {0.1f, 0.1f}, 0, 100))) << "no input format yet";
    EXPECT_FALSE(writer.setInputFormat(44100, 9));
    EXPECT_FALSE(writer.setInputFormat(0, 2));
    ASSERT_TRUE(writer.setInputFormat(44100, 2));
    EXPECT_FALSE(writer.write(sine(44100, {0.1f}, 0, 100))) << "mono block for stereo input";
    EXPECT_TRUE(writer.write(sine(44100, {0.1f, 0.1f}, 0, 100)));
    EXPECT_TRUE(writer.write(components::SampleBlock{})) << "the end marker is written too";
    EXPECT_FALSE(writer.setInputFormat(22050, 2)) << "format changed mid-file";
    EXPECT_TRUE(writer.close());
    EXPECT_FALSE(writer.write(sine(44100, {0.1f, 0.1f}, 0, 100))) << "closed";
    EXPECT_TRUE(writer.close()) << "closing nothing";
}

// Blocks of a format the writer cannot take make no file: it is not stored,
// where an empty file of the asked-for format would look like a result.
TEST(WriterFiles, ARefusedInputFormatStoresNothing)
{
    QTemporaryDir dir;
    AudioWriter writer;
    const QString path = dir.filePath("many.wav");
    ASSERT_TRUE(writer.create(path));
    EXPECT_FALSE(writer.setInputFormat(44100, 9));
    EXPECT_FALSE(writer.write(sine(44100, std::vector<float>(9, 0.1f), 0, 100)));
    EXPECT_FALSE(writer.close());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

class EarlyClose : public ::testing::TestWithParam<const char *> {};

// A Stop closes the writer at any point; what was written is a playable file,
// also when nothing was written at all (an MP3 then holds one silent sample).
TEST_P(EarlyClose, LeavesAPlayableFileOfWhatWasWritten)
{
    QTemporaryDir dir;
    const QString written = dir.filePath(QString("part.") + GetParam());
    const QString empty = dir.filePath(QString("empty.") + GetParam());
    AudioWriter writer;
    writer.encoder()->SetEncoderBitrate(128);
    ASSERT_TRUE(writer.create(written));
    ASSERT_TRUE(writer.setInputFormat(44100, 2));
    ASSERT_TRUE(feed(writer, 44100, {0.5f, 0.5f}, 30000));
    ASSERT_TRUE(writer.close());
    ASSERT_TRUE(writer.create(empty));
    ASSERT_TRUE(writer.close());

    const Decoded part = decode(written);
    ASSERT_TRUE(part.ok);
    EXPECT_EQ(part.frames(), 30000);
    const Decoded none = decode(empty);
    ASSERT_TRUE(none.ok);
    EXPECT_LE(none.frames(), 1);
}
INSTANTIATE_TEST_SUITE_P(Writer, EarlyClose, ::testing::Values("wav", "mp3"));

// An output path that holds an older file.
class AtomicOutput : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        path = dir.filePath(QString("song.") + GetParam());
        ASSERT_TRUE(writeFile(path, old));
    }

    QTemporaryDir dir;
    QString path;
    const QByteArray old = "the old file";
};

// An existing file is replaced only when the new one is complete.
TEST_P(AtomicOutput, ReplacesAnExistingFileOnlyOnClose)
{
    AudioWriter writer;
    ASSERT_TRUE(writer.create(path));
    ASSERT_TRUE(writer.setInputFormat(44100, 2));
    ASSERT_TRUE(feed(writer, 44100, {0.5f, 0.5f}, 300000));
    EXPECT_EQ(readFile(path), old);
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(decode(path).frames(), 300000);
}

// A writer killed mid-file (a crash, a power cut's stand-in) leaves the old file.
TEST_P(AtomicOutput, AKilledWriterLeavesTheOldFile)
{
    QProcess child;
    child.start(QStringLiteral(WRITER_KILL_CHILD), {path});
    ASSERT_TRUE(child.waitForReadyRead(20000));
    ASSERT_TRUE(child.readLine().startsWith("writing"));
    QThread::msleep(100);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(readFile(path), old);
}

// A disk that fills up while the file is written and its writeback already
// started (the child's file size limit stands in for it): the close fails,
// the old file stays and no partial file is left beside it.
TEST_P(AtomicOutput, AFullDiskFailsTheCloseAndLeavesTheOldFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "no file size limit to stand in for a full disk";
#endif
    QProcess child;
    child.start(QStringLiteral(WRITER_KILL_CHILD), {path, QString::number(512 << 10)});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 3) << "the write or the close did not fail at the limit";
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
}
INSTANTIATE_TEST_SUITE_P(Writer, AtomicOutput, ::testing::Values("wav", "mp3"));

} // namespace

#ifndef _WIN32
// A link standing at the output's name is replaced itself: the file it
// points to, outside the output's folder, stays as it was.
TEST_P(AtomicOutput, ALinkAtTheNameIsReplacedNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QFile::rename(path, victim));
    ASSERT_TRUE(QFile::link(victim, path));
    AudioWriter writer;
    ASSERT_TRUE(writer.create(path));
    ASSERT_TRUE(writer.setInputFormat(44100, 2));
    ASSERT_TRUE(feed(writer, 44100, {0.5f, 0.5f}, 44100));
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(readFile(victim), old);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(decode(path).frames(), 44100);
}

// A read-only file is replaced by a file writable by its owner, and a hard
// link of it elsewhere keeps both its bytes and its mode.
TEST_P(AtomicOutput, AReadOnlyFileIsReplacedAndItsOtherNameKeepsItsMode)
{
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(QStringLiteral("other"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    const auto modeOf = [](const QString &file) {
        return QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    AudioWriter writer;
    ASSERT_TRUE(writer.create(path));
    ASSERT_TRUE(writer.setInputFormat(44100, 2));
    ASSERT_TRUE(feed(writer, 44100, {0.5f, 0.5f}, 44100));
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(modeOf(path), readOnly | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(other), old);
    EXPECT_EQ(modeOf(other), readOnly);
}
#endif
