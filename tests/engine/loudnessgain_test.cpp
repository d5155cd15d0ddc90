/*
 * Checks the gain chosen for a -18 LUFS target under a -1 dBTP ceiling, together with its limited
 * flag and summary text, across a table of measured sources.
 */
#include "engine/loudnessgain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct GainCase {
    const char *name;
    double lufs, truePeakDb; // the source
    double expectedGain;
    bool limited;
    const char *summary;
};

class LoudnessGainChoice : public testing::TestWithParam<GainCase> {};

TEST_P(LoudnessGainChoice, TargetMinusLoudnessHeldUnderTheCeiling)
{
    const GainCase &c = GetParam();
    components::Loudness measured;
    measured.integrated = c.lufs;
    // The true peak is stored as a linear amplitude, 10^(dB/20), and a non-finite level, as in the
    // silent case, becomes 0.
    measured.truePeak = std::isfinite(c.truePeakDb) ? std::pow(10.0, c.truePeakDb / 20) : 0.0;
    measured.samplePeak = measured.truePeak * 0.9;
    const settings::LoudnessChoice choice{true, -18, -1};
    const engine::LoudnessGain gain = engine::chooseLoudnessGain(measured, choice);
    EXPECT_NEAR(gain.decibels, c.expectedGain, 1e-9);
    EXPECT_EQ(gain.peakLimited, c.limited);
    EXPECT_EQ(engine::loudnessSummary(gain, choice), QString::fromLatin1(c.summary));
}

// The expected gain is the target minus the loudness, unless that would push the peak over -1. For
// example, -18 - (-23.4) = 5.4 would lift -5.4 dBTP to 0, so the gain drops to 4.4. At -20 LUFS
// and -3 dBTP, the 2 dB gain lands exactly on -1 and is not limited.
INSTANTIATE_TEST_SUITE_P(
    Sources, LoudnessGainChoice,
    testing::Values(GainCase{"QuietRaised", -30, -20, 12, false, "-30.0 LUFS, gain +12.0 dB"},
                    GainCase{"LoudLowered", -8, -0.5, -10, false, "-8.0 LUFS, gain -10.0 dB"},
                    GainCase{"HeldByTheCeiling", -23.4, -5.4, 4.4, true,
                             "-23.4 LUFS, gain +4.4 dB (peak-limited to -1.0 dBTP)"},
                    GainCase{"ExactlyAtTheCeiling", -20, -3, 2, false, "-20.0 LUFS, gain +2.0 dB"},
                    GainCase{"Silent", -HUGE_VAL, -HUGE_VAL, 0, false, "silent, no gain"}),
    [](const testing::TestParamInfo<GainCase> &info) { return std::string(info.param.name); });

} // namespace
