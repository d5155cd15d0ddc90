#pragma once
#include "components/audio/writer/audiosink.h"
#include "components/audio/writer/formatconverter.h"

#include <cstdint>
#include <memory>

namespace components {

// Mixes more channels than an encoder takes down to its count (stereo or
// mono) at the same rate, then hands them on.
class DownmixSink : public AudioSink {
public:
    // Null when the encoder is null or libswresample refuses the mix.
    static std::unique_ptr<AudioSink> create(std::unique_ptr<AudioSink> encoder, int rate,
                                             int inChannels, std::uint64_t inMask,
                                             int outChannels);

    bool write(const float *samples, int frames) override;
    bool finish() override;
    bool readsBack(QIODevice &file) const override { return encoder_->readsBack(file); }

private:
    DownmixSink(std::unique_ptr<AudioSink> encoder, std::unique_ptr<FormatConverter> mix);

    std::unique_ptr<AudioSink> encoder_;
    std::unique_ptr<FormatConverter> mix_;
};

} // namespace components
