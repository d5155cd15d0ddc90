#pragma once
#include "components/audio/sampleblock.h"

namespace components {

// Works on blocks in place.
class IAudioTransform {
public:
    virtual ~IAudioTransform() = default;
    // Gain moving linearly from fromPercent at the block's first frame to
    // toPercent at its last, all channels alike. Fade-in is (0, 100).
    virtual void FadeBlock(SampleBlock &block, float fromPercent, float toPercent) = 0;
    // Scales the block so that its peak reaches percent of full scale. mode is -1.
    virtual void NormalizeBlock(SampleBlock &block, float percent, int mode) = 0;
    // A block too long to hold at once is normalised piece by piece, to the
    // same result: BlockPeak of each piece gives the block's peak (the
    // largest), and NormalizePiece scales each piece by the gain that peak
    // asks for, the first piece (first) ramping from the previous block's.
    virtual float BlockPeak(const SampleBlock &block) = 0;
    virtual void NormalizePiece(SampleBlock &piece, float percent, float blockPeak, bool first) = 0;
    // Scales the whole block by one gain in decibels.
    virtual void GainBlock(SampleBlock &block, float decibels) = 0;
};

} // namespace components
