/*
 * Asks the codec for a frame and, whenever it wants input, reads and sends the stream's next
 * packet, until a frame arrives, the stream drains or mayRead refuses. Failed sends and receives
 * mark damage for takeDamage and count toward a limit that frameUsed resets.
 */
#include "components/audio/reader/decodeloop.h"

namespace components::reader {

namespace {
constexpr int MaxDecodeErrorsInRow = 1000;
}

DecodeLoop::DecodeLoop(const Demuxer &demuxer, AVCodecContext &codec, AVPacket &packet)
    : demuxer_(demuxer), codec_(codec), packet_(packet)
{
}

DecodeLoop::Next DecodeLoop::next(AVFrame *frame, const std::function<bool()> &mayRead)
{
    while (errorsInRow_ < MaxDecodeErrorsInRow) {
        const int rc = avcodec_receive_frame(&codec_, frame);
        if (rc == 0)
            return Next::Frame;
        // EAGAIN after the null packet was sent means no more frames will come.
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && demuxEnded_))
            return Next::End;
        if (rc == AVERROR(EAGAIN)) {
            if (mayRead && !mayRead())
                return Next::Held;
            feed();
        } else {
            damaged_ = true;
            ++errorsInRow_;
        }
    }
    // At the limit, later calls return End at once until frameUsed resets the count.
    return Next::End;
}

bool DecodeLoop::readPacket(AVPacket *packet)
{
    if (demuxer_.readPacket(packet) < 0)
        return false;
    ++packetsRead_;
    return true;
}

bool DecodeLoop::takeDamage()
{
    const bool was = damaged_;
    damaged_ = false;
    return was;
}

void DecodeLoop::feed()
{
    const int rc = demuxer_.readPacket(&packet_);
    if (rc < 0) {
        // A read error other than the end is a source cut short.
        damaged_ = damaged_ || rc != AVERROR_EOF;
        demuxEnded_ = true;
        // A null packet drains the codec: its buffered frames come out before AVERROR_EOF.
        avcodec_send_packet(&codec_, nullptr);
        return;
    }
    ++packetsRead_;
    if (avcodec_send_packet(&codec_, &packet_) < 0) {
        damaged_ = true;
        ++errorsInRow_;
    }
    av_packet_unref(&packet_);
}

} // namespace components::reader
