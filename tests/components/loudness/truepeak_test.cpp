#include "components/audio/loudness/truepeak.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Signal {
    const char *name;
    int rate;
    int channels;
    std::vector<float> (*make)(int rate, int channels);
};

void PrintTo(const Signal &s, std::ostream *os)
{
    *os << s.name;
}

std::vector<float> noise(int rate, int channels)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> s(std::size_t(rate) * 3 * std::size_t(channels));
    for (float &v : s)
        v = uniform(random);
    return s;
}

// A quarter of the rate at 45 degrees, 1 s in: every sample at 0.707 of the crest.
std::vector<float> quarterRate(int rate, int channels)
{
    std::vector<float> s;
    for (int i = 0; i < rate * 2; ++i) {
        const float v = i < rate ? 0.1f : float(0.5 * std::sin(Pi / 2 * i + Pi / 4));
        s.insert(s.end(), std::size_t(channels), v);
    }
    return s;
}

// Loud noise, a quiet stretch the meter may pass over, then a quarter-rate
// sine whose samples stay under the noise's peak while its crest tops it.
std::vector<float> peakAfterQuiet(int rate, int channels)
{
    std::vector<float> s = noise(rate, channels);
    s.resize(std::size_t(rate) * std::size_t(channels)); // 1 s at up to 0.5
    s.insert(s.end(), std::size_t(rate) * std::size_t(channels), 0.01f);
    for (int i = 0; i < rate; ++i)
        s.insert(s.end(), std::size_t(channels), float(0.6 * std::sin(Pi / 2 * i + Pi / 4)));
    return s;
}

// 20 Hz to the Nyquist frequency over 4 s, louder on the second channel.
std::vector<float> chirp(int rate, int channels)
{
    std::vector<float> s;
    const double seconds = 4, top = rate / 2.0;
    for (int i = 0; i < int(seconds * rate); ++i) {
        const double t = double(i) / rate;
        const double phase = 2 * Pi * (20 * t + (top - 20) * t * t / (2 * seconds));
        for (int c = 0; c < channels; ++c)
            s.push_back(float((0.3 + 0.3 * c) * std::sin(phase)));
    }
    return s;
}

double reference(const std::vector<float> &s, int rate, int channels)
{
    ebur128_state *state = ebur128_init(unsigned(channels), unsigned(rate), EBUR128_MODE_TRUE_PEAK);
    EXPECT_NE(state, nullptr);
    EXPECT_EQ(ebur128_add_frames_float(state, s.data(), s.size() / std::size_t(channels)), EBUR128_SUCCESS);
    double peak = 0;
    for (int c = 0; c < channels; ++c) {
        double value = 0;
        EXPECT_EQ(ebur128_true_peak(state, unsigned(c), &value), EBUR128_SUCCESS);
        peak = std::max(peak, value);
    }
    ebur128_destroy(&state);
    return peak;
}

class TruePeak : public testing::TestWithParam<Signal> {};

// The same interpolation as libebur128's, in any piece sizes, with the
// stretches it passes over unable to hide a peak.
TEST_P(TruePeak, MatchesLibebur128WithinAHundredthOfADecibel)
{
    const Signal &c = GetParam();
    const std::vector<float> s = c.make(c.rate, c.channels);
    components::TruePeakMeter meter;
    ASSERT_TRUE(meter.start(c.rate, c.channels));
    const long long frames = (long long)s.size() / c.channels;
    for (long long done = 0, piece = 1; done < frames; piece = piece * 3 + 7) {
        const long long n = std::min(piece, frames - done);
        meter.add(s.data() + done * c.channels, n);
        done += n;
    }
    EXPECT_NEAR(20 * std::log10(meter.peak()), 20 * std::log10(reference(s, c.rate, c.channels)), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Signals, TruePeak,
                         testing::Values(Signal{"noise_44k_stereo", 44100, 2, noise},
                                         Signal{"quarter_rate_48k_mono", 48000, 1, quarterRate},
                                         Signal{"chirp_44k_stereo", 44100, 2, chirp},
                                         Signal{"peak_after_quiet_44k_stereo", 44100, 2, peakAfterQuiet},
                                         Signal{"chirp_96k_stereo", 96000, 2, chirp},
                                         Signal{"noise_192k_mono", 192000, 1, noise}),
                         [](const testing::TestParamInfo<Signal> &info) { return std::string(info.param.name); });

TEST(TruePeakMeter, StartForgetsThePreviousStreamAndRefusesUnusableFormats)
{
    components::TruePeakMeter meter;
    ASSERT_TRUE(meter.start(44100, 1));
    const std::vector<float> loud(1000, 0.9f), quiet(1000, 0.1f);
    meter.add(loud.data(), 1000);
    ASSERT_TRUE(meter.start(44100, 1));
    meter.add(quiet.data(), 1000);
    EXPECT_LT(meter.peak(), 0.2); // the step from silence overshoots a little
    EXPECT_FALSE(meter.start(0, 1));
    EXPECT_FALSE(meter.start(44100, 0));
}

} // namespace
