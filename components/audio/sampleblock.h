#pragma once
#include <cstdint>
#include <vector>

namespace components {

// Interleaved samples as floats at full scale +-1.0. ReadBlock makes it; the
// caller owns it until it is dropped. An empty block marks the end of the data.
struct SampleBlock {
    std::vector<float> samples;
    int channels = 0; // of the samples; what the transform works per frame with
    // The speaker of each channel in order, as bits of a WAVE channel mask
    // (the low bits of FFmpeg's native layouts are the same); 0 when unknown.
    std::uint64_t channelMask = 0;

    // Element count (upper bound + 1), as the pipeline counts it.
    int elementCount() const { return int(samples.size()); }
    bool empty() const { return samples.empty(); }
};

} // namespace components
