#pragma once
#include <vector>

namespace components {

// The true peak of a stream of interleaved float frames: the largest
// magnitude of the signal oversampled four times (twice from 96 kHz, not at
// all from 192 kHz) by a Hann-windowed sinc interpolator, as BS.1770 asks and
// as libebur128 builds it. A stretch whose samples are too small to hold a
// peak above the one found so far is not interpolated: the interpolator's
// gain bounds what can lie between them.
class TruePeakMeter {
public:
    bool start(int sampleRate, int channels);
    void add(const float *samples, long long frames);
    double peak() const { return peak_; } // linear, never below the sample peak

private:
    void addChannel(int channel, const float *samples, long long frames);
    void interpolate(const float *window, int outputs);

    int channels_ = 0;
    int factor_ = 1;
    int taps_ = 1;                           // per phase
    std::vector<float> coefficients_;        // factor_ phases of taps_, newest sample first
    float gain_ = 1;                         // the largest sum of |coefficient| of a phase
    std::vector<int> interpolated_;          // the phases that are not the samples themselves
    std::vector<std::vector<float>> history_; // per channel: the last taps_ - 1 samples
    std::vector<float> work_;                // one channel's history and new samples
    double peak_ = 0;
};

} // namespace components
