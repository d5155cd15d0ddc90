#include "components/audio/writer/audiowriter.h"
#include "components/audio/writer/chunkinput.h"
#include "components/audio/writer/chunkjob.h"
#include "components/audio/writer/chunkplan.h"
#include "components/audio/writer/mp3frame.h"
#include "components/audio/writer/mp3reservoir.h"
#include "components/audio/writer/mp3sink.h"
#include "components/audio/writer/outputfile.h"
#include "support/files.h"
#include "support/media.h"
#include "writer_support.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace components;
using namespace writertest;

namespace {

constexpr int SmallChunk = 98; // frames: 2.6 s at 44.1 kHz, so a 20 s signal has several joins
constexpr int DecoderDelay = 576 + 529;

struct Signal {
    int rate = 44100;
    int channels = 2;
    std::vector<float> samples; // interleaved
    int frames() const { return int(samples.size()) / channels; }
};

Signal sweep(double seconds, int rate, int channels)
{
    Signal s{rate, channels, std::vector<float>(std::size_t(seconds * rate) * std::size_t(channels))};
    const double f0 = 30.0, f1 = rate * 0.36, k = std::log(f1 / f0) / seconds;
    for (int i = 0; i < s.frames(); ++i) {
        const double t = double(i) / rate;
        const double phase = 2 * writertest::Pi * f0 * (std::exp(k * t) - 1) / k;
        for (int c = 0; c < channels; ++c)
            s.samples[std::size_t(i * channels + c)] = float((0.5 - 0.1 * c) * std::sin(phase + c));
    }
    return s;
}

Signal noise(double seconds, int rate, int channels)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-0.3f, 0.3f);
    Signal s{rate, channels, std::vector<float>(std::size_t(seconds * rate) * std::size_t(channels))};
    for (float &v : s.samples)
        v = u(gen);
    return s;
}

// Noise bursts of 20 ms, four a second: transients make the encoder switch
// to short windows, also around the joins.
Signal bursts(double seconds, int rate, int channels)
{
    Signal s = noise(seconds, rate, channels);
    for (int i = 0; i < s.frames(); ++i)
        if (i % (rate / 4) > rate / 50)
            for (int c = 0; c < channels; ++c)
                s.samples[std::size_t(i * channels + c)] =
                    0.02f * float(std::sin(2 * writertest::Pi * 300.0 * i / rate));
    return s;
}

Signal silence(double seconds, int rate, int channels)
{
    return {rate, channels, std::vector<float>(std::size_t(seconds * rate) * std::size_t(channels))};
}

struct Encoded {
    QByteArray id3;   // the ReplayGain tag, when asked for
    QByteArray bytes; // the MP3 stream after it
    Decoded decoded;
};

// chunkFrames 0: the single encoder.
Encoded encode(const QString &path, const Signal &s, int bitrate, int quality, int chunkFrames,
               bool replayGain = false)
{
    Mp3Settings settings;
    settings.bitrate = bitrate;
    settings.replayGain = replayGain;
    settings.quality = quality;
    Encoded e;
    OutputFile out(path);
    if (!out.open())
        return e;
    Mp3Split split;
    if (chunkFrames) {
        split.threads = 2;
        split.chunkFrames = chunkFrames;
    }
    const auto sink = Mp3Sink::create(out, settings, s.rate, s.channels, split);
    if (!sink)
        return e;
    for (int at = 0; at < s.frames(); at += 10000)
        if (!sink->write(s.samples.data() + std::size_t(at * s.channels),
                         std::min(10000, s.frames() - at)))
            return e;
    if (!sink->finish() || !out.commit())
        return e;
    e.bytes = readFile(path);
    if (e.bytes.startsWith("ID3")) {
        // The ReplayGain tag ahead of the stream: its size is stored seven bits a byte.
        const int size = 10 + ((e.bytes[6] << 21) | (e.bytes[7] << 14) | (e.bytes[8] << 7) | e.bytes[9]);
        e.id3 = e.bytes.left(size);
        e.bytes.remove(0, size);
    }
    e.decoded = decode(path);
    return e;
}

double snr(const Signal &s, const Decoded &d, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min({to, s.samples.size(), d.samples.size()});
    double sig = 0, err = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double x = s.samples[i], y = d.samples[i] / 32768.0;
        sig += x * x;
        err += (x - y) * (x - y);
    }
    return 10 * std::log10(sig / std::max(err, 1e-12));
}

