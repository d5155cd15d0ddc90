#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct SwrContext;

namespace components {

// The most channels a writer takes: the layouts up to 7.1, each of which has
// a standard mix down to stereo and mono.
constexpr int MaxChannels = 8;

// The speakers of `channels` channels: mask when it names exactly that many,
// else the usual layout for the count.
std::uint64_t speakerMask(int channels, std::uint64_t mask);

// Interleaved float frames from one rate and channel count to another with
// libswresample. Mono to stereo copies the channel to both sides; stereo to
// mono takes the mean of the two; more channels (inMask gives their speakers)
// are mixed down with libswresample's standard matrix, scaled so that inputs
// within full scale cannot clip. The same count keeps the input's speakers.
class FormatConverter {
public:
    // Null when libswresample refuses the formats.
    static std::unique_ptr<FormatConverter> create(int inRate, int inChannels, std::uint64_t inMask,
                                                   int outRate, int outChannels);
    ~FormatConverter();

    // Converts frames; returns the frame count now in output(), -1 on failure.
    int convert(const float *in, int frames);
    // The frames the resampler still holds, at the end of the stream.
    int drain() { return convert(nullptr, 0); }
    const float *output() const { return out_.data(); }

private:
    FormatConverter(SwrContext *swr, int outChannels);

    SwrContext *swr_;
    int outChannels_;
    std::vector<float> out_;
};

} // namespace components
