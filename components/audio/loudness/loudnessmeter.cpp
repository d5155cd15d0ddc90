#include "components/audio/loudness/loudnessmeter.h"

#include "components/audio/factory.h"

#include <algorithm>
#include <cmath>

namespace components {

namespace {
// libebur128 takes up to this many frames per call without copying.
constexpr long long FramesPerCall = 1 << 16;
// Channel layouts beyond stereo are weighted as the standard's front channels.
constexpr int MaxChannels = 8;

// Eight running maxima, so that the loop vectorizes; a NaN is passed over.
float largestMagnitude(const float *samples, std::size_t count, float peak)
{
    float lane[8] = {peak, peak, peak, peak, peak, peak, peak, peak};
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (int l = 0; l < 8; ++l) {
            const float v = std::fabs(samples[i + l]);
            lane[l] = lane[l] < v ? v : lane[l];
        }
    }
    for (; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return std::max(peak, *std::max_element(lane, lane + 8));
}
} // namespace

LoudnessMeter::~LoudnessMeter()
{
    release();
}

void LoudnessMeter::release()
{
    if (state_)
        ebur128_destroy(&state_);
    state_ = nullptr;
}

bool LoudnessMeter::start(int sampleRate, int channels, bool truePeak)
{
    release();
    failed_ = false;
    samplePeak_ = 0.0f;
    channels_ = channels;
    truePeak_ = truePeak;
    if (sampleRate < 1000 || channels < 1 || channels > MaxChannels)
        return false;
    if (truePeak && !truePeakMeter_.start(sampleRate, channels))
        return false;
    state_ = ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate),
                          EBUR128_MODE_I);
    // A mono stream counts once, as BS.1770 has it (no dual-mono weighting).
    return state_ != nullptr;
}

bool LoudnessMeter::add(const float *samples, long long frames)
{
    if (!state_ || failed_)
        return false;
    for (long long done = 0; done < frames && !failed_; done += FramesPerCall) {
        const long long n = std::min(FramesPerCall, frames - done);
        failed_ = ebur128_add_frames_float(state_, samples + done * channels_, size_t(n)) != EBUR128_SUCCESS;
    }
    samplePeak_ = largestMagnitude(samples, std::size_t(frames * channels_), samplePeak_);
    if (truePeak_ && !failed_)
        truePeakMeter_.add(samples, frames);
    return !failed_;
}

Loudness LoudnessMeter::result()
{
    Loudness found;
    if (!state_ || failed_)
        return found;
    double value = 0;
    if (ebur128_loudness_global(state_, &value) == EBUR128_SUCCESS)
        found.integrated = value;
    found.samplePeak = samplePeak_;
    if (truePeak_)
        found.truePeak = std::max(truePeakMeter_.peak(), found.samplePeak);
    return found;
}

std::unique_ptr<ILoudnessMeter> createLoudnessMeter()
{
    return std::make_unique<LoudnessMeter>();
}

} // namespace components
