#pragma once
#include <cmath>
#include <cstdint>

namespace components {

// What a meter found in one stream.
struct Loudness {
    double integrated = -HUGE_VAL; // LUFS, gated (ITU-R BS.1770-4); -inf when nothing passes the gate
    double truePeak = 0;           // linear, 4x oversampled; 0 unless asked for
    double samplePeak = 0;         // linear

    bool silent() const { return !std::isfinite(integrated); }
};

// Measures the integrated loudness, true peak and sample peak of a stream of
// interleaved float frames (full scale +-1.0). One stream at a time: start()
// forgets the previous one. Calls on one instance must not overlap.
class ILoudnessMeter {
public:
    virtual ~ILoudnessMeter() = default;
    // False when the format cannot be measured (no channels, no rate).
    // speakers: a WAVE channel mask as SampleBlock has it, so that each
    // channel gets its weight (LFE none, surrounds +1.5 dB); 0 when unknown.
    // truePeak adds the 4x-oversampled peak.
    virtual bool start(int sampleRate, int channels, std::uint64_t speakers, bool truePeak) = 0;
    // False when no stream was started or the meter failed.
    virtual bool add(const float *samples, long long frames) = 0;
    // Of everything added since start().
    virtual Loudness result() = 0;
};

} // namespace components
