/*
 * Writes two seconds of a steady stereo tone through AudioWriter as WAV or MP3 and reads the
 * stored bytes back with the readback checks. Each file is checked whole first, then after each of
 * several deliberate damages, and must fail after every one. Each check reads an in-memory QBuffer
 * over its own copy, so one damage never carries into the next case.
 */
#include "components/audio/writer/audiowriter.h"
#include "components/audio/writer/readback.h"
#include "support/files.h"
#include "writer_support.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace components;
using namespace writertest;

namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
// void. The file is read before the temporary folder is removed on return.
QByteArray written(const QString &ending, int frames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.") + ending);
    AudioWriter writer;
    EXPECT_TRUE(writer.create(path));
    EXPECT_TRUE(writer.setInputFormat(44100, 2));
    EXPECT_TRUE(feed(writer, 44100, {0.3f, 0.3f}, frames));
    EXPECT_TRUE(writer.close());
    return readFile(path);
}

// Stores v least significant byte first in b[at..at+3], so 0x01020304 becomes 04 03 02 01; those
// four bytes must already exist.
void putLittle32(QByteArray &b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

struct Damage {
    const char *name;
    std::function<void(QByteArray &)> apply;
};

constexpr int Frames = 44100 * 2;
// 88200 frames at four bytes each: 352800 bytes of audio expected.
constexpr std::uint64_t DataBytes = Frames * 4;

// Takes the bytes by value so the buffer reads a private, modifiable copy.
bool wavHolds(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readback::wavHolds(buffer, DataBytes);
}

bool mp3Holds(QByteArray bytes, long long minFrames)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readback::mp3Holds(buffer, minFrames);
}

// Each way a stored file could fail to hold what was written is caught.
TEST(ReadBack, AWavFileMustHoldItsDataWithSizesThatAgree)
{
    const QByteArray whole = written(QStringLiteral("wav"), Frames);
    ASSERT_TRUE(wavHolds(whole));
    // The RIFF size field at offset 4 normally holds the file size minus 8, so writing the full
    // size makes it 8 too large; the data size is written 4 short of what follows it.
    const Damage damages[] = {
        {"cut short", [](QByteArray &b) { b.chop(1000); }},
        {"riff size off", [](QByteArray &b) { putLittle32(b, 4, std::uint32_t(b.size())); }},
        {"data size off", [](QByteArray &b) { putLittle32(b, b.indexOf("data") + 4, DataBytes - 4); }},
        {"trailing bytes", [](QByteArray &b) { b.append("junk"); }},
        {"not a wave", [](QByteArray &b) { b.replace(8, 4, "AVI "); }},
    };
    for (const Damage &d : damages) {
        QByteArray bytes = whole;
        d.apply(bytes);
        EXPECT_FALSE(wavHolds(bytes)) << d.name;
    }
}

TEST(ReadBack, AnMp3StreamMustBeWholeFramesAsManyAsItsTagSays)
{
    const QByteArray whole = written(QStringLiteral("mp3"), Frames);
    // 88200 / 1152 truncates to 76, less one: at least 75 frames.
    const long long expected = Frames / 1152 - 1;
    ASSERT_TRUE(mp3Holds(whole, expected));
    EXPECT_FALSE(mp3Holds(whole, expected + 10)) << "fewer frames than the input fills";
    // The first frame after the info tag's.
    const int firstAudio = int(whole.indexOf("\xff\xfb", whole.indexOf("Info")));
    ASSERT_GT(firstAudio, 0);
    const Damage damages[] = {
        {"cut mid-frame", [](QByteArray &b) { b.chop(100); }},
        {"last frame gone", [&](QByteArray &b) { b.chop(b.size() - b.lastIndexOf("\xff\xfb")); }},
        {"junk between frames", [&](QByteArray &b) { b.insert(firstAudio, "junk"); }},
    };
    for (const Damage &d : damages) {
        QByteArray bytes = whole;
        d.apply(bytes);
        EXPECT_FALSE(mp3Holds(bytes, expected)) << d.name;
    }
    QByteArray tagged = whole;
    tagged.append(QByteArray("TAG") + QByteArray(125, ' '));
    // Spaces fill the standard 128-byte ID3v1 block; passing shows trailing bytes are accepted
    // when they form such a tag.
    EXPECT_TRUE(mp3Holds(tagged, expected)) << "an ID3v1 tag closes the file";
}

} // namespace
