#pragma once
#include "components/audio/writer/audiosink.h"
#include "components/audio/writer/formatconverter.h"
#include "components/audio/writer/tpdfdither.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace components {

class OutputFile;

// The most PCM data a WAV file can hold: its RIFF size field is 32 bits.
constexpr std::uint64_t WavMaxDataBytes = 0xFFFFFFFFull - 36 - 1;

// A 16-bit PCM WAV file. The header is written first with sizes of zero and
// finished by finish(); a write that would take the data past maxDataBytes is
// refused whole, so the file stays valid instead of wrapping its sizes. More
// than two channels get a WAVE_FORMAT_EXTENSIBLE header naming their speakers.
class WavSink : public AudioSink {
public:
    // Null when the input cannot be converted to the file's format. inMask:
    // the input's speakers (SampleBlock::channelMask); a file of the same
    // channel count keeps them.
    static std::unique_ptr<WavSink> create(OutputFile &out, int rate, int channels, int inRate,
                                           int inChannels, std::uint64_t inMask,
                                           std::uint64_t maxDataBytes = WavMaxDataBytes);

    bool write(const float *samples, int frames) override;
    bool finish() override;
    bool readsBack(QIODevice &file) const override;

private:
    WavSink(OutputFile &out, int rate, int channels, std::uint32_t mask, int inRate, int inChannels,
            std::unique_ptr<FormatConverter> converter, std::uint64_t maxDataBytes);
    bool fits(std::uint64_t frames) const;
    bool convertAndStore(const float *samples, int frames);
    bool store(const float *samples, int frames);

    OutputFile &out_;
    int rate_;
    int channels_;
    std::uint32_t mask_;
    int inRate_;
    int inChannels_;
    std::unique_ptr<FormatConverter> converter_; // null when the formats match
    std::uint64_t maxDataBytes_;
    std::uint64_t dataBytes_ = 0;
    TpdfQuantizer quantizer_;
    std::vector<std::int16_t> pcm_;
};

} // namespace components
