#include "components/audio/writer/lamehandle.h"

#include <lame/lame.h>

#include <algorithm>

namespace components {

namespace {
// Input frames handed to LAME in one call, and LAME's worst case output of a
// flush; one call's output fits in BlockFrames * 5 / 4 + FlushBytes.
constexpr int BlockFrames = EncodeCallFrames;
constexpr int FlushBytes = 7200;

bool deliver(int bytes, const std::vector<unsigned char> &buffer, const Mp3Output &output)
{
    return bytes >= 0 && (!output || output(buffer.data(), std::size_t(bytes)));
}
} // namespace

LameHandle::LameHandle() : lame_(lame_init()) {}

LameHandle::~LameHandle()
{
    if (lame_)
        lame_close(lame_);
}

std::size_t mp3BufferBytes(int rateRatio)
{
    return std::size_t(BlockFrames) * std::size_t(rateRatio) * 5 / 4 + FlushBytes;
}

bool encodeFrames(lame_global_struct *lame, const float *samples, long long frames, int channels,
                  std::vector<unsigned char> &buffer, const Mp3Output &output)
{
    for (long long done = 0; done < frames; done += BlockFrames) {
        const int n = int(std::min<long long>(BlockFrames, frames - done));
        const float *p = samples + done * channels;
        // Mono goes through the non-interleaved call; the interleaved one expects two channels.
        const int bytes =
            channels == 1
                ? lame_encode_buffer_ieee_float(lame, p, p, n, buffer.data(), int(buffer.size()))
                : lame_encode_buffer_interleaved_ieee_float(lame, p, n, buffer.data(),
                                                            int(buffer.size()));
        if (!deliver(bytes, buffer, output))
            return false;
    }
    return true;
}

bool flushFrames(lame_global_struct *lame, std::vector<unsigned char> &buffer,
                 const Mp3Output &output)
{
    return deliver(lame_encode_flush(lame, buffer.data(), int(buffer.size())), buffer, output);
}

} // namespace components
