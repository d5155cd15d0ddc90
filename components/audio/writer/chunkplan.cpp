/*
 * Sizes a parallel-encode chunk plan. The warmup and the chunk length are rounded up to the CBR
 * padding period, and the margin grows to cover frames the encoder keeps behind.
 */
#include "components/audio/writer/chunkplan.h"

#include "components/audio/writer/mp3frame.h"

#include <algorithm>

namespace components {

namespace {
constexpr int ChunkSeconds = 24;
// Enough for the psychoacoustic state and the bit reservoir to settle.
constexpr int MinWarmupFrames = 16;

long long roundUp(long long n, long long step)
{
    return (n + step - 1) / step * step;
}
} // namespace

ChunkPlan ChunkPlan::make(int rate, int kbps, int fileChannels, int frameSamples, int chunkFrames,
                          int overlap)
{
    ChunkPlan p;
    p.frameSamples = frameSamples;
    p.overlap = overlap;
    p.margin = std::max(p.margin, mp3frame::framesBehind(rate, kbps, fileChannels));
    const int period = mp3frame::paddingPeriod(rate, kbps);
    p.warmup = int(roundUp(MinWarmupFrames, period));
    // For example, 44100 Hz with 1152-sample frames gives 24*44100/1152 = 918 frames, which is
    // then rounded up to the period.
    const long long wanted =
        chunkFrames > 0 ? chunkFrames : (long long)ChunkSeconds * rate / frameSamples;
    p.chunkFrames = int(roundUp(std::max<long long>(wanted, p.warmup + p.overlap), period));
    return p;
}

} // namespace components
