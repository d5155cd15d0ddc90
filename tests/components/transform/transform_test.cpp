/*
 * These tests drive the audio transform made by the factory through its block operations.
 * FadeBlock is expected to scale a block linearly from one percentage at its first frame to
 * another at its last, on every channel. NormalizeBlock is expected to bring the peak to a
 * percentage, with gain capped at MaxGain. Calls on one transform share a gain carried from block
 * to block, which ramps over RampFrames. BlockPeak, then NormalizePiece on each piece in order,
 * must give exactly what one NormalizeBlock call gives.
 */
#include "components/audio/factory.h"
#include "components/audio/transform/taudiotransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using components::SampleBlock;
using components::TAudioTransform;

namespace {

// Samples are interleaved, so a block holds frames times channels values; 1001 stereo frames make
// 2002 samples, all equal to value.
SampleBlock constantBlock(float value, int frames, int channels = 2)
{
    SampleBlock block;
    block.channels = channels;
    block.samples.assign(size_t(frames * channels), value);
    return block;
}

// Gives the largest absolute sample, or 0 for an empty block.
float peak(const SampleBlock &block)
{
    float p = 0;
    for (float s : block.samples)
        p = std::max(p, std::fabs(s));
    return p;
}

struct Fade {
    float from, to;
};

class Fades : public testing::TestWithParam<Fade> {};

TEST_P(Fades, RunLinearlyFromFirstToLastFrameOnEveryChannel)
{
    const Fade f = GetParam();
    auto transform = components::createAudioTransform();
    // 1001 frames put the midpoint on a whole frame, 500. In stereo, sample 1000 is that frame's
    // first channel. Fade values are percentages, hence the divisions by 100 and 200.
    SampleBlock block = constantBlock(1.0f, 1001);
    transform->FadeBlock(block, f.from, f.to);
    const auto &s = block.samples;
    EXPECT_FLOAT_EQ(s.front(), f.from / 100);
    EXPECT_FLOAT_EQ(s[1], f.from / 100);
    EXPECT_FLOAT_EQ(s[s.size() - 2], f.to / 100);
    EXPECT_FLOAT_EQ(s.back(), f.to / 100);
    EXPECT_NEAR(s[1000], (f.from + f.to) / 200, 1e-5); // frame 500 of 0..1000
}

INSTANTIATE_TEST_SUITE_P(InAndOut, Fades, testing::Values(Fade{0, 100}, Fade{100, 0}, Fade{50, 25}));

TEST(Normalize, PeakReachesThePercentage)
{
    for (float level : {0.25f, 1.0f}) {
        auto transform = components::createAudioTransform();
        SampleBlock block = constantBlock(0, 1000);
        for (size_t i = 0; i < block.samples.size(); ++i)
            block.samples[i] = level * std::sin(float(i) * 0.01f);
        const float before = peak(block);
        transform->NormalizeBlock(block, 98, -1);
        EXPECT_NEAR(peak(block), 0.98f, 1e-6) << level;
        // Sample 100 has phase 1.0. Its ratio to the input must be the single gain 0.98 / before,
        // so the whole block is scaled by one factor.
        EXPECT_NEAR(block.samples[100] / (level * std::sin(1.0f)), 0.98f / before, 1e-4);
    }
}

TEST(Normalize, SilenceStaysSilentAndQuietBlocksAreCapped)
{
    auto transform = components::createAudioTransform();
    SampleBlock silence = constantBlock(0, 1000);
    transform->NormalizeBlock(silence, 98, -1);
    EXPECT_EQ(peak(silence), 0.0f);

    SampleBlock quiet = constantBlock(0.001f, 1000);
    transform->NormalizeBlock(quiet, 98, -1);
    EXPECT_NEAR(peak(quiet), 0.001f * TAudioTransform::MaxGain, 1e-6);
    EXPECT_NEAR(20 * std::log10(TAudioTransform::MaxGain), 24.0, 1e-4);
}

struct Join {
    float first;      // level of the block before the join
    float rampLevel;  // level of the second block's first ramp frames
    float restLevel;  // and of the rest of it
};

class Joins : public testing::TestWithParam<Join> {};

TEST_P(Joins, GainMovesWithoutAStepAndNeverAboveTheTarget)
{
    const Join j = GetParam();
    auto transform = components::createAudioTransform();
    SampleBlock first = constantBlock(j.first, 4000);
    transform->NormalizeBlock(first, 98, -1);
    // The last sample lies past any ramp, so its ratio to the input is the gain the transform
    // carries forward.
    const float firstGain = first.samples.back() / j.first;

    const int ramp = TAudioTransform::RampFrames;
    SampleBlock second = constantBlock(j.restLevel, 4000);
    // Ramp frames in stereo are 2 * ramp samples.
    std::fill(second.samples.begin(), second.samples.begin() + 2 * ramp, j.rampLevel);
    const SampleBlock input = second;
    transform->NormalizeBlock(second, 98, -1);

    const float secondGain = 0.98f / std::max(j.rampLevel, j.restLevel);
    // The start gain may exceed neither the carried gain nor what keeps the ramp frames under 98%.
    // For {0.1, 0.05, 0.5}: carried 9.8 and limit 19.6 give a start of 9.8, falling to 1.96.
    const float allowedStart = std::min(firstGain, 0.98f / j.rampLevel);
    EXPECT_NEAR(second.samples[0] / input.samples[0], allowedStart, 1e-4);
    EXPECT_NEAR(second.samples.back() / input.samples.back(), secondGain, 1e-4);
    EXPECT_LE(peak(second), 0.98f + 1e-6);
    float largestStep = 0;
    // Steps by 2 to follow the first channel's gain frame by frame.
    for (size_t i = 2; i < second.samples.size(); i += 2) {
        const float step = second.samples[i] / input.samples[i] - second.samples[i - 2] / input.samples[i - 2];
        largestStep = std::max(largestStep, std::fabs(step));
    }
    EXPECT_LT(largestStep, std::fabs(secondGain - allowedStart) / (ramp / 2));
}

INSTANTIATE_TEST_SUITE_P(RisingAndFalling, Joins,
                         testing::Values(Join{0.9f, 0.1f, 0.1f},    // gain rises at the join
                                         Join{0.1f, 0.05f, 0.5f})); // falls, quiet at first

// A block normalised piece by piece, its peak found first from the pieces,
// comes out as the whole block does, the ramp from the block before at its
// start included.
TEST(Normalize, PiecesOfABlockGetTheWholeBlocksGains)
{
    SampleBlock block = constantBlock(0, 10000);
    for (size_t i = 0; i < block.samples.size(); ++i)
        block.samples[i] = 0.4f * std::sin(float(i) * 0.01f) * (i > 15000 ? 1.5f : 1.0f);
    SampleBlock before = constantBlock(0.9f, 1000);

    auto whole = components::createAudioTransform();
    SampleBlock wholeBefore = before;
    whole->NormalizeBlock(wholeBefore, 98, -1);
    SampleBlock wholeBlock = block;
    whole->NormalizeBlock(wholeBlock, 98, -1);

    auto pieced = components::createAudioTransform();
    SampleBlock piecedBefore = before;
    // Both transforms first take the same block, so they carry the same gain into the test block.
    pieced->NormalizeBlock(piecedBefore, 98, -1);
    const size_t cuts[] = {0, 3000, 7000, 10000};
    std::vector<SampleBlock> pieces;
    float blockPeak = 0;
    for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
        SampleBlock piece;
        piece.channels = 2;
        piece.samples.assign(block.samples.begin() + std::ptrdiff_t(cuts[k] * 2),
                             block.samples.begin() + std::ptrdiff_t(cuts[k + 1] * 2));
        // The peak is gathered from every piece before any is normalised, because each piece's
        // gain depends on the loud last one.
        blockPeak = std::max(blockPeak, pieced->BlockPeak(piece));
        pieces.push_back(piece);
    }
    std::vector<float> joined;
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Only the first piece is marked first, so the ramp from the block before is applied once,
        // at the start.
        pieced->NormalizePiece(pieces[k], 98, blockPeak, k == 0);
        joined.insert(joined.end(), pieces[k].samples.begin(), pieces[k].samples.end());
    }
    EXPECT_EQ(joined, wholeBlock.samples);
}

} // namespace
