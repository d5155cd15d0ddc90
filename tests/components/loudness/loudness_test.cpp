#include "components/audio/factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr double Pi = 3.14159265358979323846;

// One stretch of a 1 kHz sine at a level in dBFS (peak), on every channel.
struct Stretch {
    double dbfs;
    double seconds;
};

std::vector<float> sine(const std::vector<Stretch> &stretches, int channels, double hz = 1000, double phase = 0)
{
    std::vector<float> samples;
    long long n = 0;
    for (const Stretch &s : stretches) {
        const double amplitude = std::pow(10.0, s.dbfs / 20);
        const long long frames = std::llround(s.seconds * Rate);
        for (long long i = 0; i < frames; ++i, ++n) {
            const float v = float(amplitude * std::sin(2 * Pi * hz * double(n) / Rate + phase));
            samples.insert(samples.end(), size_t(channels), v);
        }
    }
    return samples;
}

components::Loudness measure(const std::vector<float> &samples, int channels, bool truePeak = false,
                             std::uint64_t speakers = 0)
{
    auto meter = components::createLoudnessMeter();
    EXPECT_TRUE(meter->start(Rate, channels, speakers, truePeak));
    // In uneven pieces, as blocks arrive.
    const long long frames = (long long)samples.size() / channels;
    for (long long done = 0; done < frames;) {
        const long long n = std::min<long long>(12345, frames - done);
        EXPECT_TRUE(meter->add(samples.data() + done * channels, n));
        done += n;
    }
    return meter->result();
}

struct Case {
    const char *name;
    std::vector<Stretch> signal;
    double expected; // LUFS
};

class Tech3341 : public testing::TestWithParam<Case> {};

TEST_P(Tech3341, IntegratedLoudnessWithinATenth)
{
    EXPECT_NEAR(measure(sine(GetParam().signal, 2), 2).integrated, GetParam().expected, 0.1);
}

// Cases 1 to 5 of EBU Tech 3341: the first two ungated in effect, the
// others held at -23 only by the absolute and relative gates.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tech3341,
    testing::Values(Case{"Minus23", {{-23, 20}}, -23}, Case{"Minus33", {{-33, 20}}, -33},
                    Case{"RelativeGate", {{-36, 10}, {-23, 60}, {-36, 10}}, -23},
                    Case{"BothGates", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23},
                    Case{"LevelSteps", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(LoudnessMeter, MonoCountsItsOneChannelOnce)
{
    // BS.1770: a 0 dBFS 1 kHz sine in one channel reads -3.01 LUFS.
    EXPECT_NEAR(measure(sine({{0, 10}}, 1), 1).integrated, -3.01, 0.1);
}

// The same tone on every channel: each speaker adds its weight to the mono
// reading (BS.1770: LFE none, 60 to 120 degrees off centre 1.41, else 1).
struct Layout {
    const char *name;
    std::uint64_t speakers;
    int channels;
    double weights;
};

class Speakers : public testing::TestWithParam<Layout> {};

TEST_P(Speakers, EachChannelCountsByWhereItStands)
{
    const Layout &l = GetParam();
    const double mono = measure(sine({{-20, 10}}, 1), 1).integrated;
    EXPECT_NEAR(measure(sine({{-20, 10}}, l.channels), l.channels, false, l.speakers).integrated,
                mono + 10 * std::log10(l.weights), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Speakers,
    testing::Values(Layout{"TwoPointOne", 0xB, 3, 2}, Layout{"Quad", 0x33, 4, 2 + 2 * 1.41},
                    Layout{"FivePointOne", 0x3F, 6, 3 + 2 * 1.41}, Layout{"FivePointOneSide", 0x60F, 6, 3 + 2 * 1.41},
                    // The back pair behind the sides stands past 120 degrees.
                    Layout{"SevenPointOne", 0x63F, 8, 5 + 2 * 1.41},
                    // No mask: libebur128's order, left right centre LFE surrounds.
                    Layout{"UnknownSix", 0, 6, 3 + 2 * 1.41}),
    [](const testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

TEST(LoudnessMeter, SilenceAndSignalsBelowTheAbsoluteGateAreSilent)
{
    EXPECT_TRUE(measure(std::vector<float>(size_t(Rate) * 4, 0.0f), 2).silent());
    EXPECT_TRUE(measure(sine({{-75, 5}}, 2), 2).silent());
    EXPECT_FALSE(measure(sine({{-60, 5}}, 2), 2).silent());
}

TEST(LoudnessMeter, ASoundShorterThanOneBlockIsMeasuredWhole)
{
    EXPECT_NEAR(measure(sine({{-20, 0.15}}, 2), 2).integrated, measure(sine({{-20, 10}}, 2), 2).integrated, 0.2);
    EXPECT_NEAR(measure(sine({{-30, 0.39}}, 1), 1).integrated, -33.01, 0.2);
    EXPECT_TRUE(measure(sine({{-75, 0.2}}, 2), 2).silent());
}

TEST(LoudnessMeter, TruePeakFindsThePeakBetweenSamples)
{
    // A quarter of the rate at 45 degrees: every sample at 0.707 of the crest.
    const auto found = measure(sine({{-6, 2}}, 2, Rate / 4.0, Pi / 4), 2, true);
    const double crest = std::pow(10.0, -6.0 / 20);
    EXPECT_NEAR(found.samplePeak, crest / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(20 * std::log10(found.truePeak / crest), 0.0, 0.3);
}

TEST(LoudnessMeter, TruePeakOnlyWhenAskedFor)
{
    const auto found = measure(sine({{-6, 1}}, 2), 2, false);
    EXPECT_EQ(found.truePeak, 0.0);
    EXPECT_NEAR(found.samplePeak, std::pow(10.0, -6.0 / 20), 1e-3);
}

TEST(LoudnessMeter, StartForgetsThePreviousStreamAndRefusesUnusableFormats)
{
    auto meter = components::createLoudnessMeter();
    const auto loud = sine({{-10, 3}}, 2);
    ASSERT_TRUE(meter->start(Rate, 2, 0, false));
    meter->add(loud.data(), (long long)loud.size() / 2);
    const auto quiet = sine({{-30, 3}}, 2);
    ASSERT_TRUE(meter->start(Rate, 2, 0, false));
    meter->add(quiet.data(), (long long)quiet.size() / 2);
    EXPECT_NEAR(meter->result().integrated, -30, 0.1);

    EXPECT_FALSE(meter->start(0, 2, 0, false));
    EXPECT_FALSE(meter->start(Rate, 0, 0, false));
    EXPECT_FALSE(meter->add(quiet.data(), 10));
}

} // namespace
