#include "components/audio/writer/chunkinput.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace components {

namespace {
float toFloat(std::int16_t v)
{
    return float(v) / 32768.0f;
}

std::uint32_t bitsOf(float v)
{
    return __builtin_bit_cast(std::uint32_t, v);
}

// Writes each sample as 16 bits and tells whether all of them come back
// bit for bit (-0.0, NaN, fractions and values out of range do not). No
// early exit, so that the loop vectorizes.
bool packSixteenBit(const float *samples, std::size_t count, std::int16_t *out)
{
    std::uint32_t differ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        const float clamped = std::min(32767.0f, std::max(-32768.0f, v * 32768.0f));
        const int s = int(clamped);
        out[i] = std::int16_t(s);
        differ |= bitsOf(float(s) / 32768.0f) ^ bitsOf(v);
    }
    return differ == 0;
}
} // namespace

void ChunkInput::append(const float *samples, std::size_t count)
{
    constexpr std::size_t Block = 4096;
    while (!wide_ && count > 0) {
        const std::size_t n = std::min(Block, count);
        const std::size_t at = shorts_.size();
        shorts_.resize(at + n);
        if (!packSixteenBit(samples, n, shorts_.data() + at)) {
            std::size_t kept = 0;
            while (bitsOf(toFloat(shorts_[at + kept])) == bitsOf(samples[kept]))
                ++kept;
            shorts_.resize(at + kept);
            samples += kept;
            count -= kept;
            widen();
            break;
        }
        samples += n;
        count -= n;
    }
    floats_.insert(floats_.end(), samples, samples + count);
}

void ChunkInput::widen()
{
    wide_ = true;
    floats_.reserve(shorts_.capacity());
    std::transform(shorts_.begin(), shorts_.end(), std::back_inserter(floats_), toFloat);
    shorts_ = std::vector<std::int16_t>();
}

bool ChunkInput::encode(lame_global_struct *lame, int channels, std::vector<unsigned char> &buffer,
                        const Mp3Output &output, long long from) const
{
    const long long frames = (long long)size() / channels - from;
    if (wide_)
        return encodeFrames(lame, floats_.data() + from * channels, frames, channels, buffer,
                            output);
    // Made float again only now, and a piece at a time: the same samples
    // reach LAME in the same calls as from floats.
    const auto at = shorts_.begin() + from * channels;
    std::vector<float> piece(std::size_t(frames * channels));
    std::transform(at, at + frames * channels, piece.begin(), toFloat);
    return encodeFrames(lame, piece.data(), frames, channels, buffer, output);
}

} // namespace components
