/*
 * Applies fades, decibel gain and peak normalisation to interleaved float blocks in place, with
 * each public call under the one lock. Normalising keeps the latest gain in lastGain_, so
 * consecutive NormalizeBlock or NormalizePiece calls ramp from the previous gain to the new one.
 * The pieces of one block share the peak that BlockPeak found for the whole block, and only a
 * piece passed first=true ramps.
 */
#include "components/audio/transform/taudiotransform.h"

#include "components/audio/factory.h"

#include <algorithm>
#include <cmath>

namespace components {

namespace {

size_t channelsOf(const SampleBlock &block)
{
    // A block that reports 0 or fewer channels is taken as mono, so no division by the channel
    // count sees zero.
    return size_t(std::max(block.channels, 1));
}

// Scales `count` frames from `first` on by a gain moving linearly from g0 at
// the first of them to g1 at the last.
void applyRamp(SampleBlock &block, size_t first, size_t count, float g0, float g1)
{
    const size_t channels = channelsOf(block);
    // A single frame gets g0 alone. For example, g0=0 and g1=1 over 5 frames step by 0.25.
    const float step = count > 1 ? (g1 - g0) / float(count - 1) : 0.0f;
    float *s = block.samples.data() + first * channels;
    for (size_t i = 0; i < count; ++i) {
        const float gain = g0 + step * float(i);
        for (size_t c = 0; c < channels; ++c)
            *s++ *= gain;
    }
}

float peakOf(const float *begin, const float *end)
{
    float peak = 0;
    for (const float *s = begin; s != end; ++s)
        peak = std::max(peak, std::fabs(*s));
    return peak;
}

// Of the whole frames, which are what a block's gain is applied to.
float wholeFramesPeak(const SampleBlock &block)
{
    const size_t channels = channelsOf(block);
    const float *samples = block.samples.data();
    // For example, 7 samples in stereo give 7/2*2 = 6, so the trailing odd sample is left out of
    // the peak.
    return peakOf(samples, samples + block.samples.size() / channels * channels);
}

} // namespace

void TAudioTransform::FadeBlock(SampleBlock &block, float fromPercent, float toPercent)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Frames round down, so samples of a trailing partial frame are not scaled. A percent of 100
    // is unity gain.
    const size_t frames = block.samples.size() / channelsOf(block);
    applyRamp(block, 0, frames, fromPercent / 100.0f, toPercent / 100.0f);
}

void TAudioTransform::NormalizeBlock(SampleBlock &block, float percent, int)
{
    std::lock_guard<std::mutex> lock(lock_);
    normalize(block, percent, wholeFramesPeak(block), true);
}

float TAudioTransform::BlockPeak(const SampleBlock &block)
{
    std::lock_guard<std::mutex> lock(lock_);
    return wholeFramesPeak(block);
}

void TAudioTransform::NormalizePiece(SampleBlock &piece, float percent, float blockPeak, bool first)
{
    std::lock_guard<std::mutex> lock(lock_);
    normalize(piece, percent, blockPeak, first);
}

void TAudioTransform::normalize(SampleBlock &block, float percent, float peak, bool rampFromLast)
{
    const size_t channels = channelsOf(block);
    const size_t frames = block.samples.size() / channels;
    const float *samples = block.samples.data();
    // A silent block keeps its samples and leaves lastGain_ as it was, so the next block ramps
    // from the gain before it.
    if (peak == 0.0f)
        return;
    const float target = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    // For example, percent 90 and peak 0.3 give a gain of 3.0, while a peak of 0.001 would ask for
    // 900 and is capped at MaxGain.
    const float gain = std::min(target / peak, MaxGain);
    size_t ramp = 0;
    float start = gain;
    if (rampFromLast && lastGain_ > 0 && lastGain_ != gain) {
        // The ramp starts no higher than the ramp's own loudest sample allows.
        ramp = std::min(frames, size_t(RampFrames));
        const float rampPeak = peakOf(samples, samples + ramp * channels);
        start = rampPeak > 0 ? std::min(lastGain_, target / rampPeak) : lastGain_;
    }
    // With no ramp, this call scales nothing and the next one scales every whole frame at the
    // settled gain.
    applyRamp(block, 0, ramp, start, gain);
    applyRamp(block, ramp, frames - ramp, gain, gain);
    lastGain_ = gain;
}

void TAudioTransform::GainBlock(SampleBlock &block, float decibels)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Converts decibels to amplitude, so -6 dB gives about 0.501. Unlike fading and normalising,
    // this scales every sample, partial frames included.
    const float gain = std::pow(10.0f, decibels / 20.0f);
    for (float &s : block.samples)
        s *= gain;
}

std::unique_ptr<IAudioTransform> createAudioTransform()
{
    return std::make_unique<TAudioTransform>();
}

} // namespace components
