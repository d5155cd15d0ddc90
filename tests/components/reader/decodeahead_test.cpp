#include "components/audio/reader/decodeahead.h"
#include "support/media.h"
#include "support/temp_config.h"

#include <gtest/gtest.h>

#include <algorithm>

using components::reader::DecodeAhead;
using components::reader::DecodedPiece;
using components::reader::StreamDecoder;

namespace {

struct Source {
    const char *file;
    bool damaged;
};

void PrintTo(const Source &s, std::ostream *os) { *os << s.file; }

class TwoDecoders : public testing::TestWithParam<Source> {};

// Two decoders taking stretches in turn from the second stretch on, as the
// reader has them once its reads keep waiting: one decoder's samples still.
TEST_P(TwoDecoders, GiveOneDecodersSamples)
{
    const Source s = GetParam();
    const QString file = testMedia(s.file);
    StreamDecoder primary;
    ASSERT_TRUE(primary.open(file));
    std::vector<float> decoded;
    ASSERT_TRUE(primary.decodeNext(decoded));
    bool damaged = primary.takeDamage();
    int turns = 0;
    {
        DecodeAhead ahead(primary, file, INT32_MAX, DecodeAhead::SecondDecoder::FromTheStart);
        for (bool more = true; more;) {
            DecodedPiece piece;
            more = ahead.next(piece, 1);
            damaged = damaged || piece.damaged;
            turns += piece.takeAtOnce;
            decoded.insert(decoded.end(), piece.samples.begin(), piece.samples.end());
        }
    }
    EXPECT_GE(turns, 2);
    EXPECT_EQ(damaged, s.damaged);
    const std::vector<float> reference = madeDecode(s.file);
    ASSERT_EQ(decoded.size(), reference.size());
    const auto differs = std::mismatch(decoded.begin(), decoded.end(), reference.begin());
    EXPECT_EQ(differs.first, decoded.end()) << "first difference at sample " << differs.first - decoded.begin();
}

INSTANTIATE_TEST_SUITE_P(LongMp3, TwoDecoders,
                         testing::Values(Source{"long.mp3", false}, Source{"long8k.mp3", false},
                                         Source{"long_hole.mp3", true}, Source{"long_truncated.mp3", false}));

// The reads ask for a second lane once, when they wait twice for a decoder
// running flat out, and only within the samples the lane may still be
// decided in.
struct LaneCase {
    const char *name;
    std::vector<std::size_t> waitsAfterEachRead; // the read-ahead's count so far
    std::vector<bool> asked;                     // after each read of 100 samples
};

class LanePolicy : public testing::TestWithParam<LaneCase> {};

TEST_P(LanePolicy, AsksOnceAndOnlyWhileItMayDecide)
{
    const LaneCase &c = GetParam();
    components::reader::SecondLanePolicy policy(250);
    std::vector<bool> asked;
    for (const std::size_t waits : c.waitsAfterEachRead)
        asked.push_back(policy.afterRead(100, waits));
    EXPECT_EQ(asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, LanePolicy,
    testing::Values(LaneCase{"StarvedEarly", {1, 2, 3, 4}, {false, true, false, false}},
                    LaneCase{"NeverStarved", {1, 1, 1, 1}, {false, false, false, false}},
                    LaneCase{"StarvedTooLate", {1, 1, 1, 5}, {false, false, false, false}},
                    LaneCase{"StarvedAtTheLastRead", {1, 1, 2}, {false, false, true}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
