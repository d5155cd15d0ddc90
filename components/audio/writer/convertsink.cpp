/*
 * Wraps an encoder so each write goes through a FormatConverter first and the converted frames go
 * to the encoder. finish drains the frames the converter still holds, sends them on, then finishes
 * the encoder.
 */
#include "components/audio/writer/convertsink.h"

namespace components {

std::unique_ptr<AudioSink> ConvertSink::create(std::unique_ptr<AudioSink> encoder, int inRate, int inChannels,
                                               std::uint64_t inMask, int outRate, int outChannels)
{
    // Both parts must exist, so write and finish never meet a null member.
    if (!encoder)
        return nullptr;
    auto mix = FormatConverter::create(inRate, inChannels, inMask, outRate, outChannels);
    if (!mix)
        return nullptr;
    return std::unique_ptr<AudioSink>(new ConvertSink(std::move(encoder), std::move(mix)));
}

ConvertSink::ConvertSink(std::unique_ptr<AudioSink> encoder, std::unique_ptr<FormatConverter> mix)
    : encoder_(std::move(encoder)), mix_(std::move(mix))
{
}

bool ConvertSink::write(const float *samples, int frames)
{
    // Zero frames succeed without touching the converter.
    if (frames == 0)
        return true;
    const int mixed = mix_->convert(samples, frames);
    // A negative count is a converter failure; zero converted frames succeed without calling the
    // encoder.
    return mixed >= 0 && (mixed == 0 || encoder_->write(mix_->output(), mixed));
}

bool ConvertSink::finish()
{
    const int tail = mix_->drain();
    return tail >= 0 && (tail == 0 || encoder_->write(mix_->output(), tail)) && encoder_->finish();
}

} // namespace components
