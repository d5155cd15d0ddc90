#pragma once
#include <cstddef>
#include <functional>
#include <vector>

struct lame_global_struct;

namespace components {

// One LAME instance, closed with its owner; null when LAME could not make one.
class LameHandle {
public:
    LameHandle();
    ~LameHandle();
    LameHandle(const LameHandle &) = delete;
    LameHandle &operator=(const LameHandle &) = delete;

    lame_global_struct *get() const { return lame_; }
    explicit operator bool() const { return lame_ != nullptr; }

private:
    lame_global_struct *lame_;
};

// A buffer size that holds the output of any one encode or flush call, when
// LAME makes up to rateRatio output samples of each input sample.
std::size_t mp3BufferBytes(int rateRatio = 1);

// Takes the bytes of one LAME call; false stops the encoding. An empty one
// drops them, for an instance run only for its analysis.
using Mp3Output = std::function<bool(const unsigned char *bytes, std::size_t size)>;

// Frames LAME is given a call.
inline constexpr int EncodeCallFrames = 8192;

// Encodes interleaved float frames in calls of EncodeCallFrames frames, each
// call's bytes through buffer to output. False when LAME fails or output does.
bool encodeFrames(lame_global_struct *lame, const float *samples, long long frames, int channels,
                  std::vector<unsigned char> &buffer, const Mp3Output &output);
// The frames LAME still holds, likewise.
bool flushFrames(lame_global_struct *lame, std::vector<unsigned char> &buffer,
                 const Mp3Output &output);

} // namespace components
