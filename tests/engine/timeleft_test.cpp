#include "batch/timeleft.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Step {
    bool analysing;
    int percent;
    qint64 ms;
};

// The time left shown along a file, step by step.
std::vector<qint64> shown(TimeLeft &left, const std::vector<Step> &steps, qint64 analysisEndsMs = -1)
{
    std::vector<qint64> seconds;
    for (const Step &step : steps) {
        if (analysisEndsMs >= 0 && !step.analysing && step.ms >= analysisEndsMs) {
            left.analysisEnded(analysisEndsMs);
            analysisEndsMs = -1;
        }
        if (const auto s = left.secondsLeft(step.analysing, step.percent, step.ms))
            seconds.push_back(*s);
    }
    return seconds;
}

void expectNeverRises(const std::vector<qint64> &seconds, const std::string &what)
{
    for (size_t i = 1; i < seconds.size(); ++i)
        EXPECT_LE(seconds[i], seconds[i - 1]) << what << " step " << i;
}

TEST(TimeLeft, NothingBeforeAnyWorkThenTheRestAtTheSameRate)
{
    TimeLeft left;
    left.startFile();
    EXPECT_FALSE(left.secondsLeft(false, 0, 0));
    EXPECT_EQ(left.secondsLeft(false, 25, 10000), 30);
    EXPECT_EQ(left.secondsLeft(false, 50, 20000), 20);
    EXPECT_EQ(left.secondsLeft(false, 100, 40000), 0);
}

// A conversion that slows down: the estimate would rise, the shown time
// keeps counting down instead.
TEST(TimeLeft, ASlowerStretchCountsDownInsteadOfRising)
{
    TimeLeft left;
    left.startFile();
    const auto seconds = shown(left, {{false, 50, 1000}, {false, 60, 3000}, {false, 70, 6000}, {false, 80, 9000}});
    EXPECT_EQ(seconds.front(), 1);
    expectNeverRises(seconds, "slowing");
}

// Loudness mode: the measuring pass and the conversion are one file. With
// the pass's share unknown the first file's time errs long and falls; the
// next file knows the share and keeps close to the truth.
TEST(TimeLeft, TheMeasuringPassAndTheConversionAreOneFile)
{
    TimeLeft left;
    // A pass of 10 s, then a conversion of 10 s.
    std::vector<Step> file;
    for (int p = 10; p <= 100; p += 10)
        file.push_back({true, p, p * 100});
    for (int p = 10; p <= 100; p += 10)
        file.push_back({false, p, 10000 + p * 100});
    left.startFile();
    const auto first = shown(left, file, 10000);
    expectNeverRises(first, "first file");
    EXPECT_GT(first.front(), 20) << "the pass was taken to be a tenth of the file";
    EXPECT_EQ(first.back(), 0);

    left.startFile();
    const auto second = shown(left, file, 10000);
    expectNeverRises(second, "second file");
    // Half way through the pass, 15 s are left.
    EXPECT_EQ(second[4], 15);
    EXPECT_EQ(second[9], 10) << "at the end of the pass the conversion is still to come";
}

} // namespace
