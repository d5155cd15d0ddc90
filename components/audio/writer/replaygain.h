#pragma once
#include "components/audio/iloudnessmeter.h"
#include "components/audio/writer/formatconverter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace components {

class OutputFile;

// ReplayGain 2.0 of an MP3 file, from the loudness meter fed the PCM handed
// to the encoder, mixed to the channels the file holds: REPLAYGAIN_TRACK_GAIN ("+x.xx dB" to -18 LUFS) and
// REPLAYGAIN_TRACK_PEAK (linear sample peak) as TXXX frames of an ID3v2.3
// tag at the file's start, and the gain in the LAME info tag's radio field.
// The tag's room is taken before the first frame and filled in at the end,
// so nothing is moved; a silent stream has no loudness and gets no frames.
class ReplayGainTag {
public:
    // The ID3v2 tag's bytes at the file's start, padding included.
    static constexpr std::size_t ReservedBytes = 128;
    // Loudness that a gain of 0 dB stands for.
    static constexpr double ReferenceLufs = -18.0;

    // Null when the meter cannot take this input or its mix to fileChannels.
    static std::unique_ptr<ReplayGainTag> create(int inRate, int inChannels, int fileChannels);

    // Writes the tag's room, an empty tag, where the file starts.
    bool reserve(OutputFile &out);
    bool add(const float *samples, long long frames);
    // Puts the gain into a LAME info tag frame and renews the frame's CRC;
    // false when it is no LAME info tag.
    bool putRadioGain(std::uint8_t *frame, std::size_t bytes);
    // Fills in the tag written by reserve().
    bool finish(OutputFile &out);

    // The tag's bytes for a loudness and a sample peak; only the padding for a silent stream.
    static std::vector<std::uint8_t> id3Tag(const Loudness &loudness);

private:
    ReplayGainTag(std::unique_ptr<ILoudnessMeter> meter, std::unique_ptr<FormatConverter> mix);

    std::unique_ptr<ILoudnessMeter> meter_;
    std::unique_ptr<FormatConverter> mix_; // when the file holds other channels than the input
};

} // namespace components
