#pragma once
#include "components/audio/writer/lamehandle.h"

#include <cstdint>
#include <vector>

namespace components {

// The input of one of the parallel encoder's chunks. Where every sample is a
// 16-bit value (a WAV source taken as it is), it is kept as such, in half the
// memory, and made float again a piece at a time for LAME: the same values
// in the same calls, so the same bytes come out.
class ChunkInput {
public:
    void take(std::vector<float> &&samples);
    std::size_t size() const { return floats_.empty() ? shorts_.size() : floats_.size(); }
    bool compact() const { return !shorts_.empty(); }
    std::vector<float> floats() const;
    // encodeFrames() over the samples.
    bool encode(lame_global_struct *lame, int channels, std::vector<unsigned char> &buffer,
                const Mp3Output &output) const;

private:
    std::vector<float> floats_;
    std::vector<std::int16_t> shorts_;
};

} // namespace components
