#include "components/audio/writer/mp3frame.h"
#include "components/audio/writer/mp3parallel.h"
#include "components/audio/writer/mp3reservoir.h"
#include "components/audio/writer/mp3sink.h"
#include "components/audio/writer/outputfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace components;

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
    std::size_t joins = 0;
    int runOns = 0;
    long long peakHeld = 0;
    int frameSamples = 0;
    int tailFrames = 0;
};

Parallel parallel(const QString &path, const std::vector<float> &s, int overlap)
{
    Parallel p;
    OutputFile out(path);
    if (!out.open())
        return p;
    auto sink = Mp3ParallelSink::create(out, settings(), Rate, Channels, 2, SmallChunk, overlap);
    if (!sink || !feed(*sink, s, s.size() / Channels) || !sink->finish() || !out.commit())
        return p;
    p.joins = sink->joins().size();
    p.runOns = sink->serialJoins();
    p.peakHeld = sink->peakHeld();
    p.frameSamples = sink->frameSamples();
    p.tailFrames = sink->tailFrames();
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
    const std::size_t chunks = std::size_t(s.size() / Channels / std::size_t(joined.frameSamples)) / SmallChunk;
    EXPECT_GE(joined.joins, chunks - 1);
    EXPECT_EQ(joined.runOns, 0);
    EXPECT_EQ(ranOn.joins, 0u);
    EXPECT_GE(ranOn.runOns, int(chunks) - 1);
    EXPECT_EQ(joined.bytes.size(), one.size());
    const EncodedRun ours = frames(ranOn.bytes), theirs = frames(one);
    EXPECT_EQ(ours.frames.size(), theirs.frames.size());
    EXPECT_GT(ours.mainData.size(), 100000u);
    EXPECT_TRUE(ours.mainData == theirs.mainData) << "one encoder's stream";

    // The input held for the encoders stays within four chunks' input of the
    // stream's eight, however the threads are scheduled: most of a chunk
    // unread, a chunk's kept for a join still to be decided and one for a
    // run-on to resume, and a piece or so of each chunk being fed.
    EXPECT_LE(joined.peakHeld, 4LL * (SmallChunk + joined.tailFrames) * joined.frameSamples);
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
            auto sink =
                Mp3ParallelSink::create(out, settings(), Rate, Channels, 2, SmallChunk, overlap);
            ASSERT_TRUE(sink);
            ASSERT_TRUE(feed(*sink, s, s.size() / Channels / 2));
        }
        EXPECT_FALSE(QFile::exists(dir.filePath("given_up.mp3")));
    }
}

} // namespace
