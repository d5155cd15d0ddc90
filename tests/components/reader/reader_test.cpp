#include "components/audio/factory.h"
#include "support/media.h"
#include "support/temp_config.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

using components::IAudioFile;
using components::SampleBlock;

namespace {

std::unique_ptr<IAudioFile> openReader(const QString &name, bool wma = true)
{
    auto reader = components::createAudioFile();
    reader->SetWmaFormatEnabled(wma);
    reader->OpenFile(testMedia(name), 0, 1);
    return reader;
}

struct Kind {
    const char *file;
    int frequency;
    int channels;
    int sourceFrames; // the encoded signal's frames where the file is gapless, else 0
};

void PrintTo(const Kind &k, std::ostream *os) { *os << k.file; }

class ReaderKinds : public testing::TestWithParam<Kind> {};

TEST_P(ReaderKinds, DeliversTheIndependentDecodeWithinItsLength)
{
    const Kind k = GetParam();
    auto reader = openReader(k.file);
    ASSERT_EQ(reader->ErrorCode(), 0);
    EXPECT_EQ(reader->Frequency(), k.frequency);
    EXPECT_EQ(reader->Channels(), k.channels);
    EXPECT_EQ(reader->OutFrequency(), k.frequency);
    EXPECT_EQ(reader->OutChannels(), k.channels);
    const int length = reader->Length();
    EXPECT_EQ(reader->Duration(), std::lround(length * 1000.0 / k.frequency));

    // Odd block sizes cross codec frame boundaries everywhere.
    std::vector<float> decoded;
    for (int size = 1000;; size = size * 3 % 90001 + 1) {
        SampleBlock block = reader->ReadBlock(size);
        ASSERT_EQ(reader->ErrorCode(), 0);
        ASSERT_LE(block.elementCount(), size * k.channels);
        ASSERT_EQ(block.channels, k.channels);
        if (block.empty())
            break;
        decoded.insert(decoded.end(), block.samples.begin(), block.samples.end());
    }
    const int frames = int(decoded.size()) / k.channels;
    EXPECT_EQ(length, frames);
    if (k.sourceFrames) {
        EXPECT_EQ(frames, k.sourceFrames) << "encoder delay or padding left in";
    }

    const std::vector<float> reference = madeDecode(k.file);
    ASSERT_EQ(decoded.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_NEAR(decoded[i], reference[i], 1e-6) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReaderKinds,
                         testing::Values(Kind{"cbr.mp3", 44100, 2, 220500},
                                         Kind{"cbr_noheader.mp3", 44100, 2, 0},
                                         Kind{"vbr.mp3", 44100, 2, 220500},
                                         Kind{"vbr_noheader.mp3", 44100, 2, 0},
                                         Kind{"mono22.mp3", 22050, 1, 88200},
                                         Kind{"sine.ogg", 44100, 2, 220500},
                                         Kind{"chained.ogg", 44100, 2, 0},
                                         // WMA headers state more than is decoded; the
                                         // long ones are measured from their last seconds.
                                         Kind{"sine.wma", 44100, 2, 0},
                                         Kind{"mono22.wma", 22050, 1, 0},
                                         Kind{"long.wma", 44100, 2, 0},
                                         Kind{"noise48.wma", 48000, 2, 0},
                                         Kind{"hostile files/short.wma", 44100, 2, 0},
                                         Kind{"tagged.wav", 44100, 2, 220500},
                                         Kind{"mono22.wav", 22050, 1, 88200},
                                         Kind{"mp3_named.wma", 44100, 2, 220500}));

TEST(Reader, RequestForNoFramesGivesOneSecond)
{
    for (const char *file : {"cbr.mp3", "mono22.wav"}) {
        auto reader = openReader(file);
        for (int frames : {0, -1, -88200}) {
            const SampleBlock block = reader->ReadBlock(frames);
            EXPECT_EQ(block.elementCount(), reader->Frequency() * reader->Channels()) << file << " " << frames;
        }
    }
}

class Refused : public testing::TestWithParam<const char *> {};

TEST_P(Refused, OpenFails)
{
    auto reader = openReader(GetParam(), false);
    EXPECT_NE(reader->ErrorCode(), 0);
    EXPECT_EQ(reader->Length(), 0);
    EXPECT_TRUE(reader->ReadBlock(1000).empty());
    EXPECT_NE(reader->ErrorCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(NotReadable, Refused,
                         testing::Values("missing.mp3", "random.mp3", "empty.mp3", "cover.png", "sine.wma",
                                         "wma_named.mp3"));

TEST(Reader, WmaIsKnownByContentNotByName)
{
    EXPECT_EQ(openReader("wma_named.mp3", true)->ErrorCode(), 0);
    EXPECT_EQ(openReader("mp3_named.wma", false)->ErrorCode(), 0);
}

// Reads to the end in blocks; returns the indexes of the blocks that set
// ErrorCode, and the samples read when asked for.
std::vector<int> damagedBlocks(IAudioFile &reader, int blockFrames, int *frames,
                               std::vector<float> *samples = nullptr)
{
    std::vector<int> damaged;
    *frames = 0;
    for (int i = 0;; ++i) {
        const SampleBlock block = reader.ReadBlock(blockFrames);
        if (reader.ErrorCode() != 0)
            damaged.push_back(i);
        if (block.empty())
            return damaged;
        *frames += block.elementCount() / reader.Channels();
        if (samples)
            samples->insert(samples->end(), block.samples.begin(), block.samples.end());
    }
}

TEST(Reader, TruncatedFileReportsWhereItEndsEarly)
{
    auto reader = openReader("truncated.mp3");
    ASSERT_EQ(reader->ErrorCode(), 0);
    const int blockFrames = 22050;
    int frames = 0;
    const std::vector<int> damaged = damagedBlocks(*reader, blockFrames, &frames);
    // The block that runs into the cut carries the error and the samples before it.
    ASSERT_EQ(damaged, std::vector<int>{frames / blockFrames});
    EXPECT_GT(frames % blockFrames, 0);
    EXPECT_LE(frames, reader->Length());
}

TEST(Reader, DamagedStretchIsReportedOnceAndSkipped)
{
    auto reader = openReader("hole.mp3");
    ASSERT_EQ(reader->ErrorCode(), 0);
    const int blockFrames = 22050;
    int frames = 0;
    const std::vector<int> damaged = damagedBlocks(*reader, blockFrames, &frames);
    ASSERT_EQ(damaged.size(), 1u);
    // The hole lies in the middle of the five seconds.
    EXPECT_GE(damaged[0], 4);
    EXPECT_LE(damaged[0], 6);
    EXPECT_GT(frames, 200000);
    EXPECT_LE(frames, reader->Length());
}

// Long MP3s are decoded in stretches by two decoders at once, each started
// afresh a little before its stretch: the reads still give exactly the
// samples of one decoder reading from the start, and damage in its own block.
struct Stretched {
    const char *file;
    double damagedFrom; // the share of the file where the one damaged block
    double damagedTo;   // lies; both 0 for an undamaged file
};

void PrintTo(const Stretched &s, std::ostream *os) { *os << s.file; }

class StretchedDecode : public testing::TestWithParam<Stretched> {};

TEST_P(StretchedDecode, GivesOneDecodersSamplesAndDamageInItsBlock)
{
    const Stretched s = GetParam();
    auto reader = openReader(s.file);
    ASSERT_EQ(reader->ErrorCode(), 0);
    const int length = reader->Length();
    const int blockFrames = 9973; // crosses the stretches' joins everywhere
    std::vector<float> decoded;
    int frames = 0;
    const std::vector<int> damaged = damagedBlocks(*reader, blockFrames, &frames, &decoded);
    const std::vector<float> reference = madeDecode(s.file);
    ASSERT_EQ(decoded.size(), reference.size());
    const auto differs = std::mismatch(decoded.begin(), decoded.end(), reference.begin());
    EXPECT_EQ(differs.first, decoded.end()) << "first difference at sample " << differs.first - decoded.begin();
    EXPECT_LE(frames, length);
    if (s.damagedTo == 0) {
        EXPECT_EQ(frames, length);
        EXPECT_TRUE(damaged.empty());
        return;
    }
    ASSERT_EQ(damaged.size(), 1u);
    const double at = double(damaged[0]) * blockFrames / frames;
    EXPECT_GE(at, s.damagedFrom);
    EXPECT_LE(at, s.damagedTo);
}

INSTANTIATE_TEST_SUITE_P(LongMp3, StretchedDecode,
                         testing::Values(Stretched{"long.mp3", 0, 0}, Stretched{"long8k.mp3", 0, 0},
                                         Stretched{"long_hole.mp3", 0.35, 0.55},
                                         Stretched{"long_truncated.mp3", 0.9, 1.0}));

TEST(Reader, CloseFromAnotherThreadEndsTheReadingCleanly)
{
    int closedEarly = 0;
    for (int round = 0; round < 20; ++round) {
        auto reader = openReader("stereo44.wav");
        ASSERT_EQ(reader->ErrorCode(), 0);
        const int length = reader->Length();
        std::atomic<int> frames{0};
        bool torn = false;
        int lastError = 0;
        std::thread worker([&] {
            for (;;) {
                const SampleBlock block = reader->ReadBlock(3);
                lastError = reader->ErrorCode();
                torn = torn || block.elementCount() % 2 != 0 || block.elementCount() > 6;
                if (block.empty())
                    return;
                frames += block.elementCount() / 2;
            }
        });
        while (frames < 1000 * (round + 1))
            std::this_thread::yield();
        reader->CloseFile();
        worker.join();
        EXPECT_FALSE(torn);
        // Either the close cut the reading short and the next read failed, or
        // the worker was faster and reached the end untroubled.
        if (frames < length)
            EXPECT_NE(lastError, 0) << "round " << round;
        else
            EXPECT_EQ(lastError, 0) << "round " << round;
        closedEarly += frames < length;
    }
    EXPECT_GT(closedEarly, 0);
}

// Decoding runs ahead of the reads on threads of their own (two for the long
// MP3, once the reads wait for one): a close at any moment, the last block
// and the end included, leaves the blocks delivered before it exactly the
// file's first samples.
class CloseAtAnyMoment : public testing::TestWithParam<const char *> {};

TEST_P(CloseAtAnyMoment, KeepsTheBlocksBeforeItWhole)
{
    const std::vector<float> reference = madeDecode(GetParam());
    std::mt19937 random(16);
    for (int round = 0; round < 40; ++round) {
        auto reader = openReader(GetParam());
        ASSERT_EQ(reader->ErrorCode(), 0);
        std::vector<float> decoded;
        std::atomic<bool> ended{false};
        int lastError = 0;
        std::thread worker([&] {
            for (;;) {
                const SampleBlock block = reader->ReadBlock(44100);
                lastError = reader->ErrorCode();
                decoded.insert(decoded.end(), block.samples.begin(), block.samples.end());
                if (block.empty())
                    break;
            }
            ended = true;
        });
        // Up to about the whole file's decoding time, so some closes come after the end.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        const bool closedAfterEnd = ended;
        reader->CloseFile();
        worker.join();
        ASSERT_LE(decoded.size(), reference.size());
        for (size_t i = 0; i < decoded.size(); ++i)
            ASSERT_NEAR(decoded[i], reference[i], 1e-6) << "round " << round << " sample " << i;
        if (closedAfterEnd) {
            EXPECT_EQ(lastError, 0) << "round " << round;
        } else if (decoded.size() < reference.size()) {
            EXPECT_NE(lastError, 0) << "round " << round << ": cut short without an error";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, CloseAtAnyMoment, testing::Values("cbr.mp3", "long.mp3"));

// A float WAV may hold NaN and infinities: they come out as silence, and
// the finite samples around them as they are. An encoder given NaN aborts.
TEST(Reader, NonFiniteFloatSamplesBecomeSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> written{0.5f, nan, -inf, 0.25f, inf, -0.125f};
    QByteArray data(reinterpret_cast<const char *>(written.data()), int(written.size() * sizeof(float)));
    QByteArray wav("RIFF");
    const auto le32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto le16 = [&wav](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
    le32(quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    le32(16);
    le16(3); // IEEE float
    le16(2);
    le32(44100);
    le32(44100 * 8);
    le16(8);
    le16(32);
    wav.append("data");
    le32(quint32(data.size()));
    wav.append(data);
    TempConfig config;
    const QString path = config.dir() + QStringLiteral("/nonfinite.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size());
    file.close();

    auto reader = components::createAudioFile();
    reader->OpenFile(path, 0, 1);
    ASSERT_EQ(reader->ErrorCode(), 0);
    const SampleBlock block = reader->ReadBlock(100);
    EXPECT_EQ(block.samples, (std::vector<float>{0.5f, 0.0f, 0.0f, 0.25f, 0.0f, -0.125f}));
}

} // namespace

namespace {

QByteArray littleEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

QByteArray apeTag()
{
    const QByteArray item = littleEndian32(5) + littleEndian32(0) + QByteArray("Title", 6) + "Hello";
    const auto part = [&](quint32 flags) {
        return "APETAGEX" + littleEndian32(2000) + littleEndian32(quint32(item.size()) + 32) + littleEndian32(1)
               + littleEndian32(flags) + QByteArray(8, '\0');
    };
    return part(0xA0000000u) + item + part(0x80000000u);
}

QByteArray id3v1()
{
    return "TAG" + QByteArray("Title").leftJustified(30, '\0') + QByteArray(94, '\0') + QByteArray(1, '\x0c');
}

QByteArray lyrics3v2()
{
    const QByteArray body = "LYRICSBEGININD0000210LYR00011hello world";
    return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

} // namespace

// The tags a tagger may close an MP3 with are no part of its audio: read to
// the end without damage, the same frames as the file without them.
TEST(Reader, TagsClosingAnMp3AreNoDamage)
{
    const QByteArray audio = [] {
        QFile f(testMedia("cbr_tagless.mp3"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(audio.isEmpty());
    TempConfig dir;
    const struct {
        const char *name;
        QByteArray tail;
    } tails[] = {
        {"none", QByteArray()},
        {"id3v1", id3v1()},
        {"lyrics3v2_id3v1", lyrics3v2() + id3v1()},
        {"lyrics3v1_id3v1", "LYRICSBEGINhello worldLYRICSEND" + id3v1()},
        {"ape", apeTag()},
        {"ape_id3v1", apeTag() + id3v1()},
    };
    int untagged = -1; // the frames of the first, the file without a tail
    for (const auto &t : tails) {
        const QString path = dir.dir() + QLatin1Char('/') + QLatin1String(t.name) + QStringLiteral(".mp3");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(audio + t.tail);
        f.close();
        auto reader = components::createAudioFile();
        reader->OpenFile(path, 0, 1);
        ASSERT_EQ(reader->ErrorCode(), 0) << t.name;
        int frames = 0;
        EXPECT_TRUE(damagedBlocks(*reader, 22050, &frames).empty()) << t.name;
        EXPECT_EQ(frames, reader->Length()) << t.name;
        if (untagged < 0)
            untagged = frames;
        EXPECT_EQ(frames, untagged) << t.name;
    }
}

// A file of several audio streams side by side gives its first, as players do.
TEST(Reader, AnOggOfTwoStreamsGivesTheFirst)
{
    auto reader = openReader("two_streams.ogg");
    ASSERT_EQ(reader->ErrorCode(), 0);
    EXPECT_EQ(reader->Channels(), 1);
    EXPECT_EQ(reader->Frequency(), 22050);
}
