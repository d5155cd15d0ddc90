/*
 * Decodes one audio stream into interleaved floats at the stream's rate and in its channel layout.
 * open builds the demuxer and decoder, then a DecodeLoop over them and the shared packet;
 * decodeNext pulls frames from that loop and converts each through a resampler that is rebuilt
 * whenever a frame's format, rate or layout changes. startSegment narrows decoding to a packet
 * range, and a decoder behind its start replays recent packets to warm up. Damage collects in
 * damaged_ and in the loop until takeDamage clears both. open must succeed first, since later
 * calls use loop_ and codec_ unchecked.
 */
#include "components/audio/reader/streamdecoder.h"

#include <algorithm>

namespace components::reader {

namespace {

// What a fresh MPEG audio decoder needs before its output matches one that
// read from the start: the bit reservoir (up to 511 bytes of earlier frames)
// and two frames of overlap and filter bank. Eight packets already do for
// common rates; low-rate frames are short, hence also a byte count.
constexpr size_t WarmUpPackets = 8;
constexpr int64_t WarmUpBytes = 2048;

AVChannelLayout orderedLayout(const AVChannelLayout &layout)
{
    AVChannelLayout result{};
    // An unspecified order, or a copy that fails, falls back to the default layout for the same
    // channel count. The caller must uninit the result.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&result, &layout) < 0)
        av_channel_layout_default(&result, layout.nb_channels);
    return result;
}

} // namespace

StreamDecoder::~StreamDecoder()
{
    av_channel_layout_uninit(&swrLayout_);
    av_channel_layout_uninit(&outLayout_);
}

bool StreamDecoder::open(const QString &fileName)
{
    demuxer_ = openDemuxer(fileName);
    if (!demuxer_.isOpen() || !packet_ || !frame_)
        return false;
    codec_ = openDecoder(demuxer_.stream);
    if (!codec_)
        return false;
    frequency_ = demuxer_.sampleRate();
    channels_ = demuxer_.stream->codecpar->ch_layout.nb_channels;
    outLayout_ = orderedLayout(demuxer_.stream->codecpar->ch_layout);
    // A result of 0 means a frame-based codec rather than fixed-width PCM. Only then does
    // frameTolerance report largestFrame_.
    frameBased_ = av_get_bits_per_sample(codec_->codec_id) == 0;
    largestFrame_ = codec_->frame_size;
    loop_.emplace(demuxer_, *codec_, *packet_);
    return true;
}

bool StreamDecoder::takeDamage()
{
    // The loop's flag is taken first, so both flags are cleared even when damaged_ is already set.
    const bool fromLoop = loop_ && loop_->takeDamage();
    const bool was = damaged_ || fromLoop;
    damaged_ = false;
    return was;
}

bool StreamDecoder::decodeNext(std::vector<float> &out)
{
    // With segmentEnd_ left at INT64_MAX, the whole stream counts as one segment.
    const auto inSegment = [this] { return loop_->packetsRead() < segmentEnd_; };
    while (!decodeEnded_) {
        switch (loop_->next(frame_.get(), inSegment)) {
        case DecodeLoop::Next::Frame: {
            const bool corrupt = frame_->decode_error_flags || (frame_->flags & AV_FRAME_FLAG_CORRUPT);
            damaged_ = damaged_ || corrupt;
            const bool got = convert(out);
            av_frame_unref(frame_.get());
            if (got) {
                loop_->frameUsed();
                return true;
            }
            break;
        }
        // The segment's end is reached, but the stream has not ended, so decodeEnded_ stays false.
        case DecodeLoop::Next::Held:
            segmentDone_ = true;
            return false;
        case DecodeLoop::Next::End:
            decodeEnded_ = true;
            break;
        }
    }
    return false;
}

bool StreamDecoder::startSegment(int64_t first, int64_t end)
{
    segmentEnd_ = end;
    segmentDone_ = false;
    // A decoder already at or past `first` only takes the new end; its state is continuous, so it
    // needs no warm-up.
    if (loop_->packetsRead() >= first)
        return !decodeEnded_;
    std::deque<PacketPtr> warmUp;
    if (!readUpTo(first, warmUp)) {
        decodeEnded_ = true;
        return false;
    }
    // The flush drops state from before the skipped packets; the kept packets are then decoded and
    // their frames discarded.
    avcodec_flush_buffers(codec_.get());
    for (const PacketPtr &p : warmUp) {
        if (avcodec_send_packet(codec_.get(), p.get()) < 0)
            continue;
        while (avcodec_receive_frame(codec_.get(), frame_.get()) == 0)
            av_frame_unref(frame_.get());
    }
    return true;
}

// Keeps the last packets before `first` for the warm-up.
bool StreamDecoder::readUpTo(int64_t first, std::deque<PacketPtr> &kept)
{
    int64_t keptBytes = 0;
    while (loop_->packetsRead() < first) {
        PacketPtr p(av_packet_alloc());
        if (!p || !loop_->readPacket(p.get()))
            return false;
        keptBytes += p->size;
        kept.push_back(std::move(p));
        // At least WarmUpPackets and WarmUpBytes are kept. For example, 10 packets of 400 bytes:
        // dropping one leaves 9 packets and 3600 bytes, dropping another leaves 8, and then the
        // count stops it.
        while (kept.size() > WarmUpPackets && keptBytes - kept.front()->size >= WarmUpBytes) {
            keptBytes -= kept.front()->size;
            kept.pop_front();
        }
    }
    return true;
}

bool StreamDecoder::prepareConverter()
{
    AVChannelLayout in = orderedLayout(frame_->ch_layout);
    const bool same = swr_ && frame_->format == swrFormat_ && frame_->sample_rate == swrRate_
        && av_channel_layout_compare(&in, &swrLayout_) == 0;
    if (same) {
        av_channel_layout_uninit(&in);
        return true;
    }
    SwrContext *raw = nullptr;
    const AVSampleFormat format = AVSampleFormat(frame_->format);
    const bool made = swr_alloc_set_opts2(&raw, &outLayout_, AV_SAMPLE_FMT_FLT, frequency_, &in, format,
                                          frame_->sample_rate, 0, nullptr) >= 0;
    swr_.reset(raw);
    av_channel_layout_uninit(&swrLayout_);
    // swrLayout_ takes over `in`. The parameters are recorded even when init fails, but swr_ is
    // then reset, so the next frame tries again.
    swrLayout_ = in;
    swrFormat_ = frame_->format;
    swrRate_ = frame_->sample_rate;
    if (made && swr_init(swr_.get()) >= 0)
        return true;
    swr_.reset();
    return false;
}

bool StreamDecoder::convert(std::vector<float> &out)
{
    if (frame_->nb_samples <= 0 || !prepareConverter()) {
        // An empty frame is skipped without damage; only a negative count is damage.
        damaged_ = damaged_ || frame_->nb_samples < 0;
        return false;
    }
    const size_t before = out.size();
    // This is an upper bound that includes samples the resampler still holds, so out is sized for
    // it and then shrunk to what was converted.
    const int room = swr_get_out_samples(swr_.get(), frame_->nb_samples);
    out.resize(before + size_t(std::max(room, 0)) * size_t(channels_));
    auto *to = reinterpret_cast<uint8_t *>(out.data() + before);
    const int got = swr_convert(swr_.get(), &to, room, const_cast<const uint8_t **>(frame_->extended_data),
                                frame_->nb_samples);
    out.resize(before + size_t(std::max(got, 0)) * size_t(channels_));
    damaged_ = damaged_ || got < 0;
    if (frameBased_ && got > largestFrame_)
        largestFrame_ = got;
    return got > 0;
}

} // namespace components::reader
