#pragma once
#include "components/audio/writer/audiosink.h"
#include "components/audio/writer/formatconverter.h"

#include <cstdint>
#include <memory>

namespace components {

// Brings the input to the rate and channels an encoder is made for (more
// channels mixed down to stereo or mono, another rate resampled), then
// hands it on.
class ConvertSink : public AudioSink {
public:
    // Null when the encoder is null or libswresample refuses the conversion.
    static std::unique_ptr<AudioSink> create(std::unique_ptr<AudioSink> encoder, int inRate, int inChannels,
                                             std::uint64_t inMask, int outRate, int outChannels);

    bool write(const float *samples, int frames) override;
    bool finish() override;
    bool readsBack(QIODevice &file) const override { return encoder_->readsBack(file); }

private:
    ConvertSink(std::unique_ptr<AudioSink> encoder, std::unique_ptr<FormatConverter> mix);

    std::unique_ptr<AudioSink> encoder_;
    std::unique_ptr<FormatConverter> mix_;
};

} // namespace components
