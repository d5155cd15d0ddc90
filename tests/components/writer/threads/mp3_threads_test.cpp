#include "components/audio/writer/chunkplan.h"
#include "components/audio/writer/mp3frame.h"
#include "components/audio/writer/mp3reservoir.h"
#include "components/audio/writer/mp3sink.h"
#include "components/audio/writer/outputfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <random>

using namespace components;

// Every heap block this program takes through operator new, counted, so that
// a test sees how much memory the encoders hold at the most.
namespace {
std::atomic<long long> heapBytes{0};
std::atomic<long long> heapPeak{0};
constexpr std::size_t SizeRoom = alignof(std::max_align_t);
} // namespace

void *operator new(std::size_t bytes)
{
    auto *block = static_cast<unsigned char *>(std::malloc(bytes + SizeRoom));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t *>(block) = bytes;
    const long long now = heapBytes += (long long)bytes;
    for (long long peak = heapPeak; now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
    }
    return block + SizeRoom;
}

void operator delete(void *p) noexcept
{
    if (!p)
        return;
    auto *block = static_cast<unsigned char *>(p) - SizeRoom;
    heapBytes -= (long long)*reinterpret_cast<std::size_t *>(block);
    std::free(block);
}

void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

constexpr int Rate = 44100, Channels = 2;
constexpr int SmallChunk = 98; // frames: 2.6 s, so 20 s has several chunks

std::vector<float> noise(double seconds)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-0.3f, 0.3f);
    std::vector<float> s(std::size_t(seconds * Rate) * Channels);
    for (float &v : s)
        v = u(gen);
    return s;
}

Mp3Settings settings()
{
    Mp3Settings s;
    s.bitrate = 128;
    return s;
}

bool feed(AudioSink &sink, const std::vector<float> &s, std::size_t frames)
{
    for (std::size_t at = 0; at < frames; at += 10000)
        if (!sink.write(s.data() + at * Channels, int(std::min<std::size_t>(10000, frames - at))))
            return false;
    return true;
}

QByteArray single(const QString &path, const std::vector<float> &s)
{
    OutputFile out(path);
    if (!out.open())
        return {};
    auto sink = Mp3Sink::create(out, settings(), Rate, Channels);
    if (!sink || !feed(*sink, s, s.size() / Channels) || !sink->finish() || !out.commit())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Parallel {
    QByteArray bytes;
    long long heapPeak = 0; // above what was held before
};

Parallel parallel(const QString &path, const std::vector<float> &s, int overlap)
{
    Parallel p;
    Mp3Split split{2, SmallChunk, overlap};
    {
        OutputFile out(path);
        if (!out.open())
            return p;
        const long long before = heapBytes;
        heapPeak = before;
        auto sink = Mp3Sink::create(out, settings(), Rate, Channels, split);
        if (!sink || !feed(*sink, s, s.size() / Channels) || !sink->finish() || !out.commit())
            return p;
        p.heapPeak = heapPeak - before;
    }
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        p.bytes = f.readAll();
    return p;
}

// The audio frames after the info tag's, split into frames and main data.
EncodedRun frames(const QByteArray &file)
{
    EncodedRun run;
    mp3frame::Frame tag;
    const auto *raw = reinterpret_cast<const std::uint8_t *>(file.constData());
    if (mp3frame::parse(raw, std::size_t(file.size()), &tag))
        run.add(raw + tag.bytes, std::size_t(file.size() - tag.bytes));
    return run;
}

// Every chunk joined where frames allow, or every chunk run on in its left
// neighbour's encoder (no overlap to join in): the encoders hand over input,
// frames and, for a run-on, the encoder itself across threads. A stream that
// only ran on is one encoder's: the single encoder's frames and main data,
// byte for byte (only the filler after the last frame's data may differ).
// One that joined has other main data, in as many bytes.
TEST(Mp3ParallelThreads, JoinsAndRunOnsHandOverAcrossThreads)
{
    QTemporaryDir dir;
    const std::vector<float> s = noise(20.0);
    const QByteArray one = single(dir.filePath("single.mp3"), s);
    ASSERT_FALSE(one.isEmpty());

    const Parallel joined = parallel(dir.filePath("joined.mp3"), s, 8);
    const Parallel ranOn = parallel(dir.filePath("ranon.mp3"), s, 0);
    ASSERT_FALSE(joined.bytes.isEmpty());
    ASSERT_FALSE(ranOn.bytes.isEmpty());
    EXPECT_EQ(joined.bytes.size(), one.size());
    const EncodedRun ours = frames(ranOn.bytes), theirs = frames(one), joins = frames(joined.bytes);
    EXPECT_EQ(ours.frames.size(), theirs.frames.size());
    EXPECT_GT(ours.mainData.size(), 100000u);
    EXPECT_TRUE(ours.mainData == theirs.mainData) << "one encoder's stream";
    EXPECT_EQ(joins.frames.size(), theirs.frames.size());
    EXPECT_FALSE(joins.mainData == theirs.mainData) << "several encoders' frames";
}

// The memory the encoders hold does not grow with the stream: 20 s and a
// minute both stay within four chunks' input as floats (most of a chunk
// unread, a chunk's kept for a join still to be decided, a piece or so of
// each chunk being fed) and a megabyte for frames and buffers, however the
// threads are scheduled, though the minute's input is far more than that.
// (How far under the bound each stays depends on the scheduling, so the two
// peaks are not compared with each other.)
TEST(Mp3ParallelThreads, MemoryHeldDoesNotGrowWithTheStream)
{
    QTemporaryDir dir;
    const ChunkPlan plan = ChunkPlan::make(Rate, 128, Channels, 1152, SmallChunk, 8);
    const long long chunkBytes = plan.inputEnd(0) * Channels * (long long)sizeof(float);
    const long long bound = 4 * chunkBytes + (1 << 20);
    const std::vector<float> shorter = noise(20.0), longer = noise(60.0);
    ASSERT_GT((long long)(longer.size() * sizeof(float)), 2 * bound) << "a stream the bound could not hold";
    const Parallel a = parallel(dir.filePath("a.mp3"), shorter, 8);
    const Parallel b = parallel(dir.filePath("b.mp3"), longer, 8);
    ASSERT_FALSE(a.bytes.isEmpty());
    ASSERT_FALSE(b.bytes.isEmpty());
    EXPECT_LE(a.heapPeak, bound) << "20 s";
    EXPECT_LE(b.heapPeak, bound) << "a minute";
}

// A file given up half-way (a failed row): the encoders stop wherever they
// are, and nothing is left running.
TEST(Mp3ParallelThreads, AbandonedMidStreamStopsTheEncoders)
{
    QTemporaryDir dir;
    const std::vector<float> s = noise(12.0);
    for (const int overlap : {8, 0}) {
        {
            OutputFile out(dir.filePath("given_up.mp3"));
            ASSERT_TRUE(out.open());
            auto sink = Mp3Sink::create(out, settings(), Rate, Channels, {2, SmallChunk, overlap});
            ASSERT_TRUE(sink);
            ASSERT_TRUE(feed(*sink, s, s.size() / Channels / 2));
        }
        EXPECT_FALSE(QFile::exists(dir.filePath("given_up.mp3")));
    }
}

} // namespace
