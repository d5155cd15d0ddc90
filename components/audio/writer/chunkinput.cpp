#include "components/audio/writer/chunkinput.h"

#include <algorithm>
#include <cmath>

namespace components {

namespace {
float toFloat(std::int16_t v)
{
    return float(v) / 32768.0f;
}
} // namespace

void ChunkInput::take(std::vector<float> &&samples)
{
    floats_ = std::move(samples);
    shorts_.clear();
    // -0.0 would come back as 0.0: it stays float.
    const bool whole = std::all_of(floats_.begin(), floats_.end(), [](float v) {
        const float scaled = v * 32768.0f;
        return scaled >= -32768.0f && scaled <= 32767.0f && scaled == std::nearbyint(scaled)
               && !(v == 0.0f && std::signbit(v));
    });
    if (!whole || floats_.empty())
        return;
    shorts_.resize(floats_.size());
    std::transform(floats_.begin(), floats_.end(), shorts_.begin(),
                   [](float v) { return std::int16_t(v * 32768.0f); });
    floats_ = std::vector<float>();
}

std::vector<float> ChunkInput::floats() const
{
    if (shorts_.empty())
        return floats_;
    std::vector<float> all(shorts_.size());
    std::transform(shorts_.begin(), shorts_.end(), all.begin(), toFloat);
    return all;
}

bool ChunkInput::encode(lame_global_struct *lame, int channels, std::vector<unsigned char> &buffer,
                        const Mp3Output &output) const
{
    const long long frames = (long long)size() / channels;
    if (shorts_.empty())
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
