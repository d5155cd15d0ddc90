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

} // namespace
