#pragma once
#include "components/audio/iloudnessmeter.h"
#include "components/audio/loudness/truepeak.h"

#include <ebur128.h>

namespace components {

// The meter on libebur128: BS.1770 K-weighting, 400 ms blocks with 75 %
// overlap, the absolute (-70 LUFS) and relative (-10 LU) gates; a stream
// shorter than one block is measured whole. The true
// peak comes from TruePeakMeter, the same interpolation at a fraction of
// libebur128's cost, and the sample peak from a plain maximum here (a
// sixth of libebur128's time went to its own).
class LoudnessMeter : public ILoudnessMeter {
public:
    LoudnessMeter() = default;
    ~LoudnessMeter() override;
    LoudnessMeter(const LoudnessMeter &) = delete;
    LoudnessMeter &operator=(const LoudnessMeter &) = delete;

    bool start(int sampleRate, int channels, std::uint64_t speakers, bool truePeak) override;
    bool add(const float *samples, long long frames) override;
    Loudness result() override;

private:
    void release();
    bool placeSpeakers(std::uint64_t speakers);

    ebur128_state *state_ = nullptr;
    TruePeakMeter truePeakMeter_;
    float samplePeak_ = 0.0f;
    long long frames_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    bool truePeak_ = false;
    bool failed_ = false;
};

} // namespace components
