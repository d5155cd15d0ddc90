/*
 * Checks WAV output end to end. Parameterized cases write a tone at one rate and channel count,
 * ask for another, then probe the format and decode the file to compare its length and per-channel
 * peak. With the format unchanged, every sample is compared with the input, bounding the worst and
 * the mean error. A WavSink with a tiny byte limit must refuse the write that crosses it and still
 * close with what came before.
 */
#include "components/audio/writer/audiowriter.h"
#include "components/audio/writer/outputfile.h"
#include "components/audio/writer/wavsink.h"
#include "writer_support.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using components::AudioWriter;
using namespace writertest;

namespace {

// One conversion case; outPeaks needs an entry for each of the outChannels output channels.
struct WavCase {
    const char *name;
    int inRate;
    std::vector<float> inAmps; // one per input channel
    int outRate, outChannels;
    std::vector<double> outPeaks;
};

std::ostream &operator<<(std::ostream &os, const WavCase &c)
{
    return os << c.name;
}

class WavFormats : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavFormats, WritesTheAskedFormatAtTheRightLengthAndLevel)
{
    const WavCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("out.WAV");
    // An odd length, 1.5 s plus 77 frames: 22050 Hz gives 33152 frames.
    const int frames = c.inRate * 3 / 2 + 77;

    AudioWriter writer;
    writer.setWaveFormat(c.outRate, c.outChannels, 16);
    ASSERT_TRUE(writer.create(path));
    ASSERT_TRUE(writer.setInputFormat(c.inRate, int(c.inAmps.size())));
    ASSERT_TRUE(feed(writer, c.inRate, c.inAmps, frames, 7000));
    ASSERT_TRUE(writer.close());

    const auto info = probe(path);
    EXPECT_EQ(info.value("codec_name"), "pcm_s16le");
    EXPECT_EQ(info.value("sample_rate").toInt(), c.outRate);
    EXPECT_EQ(info.value("channels").toInt(), c.outChannels);
    EXPECT_EQ(info.value("bits_per_sample").toInt(), 16);

    const Decoded d = decode(path);
    ASSERT_TRUE(d.ok);
    // Length scales by the rate ratio: at 48000 Hz, 72077 input frames become about 66220.7 at
    // 44100, within one frame.
    EXPECT_NEAR(d.frames(), double(frames) * c.outRate / c.inRate, 1.0);
    for (int ch = 0; ch < c.outChannels; ++ch)
        EXPECT_NEAR(d.peak(ch), c.outPeaks[std::size_t(ch)], 0.01) << "channel " << ch;
}

// A duplicated mono keeps 0.5 on both sides, and a mix to mono averages 0.6 and 0.2 to 0.4. At
// full scale, 1.5 and -1.0 both come out clipped at 1.0.
const WavCase wavCases[] = {
    {"mono22k_to_cd_quality", 22050, {0.5f}, 44100, 2, {0.5, 0.5}},
    {"mono22k_as_is", 22050, {0.5f}, 22050, 1, {0.5}},
    {"stereo_mixed_to_mono", 44100, {0.6f, 0.2f}, 44100, 1, {0.4}},
    {"stereo48k_to_44k", 48000, {0.6f, 0.2f}, 44100, 2, {0.6, 0.2}},
    {"full_scale_clips_safely", 44100, {1.5f, -1.0f}, 44100, 2, {1.0, 1.0}},
};
// gtest names allow only letters, digits and underscores, so case names must keep to them and be
// unique.
INSTANTIATE_TEST_SUITE_P(Writer, WavFormats, ::testing::ValuesIn(wavCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Unchanged format: every sample is the input's within the dither's +-1 LSB
// plus rounding, and the two sides of a duplicated mono stay together.
TEST(WavWriter, SamplesMatchTheInputWithinDither)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("same.wav");
    const int rate = 22050, frames = 30000;
    AudioWriter writer;
    writer.setWaveFormat(rate, 2, 16);
    ASSERT_TRUE(writer.create(path));
    ASSERT_TRUE(writer.setInputFormat(rate, 2));
    const auto block = sine(rate, {0.7f, -0.3f}, 0, frames);
    ASSERT_TRUE(writer.write(block));
    ASSERT_TRUE(writer.close());

    const Decoded d = decode(path);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.samples.size(), block.samples.size());
    int worst = 0;
    long long sum = 0;
    for (std::size_t i = 0; i < d.samples.size(); ++i) {
        // The expected 16-bit value is the input scaled by 32768 and rounded: 0.7 gives 22938.
        const int err = d.samples[i] - int(std::lround(block.samples[i] * 32768.0));
        worst = std::max(worst, std::abs(err));
        sum += err;
    }
    EXPECT_LE(worst, 2);
    // The mean error over all samples must stay under 0.05 of a step.
    EXPECT_LT(std::abs(double(sum) / double(d.samples.size())), 0.05) << "dither is biased";
}

// A file must not pass 4 GiB: the write that would take it over the limit is
// refused and the file keeps what came before, with true sizes.
TEST(WavWriter, RefusesWritesPastTheSizeLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("limit.wav");
    components::OutputFile out(path);
    ASSERT_TRUE(out.open());
    // 1000 mono frames take 2000 bytes after the 44-byte header, 2044 in all; another 1000 would
    // reach 4044, over 4000.
    const std::uint64_t limit = 4 * 1000;
    auto sink = components::WavSink::create(out, 8000, 1, 8000, 1, 0, limit);
    ASSERT_TRUE(sink);
    const auto first = sine(8000, {0.5f}, 0, 1000);
    ASSERT_TRUE(sink->write(first.samples.data(), 1000));
    const auto second = sine(8000, {0.5f}, 1000, 1000);
    EXPECT_FALSE(sink->write(second.samples.data(), 1000));
    // Finishing still succeeds after the refusal and writes sizes matching the 1000 frames kept.
    ASSERT_TRUE(sink->finish());
    ASSERT_TRUE(out.commit());

    EXPECT_EQ(decode(path).frames(), 1000);
    EXPECT_EQ(readAll(path).size(), 44 + 2000);
}

} // namespace
