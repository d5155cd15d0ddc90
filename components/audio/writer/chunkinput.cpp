#include "components/audio/writer/chunkinput.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace components {

namespace {
float toFloat(std::int16_t v)
{
    return float(v) / 32768.0f;
}

// -0.0 would come back as 0.0: it is no 16-bit value.
bool isSixteenBit(float v)
{
    const float scaled = v * 32768.0f;
    return scaled >= -32768.0f && scaled <= 32767.0f && scaled == std::nearbyint(scaled)
           && !(v == 0.0f && std::signbit(v));
}
} // namespace

void ChunkInput::reserve(std::size_t samples)
{
    if (wide_)
        floats_.reserve(samples);
    else
        shorts_.reserve(samples);
}

void ChunkInput::append(const float *samples, std::size_t count)
{
    if (!wide_) {
        const float *odd = std::find_if_not(samples, samples + count, isSixteenBit);
        std::transform(samples, odd, std::back_inserter(shorts_),
                       [](float v) { return std::int16_t(v * 32768.0f); });
        if (odd == samples + count)
            return;
        count -= std::size_t(odd - samples);
        samples = odd;
        widen();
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

void ChunkInput::dropFront(std::size_t count)
{
    if (wide_)
        floats_.erase(floats_.begin(), floats_.begin() + std::ptrdiff_t(count));
    else
        shorts_.erase(shorts_.begin(), shorts_.begin() + std::ptrdiff_t(count));
}

ChunkInput ChunkInput::from(std::size_t index) const
{
    ChunkInput tail;
    tail.wide_ = wide_;
    if (wide_)
        tail.floats_.assign(floats_.begin() + std::ptrdiff_t(index), floats_.end());
    else
        tail.shorts_.assign(shorts_.begin() + std::ptrdiff_t(index), shorts_.end());
    return tail;
}

std::vector<float> ChunkInput::floats() const
{
    if (wide_)
        return floats_;
    std::vector<float> all(shorts_.size());
    std::transform(shorts_.begin(), shorts_.end(), all.begin(), toFloat);
    return all;
}

bool ChunkInput::encode(lame_global_struct *lame, int channels, std::vector<unsigned char> &buffer,
                        const Mp3Output &output) const
{
    const long long frames = (long long)size() / channels;
    if (wide_)
        return encodeFrames(lame, floats_.data(), frames, channels, buffer, output);
    // Whole numbers of LAME's calls, so that the calls stay the same.
    constexpr long long PieceFrames = 16LL * EncodeCallFrames;
    std::vector<float> piece;
    for (long long done = 0; done < frames; done += PieceFrames) {
        const long long n = std::min(PieceFrames, frames - done);
        const auto from = shorts_.begin() + done * channels;
        piece.resize(std::size_t(n * channels));
        std::transform(from, from + n * channels, piece.begin(), toFloat);
        if (!encodeFrames(lame, piece.data(), n, channels, buffer, output))
            return false;
    }
    return true;
}

} // namespace components
