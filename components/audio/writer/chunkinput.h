#pragma once
#include "components/audio/writer/lamehandle.h"

#include <cstdint>
#include <vector>

namespace components {

// Input gathered for the parallel encoder's chunks. While every sample is a
// 16-bit value (a WAV source taken as it is), it is kept as such, in half the
// memory, and made float again a piece at a time for LAME: the same values
// in the same calls, so the same bytes come out. The first other sample
// turns it into floats for good.
class ChunkInput {
public:
    void append(const float *samples, std::size_t count);
    std::size_t size() const { return wide_ ? floats_.size() : shorts_.size(); }
    // encodeFrames() over the samples from frame `from` on.
    bool encode(lame_global_struct *lame, int channels, std::vector<unsigned char> &buffer,
                const Mp3Output &output, long long from = 0) const;

private:
    void widen();

    std::vector<float> floats_;
    std::vector<std::int16_t> shorts_;
    bool wide_ = false;
};

} // namespace components
