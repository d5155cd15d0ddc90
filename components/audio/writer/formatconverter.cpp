/*
 * Builds and runs libswresample contexts for interleaved float audio. create turns counts and
 * masks into layouts, allocates the context and sets a matrix where the count changes before
 * swr_init. convert resizes the owned buffer to the worst case first, so output() holds the result
 * until the next call.
 */
#include "components/audio/writer/formatconverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <bitset>

namespace components {

namespace {
AVChannelLayout layoutOf(int channels, std::uint64_t mask)
{
    AVChannelLayout layout{};
    // A mask libavutil rejects falls back to the default layout for the count.
    if (av_channel_layout_from_mask(&layout, speakerMask(channels, mask)) < 0)
        av_channel_layout_default(&layout, channels);
    return layout;
}

// libswresample's own mix of mono to stereo is 3 dB down; we keep the level.
// Its mix of more channels adds up to several times full scale unless its
// largest row is scaled to one.
bool setMatrix(SwrContext *swr, int inChannels, int outChannels)
{
    if (inChannels == outChannels)
        return true;
    // More than two inputs keep the standard matrix, bounded by rematrix_maxval 1.0.
    if (inChannels > 2)
        return av_opt_set_double(swr, "rematrix_maxval", 1.0, 0) == 0;
    const double up[] = {1.0, 1.0};
    const double down[] = {0.5, 0.5};
    // Mono to stereo: one input column with gain 1 in both rows (stride 1). Stereo to mono: one
    // row of 0.5 and 0.5 (stride 2), so L 0.8 and R 0.2 give 0.5.
    return outChannels == 2 ? swr_set_matrix(swr, up, 1) == 0 : swr_set_matrix(swr, down, 2) == 0;
}
} // namespace

std::uint64_t speakerMask(int channels, std::uint64_t mask)
{
    // The mask counts only when its set bits equal the channel count. Otherwise the default
    // layout's mask is used, or 0 when that layout is not in native order.
    if (mask != 0 && int(std::bitset<64>(mask).count()) == channels)
        return mask;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

std::unique_ptr<FormatConverter> FormatConverter::create(int inRate, int inChannels,
                                                         std::uint64_t inMask, int outRate,
                                                         int outChannels)
{
    AVChannelLayout in = layoutOf(inChannels, inMask);
    AVChannelLayout out = outChannels == inChannels ? in : layoutOf(outChannels, 0);
    SwrContext *swr = nullptr;
    const bool made = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, outRate, &in,
                                          AV_SAMPLE_FMT_FLT, inRate, 0, nullptr)
        >= 0;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // Any failure frees the context, including one that was never allocated.
    if (!made || !setMatrix(swr, inChannels, outChannels) || swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return std::unique_ptr<FormatConverter>(new FormatConverter(swr, outChannels));
}

FormatConverter::FormatConverter(SwrContext *swr, int outChannels)
    : swr_(swr), outChannels_(outChannels)
{
}

FormatConverter::~FormatConverter()
{
    swr_free(&swr_);
}

int FormatConverter::convert(const float *in, int frames)
{
    // The bound covers this input plus what the resampler holds. For example, 1024 frames from
    // 44100 to 48000 Hz give about 1115 plus that delay.
    const int capacity = swr_get_out_samples(swr_, frames);
    if (capacity < 0)
        return -1;
    out_.resize(std::size_t(capacity) * std::size_t(outChannels_));
    auto *dst = reinterpret_cast<uint8_t *>(out_.data());
    const auto *src = reinterpret_cast<const uint8_t *>(in);
    // A null input makes swr_convert flush its held frames, which is how drain works.
    return swr_convert(swr_, &dst, capacity, in ? &src : nullptr, frames);
}

} // namespace components
