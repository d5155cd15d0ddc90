#include "components/audio/loudness/loudnessmeter.h"

#include "components/audio/factory.h"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <cmath>

namespace components {

namespace {
// libebur128 takes up to this many frames per call without copying.
constexpr long long FramesPerCall = 1 << 16;
constexpr int MaxChannels = 8;
constexpr long long GatingBlockMs = 400;
constexpr double AbsoluteGateLufs = -70;

// Where each speaker of a WAVE channel mask stands, by bit, as libebur128
// names the positions; it weights them (+1.5 dB from 60 to 120 degrees
// off centre, nothing for LFE). Bits past the table count as centre.
constexpr int SpeakerPositions[] = {
    EBUR128_Mp030, EBUR128_Mm030, EBUR128_Mp000, EBUR128_UNUSED, // front left, right, centre; LFE
    EBUR128_Mp110, EBUR128_Mm110, EBUR128_MpSC, EBUR128_MmSC,    // back left, right; front of centre
    EBUR128_Mp180, EBUR128_Mp090, EBUR128_Mm090, EBUR128_Tp000,  // back centre, side left, right; top
    EBUR128_Up030, EBUR128_Up000, EBUR128_Um030,                 // top front
    EBUR128_Up135, EBUR128_Up180, EBUR128_Um135,                 // top back
};
constexpr std::uint64_t SideSpeakers = 0x600;
constexpr std::uint64_t BackLeftRight = 0x30;
constexpr std::uint64_t LowFrequency2 = std::uint64_t(1) << 35; // FFmpeg's second LFE

int positionOf(int bit, std::uint64_t speakers)
{
    // With side speakers beside them, the back pair stands behind, past 120 degrees.
    if ((BackLeftRight >> bit & 1) && (speakers & SideSpeakers))
        return bit == 4 ? EBUR128_Mp135 : EBUR128_Mm135;
    if ((std::uint64_t(1) << bit) == LowFrequency2)
        return EBUR128_UNUSED;
    return bit < int(std::size(SpeakerPositions)) ? SpeakerPositions[bit] : EBUR128_Mp000;
}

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

bool LoudnessMeter::start(int sampleRate, int channels, std::uint64_t speakers, bool truePeak)
{
    release();
    failed_ = false;
    samplePeak_ = 0.0f;
    frames_ = 0;
    rate_ = sampleRate;
    channels_ = channels;
    truePeak_ = truePeak;
    if (sampleRate < 1000 || channels < 1 || channels > MaxChannels)
        return false;
    if (truePeak && !truePeakMeter_.start(sampleRate, channels))
        return false;
    state_ = ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate),
                          EBUR128_MODE_I);
    // A mono stream counts once, as BS.1770 has it (no dual-mono weighting).
    return state_ != nullptr && placeSpeakers(speakers);
}

// Without a mask naming every channel, libebur128's own order stands:
// left, right, centre, LFE, left and right surround.
bool LoudnessMeter::placeSpeakers(std::uint64_t speakers)
{
    if (std::bitset<64>(speakers).count() != std::size_t(channels_))
        return true;
    unsigned channel = 0;
    for (int bit = 0; bit < 64; ++bit) {
        if ((speakers >> bit & 1) && ebur128_set_channel(state_, channel++, positionOf(bit, speakers)) != EBUR128_SUCCESS)
            return false;
    }
    return true;
}

bool LoudnessMeter::add(const float *samples, long long frames)
{
    if (!state_ || failed_)
        return false;
    for (long long done = 0; done < frames && !failed_; done += FramesPerCall) {
        const long long n = std::min(FramesPerCall, frames - done);
        failed_ = ebur128_add_frames_float(state_, samples + done * channels_, size_t(n)) != EBUR128_SUCCESS;
    }
    frames_ += frames;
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
    // A sound shorter than one gating block is not silent: it gets the
    // loudness of all of it, under the same absolute gate.
    const long long ms = frames_ * 1000 / rate_;
    if (found.silent() && ms > 0 && ms < GatingBlockMs && ebur128_loudness_window(state_, ms, &value) == EBUR128_SUCCESS
        && value > AbsoluteGateLufs)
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
