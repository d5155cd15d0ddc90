/*
 * Wraps an encoder behind a FormatConverter built with equal input and output rates, so only the
 * channel mix changes. Each write converts and then forwards the frames; finish drains the
 * converter, then finishes the encoder.
 */
#include "components/audio/writer/downmixsink.h"

namespace components {

std::unique_ptr<AudioSink> DownmixSink::create(std::unique_ptr<AudioSink> encoder, int rate,
                                               int inChannels, std::uint64_t inMask,
                                               int outChannels)
{
    if (!encoder)
        return nullptr;
    // The same rate in and out means no resampling, only the remix.
    auto mix = FormatConverter::create(rate, inChannels, inMask, rate, outChannels);
    if (!mix)
        return nullptr;
    return std::unique_ptr<AudioSink>(new DownmixSink(std::move(encoder), std::move(mix)));
}

DownmixSink::DownmixSink(std::unique_ptr<AudioSink> encoder, std::unique_ptr<FormatConverter> mix)
    : encoder_(std::move(encoder)), mix_(std::move(mix))
{
}

bool DownmixSink::write(const float *samples, int frames)
{
    // Zero frames succeed without touching the converter.
    if (frames == 0)
        return true;
    const int mixed = mix_->convert(samples, frames);
    return mixed >= 0 && (mixed == 0 || encoder_->write(mix_->output(), mixed));
}

bool DownmixSink::finish()
{
    const int tail = mix_->drain();
    // The drained tail must reach the encoder before its finish. Any failure short-circuits the
    // rest, so the encoder is not finished after a failed drain or write.
    return tail >= 0 && (tail == 0 || encoder_->write(mix_->output(), tail)) && encoder_->finish();
}

} // namespace components
