#include "components/audio/loudness/truepeak.h"

#include "platform/cpuvariants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace components {

namespace {
constexpr double Pi = 3.14159265358979323846;
// Outputs interpolated, or passed over, together.
constexpr int Stretch = 64;

// The largest magnitude of a stretch. Compared as bit patterns with the sign
// cleared, which order as the magnitudes do, so that the loop vectorizes
// (a float maximum may not, for the sake of NaN and signed zeros).
float largestMagnitude(const float *x)
{
    std::uint32_t largest = 0;
    for (int i = 0; i < Stretch; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        largest = std::max(largest, bits & 0x7FFFFFFFu);
    }
    float value;
    std::memcpy(&value, &largest, sizeof value);
    return value;
}

// A phase whose outputs are the samples themselves: one tap of exactly 1
// and the rest sin(k pi) / (k pi), a rounding error away from 0. Its outputs
// come out as the samples to the bit (the error is far below half a unit in
// the last place of any sample that could be the peak), and the sample peak
// counts them already.
bool passesSamplesThrough(const float *phase, int taps)
{
    int ones = 0;
    for (int t = 0; t < taps; ++t) {
        if (phase[t] == 1.0f)
            ++ones;
        else if (std::abs(phase[t]) > 1e-9f)
            return false;
    }
    return ones == 1;
}
} // namespace

bool TruePeakMeter::start(int sampleRate, int channels)
{
    peak_ = 0;
    channels_ = channels;
    if (sampleRate < 1000 || channels < 1)
        return false;
    factor_ = sampleRate < 96000 ? 4 : sampleRate < 192000 ? 2 : 1;
    const int length = factor_ == 4 ? 49 : factor_ == 2 ? 25 : 1;
    taps_ = (length + factor_ - 1) / factor_;
    coefficients_.assign(std::size_t(factor_ * taps_), 0.0f);
    for (int j = 0; j < length; ++j) {
        const double m = j - (length - 1) / 2.0;
        const double x = m * Pi / factor_;
        const double sinc = std::abs(m) < 1e-9 ? 1.0 : std::sin(x) / x;
        const double hann = length > 1 ? 0.5 * (1 - std::cos(2 * Pi * j / (length - 1))) : 1.0;
        coefficients_[std::size_t((j % factor_) * taps_ + j / factor_)] = float(sinc * hann);
    }
    gain_ = 0;
    interpolated_.clear();
    for (int p = 0; p < factor_; ++p) {
        const float *phase = coefficients_.data() + p * taps_;
        float sum = 0;
        for (int t = 0; t < taps_; ++t)
            sum += std::abs(phase[t]);
        gain_ = std::max(gain_, sum);
        if (!passesSamplesThrough(phase, taps_))
            interpolated_.push_back(p);
    }
    history_.assign(std::size_t(channels), std::vector<float>(std::size_t(taps_ - 1), 0.0f));
    return true;
}

void TruePeakMeter::add(const float *samples, long long frames)
{
    for (int c = 0; c < channels_; ++c)
        addChannel(c, samples, frames);
}

SONVERA_AVX2_VARIANT void TruePeakMeter::addChannel(int channel, const float *samples, long long frames)
{
    std::vector<float> &history = history_[std::size_t(channel)];
    const std::size_t held = history.size();
    // Zeros after the samples let every stretch be read whole; what is made
    // of them is not counted.
    work_.resize(held + std::size_t(frames) + Stretch);
    std::fill(work_.end() - Stretch, work_.end(), 0.0f);
    std::copy(history.begin(), history.end(), work_.begin());
    for (long long i = 0; i < frames; ++i)
        work_[held + std::size_t(i)] = samples[i * channels_ + channel];
    // A stretch's outputs are made of its samples and the held ones before
    // it, which lie in the stretch before (held < Stretch).
    float before = 0;
    for (const float v : history)
        before = std::max(before, std::abs(v));
    for (long long first = 0; first < frames; first += Stretch) {
        const float *window = work_.data() + first;
        const float largest = largestMagnitude(window + held);
        peak_ = std::max(peak_, double(largest));
        if (std::max(before, largest) * gain_ > peak_)
            interpolate(window, int(std::min<long long>(Stretch, frames - first)));
        before = largest;
    }
    std::copy(work_.end() - std::ptrdiff_t(held + Stretch), work_.end() - Stretch, history.begin());
}

// Output i of phase p is the sum over t of coefficient (p, t) times
// window[held + i - t]: taps_ samples ending at the new sample i. The loops
// run over a whole stretch, so that the compiler vectorizes them.
SONVERA_AVX2_VARIANT void TruePeakMeter::interpolate(const float *window, int outputs)
{
    const int held = taps_ - 1;
    for (const int p : interpolated_) {
        const float *coefficient = coefficients_.data() + p * taps_;
        float sums[Stretch] = {};
        for (int t = 0; t < taps_; ++t) {
            const float c = coefficient[t];
            const float *x = window + held - t;
            for (int i = 0; i < Stretch; ++i)
                sums[i] += c * x[i];
        }
        std::fill(sums + outputs, sums + Stretch, 0.0f);
        peak_ = std::max(peak_, double(largestMagnitude(sums)));
    }
}

} // namespace components