int maxJump(const Decoded &d, std::size_t from, std::size_t to)
{
    int worst = 0;
    to = std::min(to, d.samples.size());
    for (std::size_t i = std::max(from, std::size_t(d.channels)); i < to; ++i)
        worst = std::max(worst, std::abs(d.samples[i] - d.samples[i - std::size_t(d.channels)]));
    return worst;
}

std::uint32_t big(const QByteArray &b, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

struct SignalCase {
    const char *name;
    Signal (*make)(double, int, int);
    double seconds;
    int rate = 44100;
    int channels = 2;
    int bitrate = 128;
    bool replayGain = false;
};

std::ostream &operator<<(std::ostream &os, const SignalCase &c)
{
    return os << c.name;
}

class ParallelMp3 : public ::testing::TestWithParam<SignalCase> {};

// The parallel stream against the single encoder's: same length to the
// sample, same frame sizes, an info tag for the whole stream, and quality
// at least as close to the single encode as a neighbouring quality setting.
TEST_P(ParallelMp3, MatchesTheSingleEncoder)
{
    const SignalCase &c = GetParam();
    const Signal s = c.make(c.seconds, c.rate, c.channels);
    QTemporaryDir dir;
    const Encoded single = encode(dir.filePath("single.mp3"), s, c.bitrate, 9, 0, c.replayGain);
    const Encoded neighbour = encode(dir.filePath("neighbour.mp3"), s, c.bitrate, 6, 0);
    const Encoded par =
        encode(dir.filePath("parallel.mp3"), s, c.bitrate, 9, SmallChunk, c.replayGain);
    ASSERT_TRUE(single.decoded.ok && neighbour.decoded.ok && par.decoded.ok);

    const bool tagged = single.bytes.left(200).contains("Info");
    // Without the tag the decoder cannot know the delay: then as long as the single encode.
    EXPECT_EQ(par.decoded.frames(), tagged ? s.frames() : single.decoded.frames())
        << "gapless, exact length";
    EXPECT_EQ(par.bytes.size(), single.bytes.size()) << "every frame the size of a single encode";
    EXPECT_EQ(par.id3, single.id3) << "one meter over the same input";
    EXPECT_EQ(par.id3.contains("REPLAYGAIN_TRACK_GAIN"), c.replayGain);

    // Info tag: counts, delay and padding as the single encoder writes them;
    // music CRC over the audio frames, tag CRC over the tag.
    const int x = par.bytes.indexOf("Info");
    ASSERT_EQ(x, single.bytes.indexOf("Info"));
    if (x < 0)
        return; // frames too small for the tag: LAME writes none
    const int lame = x + 120;
    EXPECT_EQ(big(par.bytes, x + 8, 4), big(single.bytes, x + 8, 4)) << "frames";
    EXPECT_EQ(big(par.bytes, x + 12, 4), std::uint32_t(par.bytes.size())) << "bytes";
    // Encoder, ReplayGain, flags, delay and padding, preset: as the single encoder wrote them.
    EXPECT_EQ(par.bytes.mid(lame, 28).toHex(), single.bytes.mid(lame, 28).toHex());
    EXPECT_EQ(big(par.bytes, lame + 28, 4), std::uint32_t(par.bytes.size())) << "music length";
    const auto *raw = reinterpret_cast<const std::uint8_t *>(par.bytes.constData());
    mp3frame::Frame tagFrame;
    ASSERT_TRUE(mp3frame::parse(raw, std::size_t(par.bytes.size()), &tagFrame));
    const int tagBytes = tagFrame.bytes;
    EXPECT_EQ(big(par.bytes, lame + 32, 2),
              mp3frame::crc16(raw + tagBytes, std::size_t(par.bytes.size() - tagBytes)))
        << "music CRC";
    EXPECT_EQ(big(par.bytes, lame + 34, 2), mp3frame::crc16(raw, std::size_t(lame + 34)));

    if (c.make == silence) {
        EXPECT_LE(maxJump(par.decoded, 0, SIZE_MAX), 2) << "silence stays silent";
        return;
    }
    // Overall, and in one second around each chunk boundary, where the next
    // chunk took over in the overlap after it.
    const double bound = std::abs(snr(s, single.decoded) - snr(s, neighbour.decoded)) + 0.1;
    EXPECT_GE(snr(s, par.decoded), snr(s, single.decoded) - bound);
    const std::size_t ch = std::size_t(s.channels);
    const int frameSamples = s.rate >= 32000 ? 1152 : 576;
    const ChunkPlan plan = ChunkPlan::make(s.rate, c.bitrate, s.channels, frameSamples, SmallChunk, 8);
    for (long long k = 0; plan.inputEnd(k) <= s.frames(); ++k) {
        const long long join = plan.boundary(k);
        const std::size_t at = std::size_t(join * frameSamples - DecoderDelay) * ch;
        const std::size_t from = at - std::size_t(s.rate) * ch, to = at + std::size_t(s.rate) * ch;
        const double window = std::abs(snr(s, single.decoded, from, to)
                                       - snr(s, neighbour.decoded, from, to))
                              + 0.5;
        EXPECT_GE(snr(s, par.decoded, from, to), snr(s, single.decoded, from, to) - window)
            << "around the join at frame " << join;
        // A click: a step larger than the single encode has there.
        const std::size_t near = 4 * std::size_t(frameSamples) * ch;
        const std::size_t past = near + std::size_t(plan.overlap * frameSamples) * ch;
        const int own = maxJump(single.decoded, at - near, at + past);
        EXPECT_LE(maxJump(par.decoded, at - near, at + past), own + std::max(16, own / 10))
            << "click at the join at frame " << join;
    }
}

const SignalCase signalCases[] = {
    {"sweep", sweep, 20.0},
    {"noise", noise, 12.0},
    {"bursts", bursts, 12.0},
    {"silence", silence, 8.0},
    {"tenth_of_a_second", sweep, 0.1},
    {"shorter_than_a_chunk", noise, 2.0},
    {"mono_22050", sweep, 12.0, 22050, 1},
    {"no_room_for_the_tag", sweep, 8.0, 44100, 2, 32},
    {"replaygain_of_the_whole_stream", bursts, 12.0, 44100, 2, 128, true},
};
INSTANTIATE_TEST_SUITE_P(Signals, ParallelMp3, ::testing::ValuesIn(signalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A writer closed early (Stop) on the default path, past a chunk join:
// a valid file of exactly what was written.
TEST(ParallelMp3Writer, EarlyCloseLeavesAValidShorterFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stopped.mp3");
    AudioWriter writer;
    writer.encoder()->SetEncoderBitrate(128);
    ASSERT_TRUE(writer.create(path));
    ASSERT_TRUE(writer.setInputFormat(44100, 2));
    const int written = 30 * 44100 + 777; // of a minute
    ASSERT_TRUE(feed(writer, 44100, {0.5f, 0.3f}, written, 4410));
    ASSERT_TRUE(writer.close());

    EXPECT_TRUE(readFile(path).left(200).contains("Info"));
    const Decoded d = decode(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.frames(), written);
    EXPECT_NEAR(d.peak(0), 0.5, 0.05);
}

// Chunks cut for LAME's CBR frames: on the padding period (which repeats
// every 49 frames at 44.1 kHz, every frame at 48 kHz), with a warm-up of at
// least 16 frames, and input past the overlap for the frames whose main data
// may still be laid into the last payload.
TEST(ChunkPlan, CutsOnThePaddingPeriodWithRoomForTheReservoir)
{
    struct Case {
        const char *name;
        int rate, kbps, channels, frameSamples, chunkFrames;
        int expectedChunk, expectedWarmup, expectedMargin;
    } cases[] = {
        {"cd_128", 44100, 128, 2, 1152, 0, 931, 49, 3},
        {"cd_32_small_frames", 44100, 32, 2, 1152, 0, 931, 49, 9},
        {"dat_128_no_padding", 48000, 128, 2, 1152, 0, 1000, 16, 3},
        {"mpeg2_mono", 22050, 64, 1, 576, 0, 931, 49, 3},
        {"asked_below_warmup_and_overlap", 44100, 128, 2, 1152, 10, 98, 49, 3},
    };
    for (const Case &c : cases) {
        const ChunkPlan p = ChunkPlan::make(c.rate, c.kbps, c.channels, c.frameSamples, c.chunkFrames, 8);
        EXPECT_EQ(p.chunkFrames, c.expectedChunk) << c.name;
        EXPECT_EQ(p.warmup, c.expectedWarmup) << c.name;
        EXPECT_EQ(p.margin, c.expectedMargin) << c.name;
        EXPECT_EQ(p.first(0), 0) << c.name;
        EXPECT_EQ(p.first(3) % mp3frame::paddingPeriod(c.rate, c.kbps), 0) << c.name;
        // The next chunk's encoder starts before this one's input ends.
        EXPECT_LT(p.inputStart(4), p.inputEnd(3)) << c.name;
    }
}

// Two chunks' jobs, as the plan cuts a stream of noise, fed and ended on
// this thread: the first parked at its input's end, the second flushed.
struct TwoJobs {
    std::unique_ptr<ChunkJob> left, right;
    ChunkPlan plan;
};

TwoJobs twoJobs(const Signal &s, int overlap)
{
    Mp3Settings settings;
    settings.bitrate = 128;
    TwoJobs j;
    j.plan = ChunkPlan::make(s.rate, 128, s.channels, 1152, SmallChunk, overlap);
    const auto input = [&](long long from, long long to) {
        ChunkInput in;
        in.append(s.samples.data() + from * s.channels, std::size_t((to - from) * s.channels));
        return in;
    };
    j.left = ChunkJob::create(settings, s.rate, s.channels, true, 0);
    j.right = ChunkJob::create(settings, s.rate, s.channels, false, j.plan.first(1));
    if (!j.left || !j.right || !j.left->feed(input(0, j.plan.inputEnd(0)), 0) || !j.left->park()
        || !j.right->feed(input(j.plan.inputStart(1), s.frames()), 0) || !j.right->flush())
        j.left.reset();
    return j;
}

// The next chunk takes over within the overlap after the boundary; with no
// overlap there is nowhere to join, and the left encoder must run on.
TEST(ParallelMp3Join, JobsJoinInTheOverlapOrNowhere)
{
    const Signal s = noise(2 * SmallChunk * 1152.0 / 44100 + 0.5, 44100, 2);
    QTemporaryDir dir;
    for (const int overlap : {8, 0}) {
        const TwoJobs j = twoJobs(s, overlap);
        ASSERT_TRUE(j.left) << overlap;
        EXPECT_FALSE(j.left->tag().empty()) << "the stream's first job holds the info tag";
        EXPECT_TRUE(j.right->tag().empty());
        OutputFile out(dir.filePath("joined.mp3"));
        ASSERT_TRUE(out.open());
        StreamJoiner joiner(out, 1152);
        const long long boundary = j.plan.boundary(0);
        const long long join = joiner.chooseJoin(j.left->run(), j.right->run(), boundary, overlap, true);
        if (overlap == 0) {
            EXPECT_EQ(join, -1);
            continue;
        }
        EXPECT_GE(join, boundary);
        EXPECT_LT(join, boundary + overlap);
        // Joined there, the stream is as long as the input to the sample.
        std::vector<std::uint8_t> tag;
        ASSERT_TRUE(joiner.place(j.left->run(), j.left->tag(), join)
                    && joiner.place(j.right->run(), {}, j.right->run().end())
                    && joiner.finish(s.frames(), 0, tag));
        ASSERT_FALSE(tag.empty());
        ASSERT_TRUE(out.overwrite(0, tag.data(), tag.size()) && out.commit());
        const Decoded d = decode(dir.filePath("joined.mp3"));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.frames(), s.frames());
    }
}

mp3frame::Frame frame(int mainDataBegin, int mainDataBytes, int blockType = 0)
{
    mp3frame::Frame f;
    f.bytes = 417;
    f.sideInfoOffset = 4;
    f.sideInfoBytes = 32; // payload 381 bytes
    f.maxBack = 511;
    f.channels = 2;
    f.mainDataBegin = mainDataBegin;
    f.mainDataBits = mainDataBytes * 8;
    f.lastBlockType[0] = f.lastBlockType[1] = blockType;
    return f;
}

EncodedRun run(long long first, const std::vector<mp3frame::Frame> &frames)
{
    EncodedRun r;
    r.first = first;
    r.frames = frames;
    return r;
}

// Where the next encoder may take over, from frame 10 on, with `room` bytes
// of reservoir behind frame 10; -1 sends the stretch to one encoder.
TEST(ParallelMp3Join, TakesOverWhereWindowsAgreeAndTheReservoirHolds)
{
    const std::vector<mp3frame::Frame> plain(20, frame(0, 381));
    struct Case {
        const char *name;
        std::vector<mp3frame::Frame> right; // frames 5..24
        int room;
        bool rightIsLast;
        long long expected;
    } cases[] = {
        {"room_enough", plain, 100, false, 10},
        {"windows_differ_before_10", [&] {
             auto r = plain;
             r[4] = frame(0, 381, 2); // frame 9 short in right, long in left
             return r;
         }(), 100, false, 11},
        {"reservoir_too_small", std::vector<mp3frame::Frame>(20, frame(300, 681)), 100, false, -1},
        {"never_as_roomy_not_last", std::vector<mp3frame::Frame>(20, frame(200, 381)), 100, false,
         -1},
        {"never_as_roomy_but_all_fit_to_the_end",
         std::vector<mp3frame::Frame>(20, frame(200, 381)), 100, true, 10},
    };
    const EncodedRun left = run(0, plain);
    for (const Case &c : cases)
        EXPECT_EQ(chooseJoin(left, run(5, c.right), 10, 18, c.room, c.rightIsLast), c.expected)
            << c.name;
}

// The bytes LAME makes of what feed hands it, flushed.
std::vector<unsigned char> lameBytes(int channels,
                                     const std::function<bool(lame_global_struct *, std::vector<unsigned char> &,
                                                              const Mp3Output &)> &feed)
{
    Mp3Settings settings;
    settings.bitrate = 128;
    std::vector<unsigned char> bytes, buffer(mp3BufferBytes());
    const Mp3Output keep = [&bytes](const unsigned char *b, std::size_t n) {
        bytes.insert(bytes.end(), b, b + n);
        return true;
    };
    LameHandle lame;
    EXPECT_TRUE(lame && configureLame(lame.get(), settings, 44100, channels, false));
    EXPECT_TRUE(feed(lame.get(), buffer, keep) && flushFrames(lame.get(), buffer, keep));
    return bytes;
}

// Chunk input gives LAME the samples it was handed, in the same calls, from
// any frame on: while every sample is a 16-bit value (held as such), and
// once one is not (-0.0, a fraction or a value out of range turns all of it
// into floats, bit for bit). LAME itself asserts on NaN, so none is fed.
TEST(ChunkInput, EncodesToTheBytesOfItsFloatInput)
{
    constexpr int Channels = 2, Frames = 300000, From = 1000;
    std::vector<float> samples;
    for (int i = 0; i < Frames * Channels; ++i)
        samples.push_back(float(std::lround(12000 * std::sin(i * 0.003) + (i * 37LL % 200))) / 32768.0f);
    const auto fromFloats = [](const std::vector<float> &s) {
        return lameBytes(Channels, [&](lame_global_struct *lame, std::vector<unsigned char> &buffer,
                                       const Mp3Output &keep) {
            return encodeFrames(lame, s.data() + From * Channels, Frames - From, Channels, buffer, keep);
        });
    };
    const auto fromInput = [](const std::vector<float> &s) {
        ChunkInput input;
        for (std::size_t at = 0; at < s.size(); at += 7919)
            input.append(s.data() + at, std::min<std::size_t>(7919, s.size() - at));
        return lameBytes(Channels, [&](lame_global_struct *lame, std::vector<unsigned char> &buffer,
                                       const Mp3Output &keep) {
            return input.encode(lame, Channels, buffer, keep, From);
        });
    };
    const auto sixteenBit = fromFloats(samples);
    ASSERT_GT(sixteenBit.size(), 100000u);
    EXPECT_TRUE(fromInput(samples) == sixteenBit);
    for (const float odd : {0.5f / 32768.0f, 1e-30f, -0.0f, 1.0f, -1.0f - 1.0f / 32768.0f}) {
        std::vector<float> other = samples;
        other[123457] = odd;
        const auto expected = fromFloats(other);
        EXPECT_TRUE(fromInput(other) == expected) << odd;
    }
}

} // namespace
