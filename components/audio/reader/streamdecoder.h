#pragma once
#include "components/audio/reader/decodeloop.h"
#include "components/audio/reader/demuxer.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace components::reader {

// One decoder over a demuxer of its own, giving interleaved float audio at the
// stream's rate in its channel order. It can also decode only a stretch of the
// stream's packets (startSegment); several such decoders then share a stream.
class StreamDecoder {
public:
    StreamDecoder() = default;
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;

    // False when the file is missing, unreadable or holds no decodable stream.
    bool open(const QString &fileName);
    const Demuxer &demuxer() const { return demuxer_; }
    AVCodecID codecId() const { return codec_->codec_id; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    const AVChannelLayout &outLayout() const { return outLayout_; }
    // Frames a frame-based codec may fall short of the header by; 0 for PCM.
    int64_t frameTolerance() const { return frameBased_ ? largestFrame_.load() : 0; }
    int64_t packetsRead() const { return loop_ ? loop_->packetsRead() : 0; }

    // Appends the next codec frame's samples; false at the end of the stream,
    // when it keeps failing, or at the end of the segment.
    bool decodeNext(std::vector<float> &out);
    bool ended() const { return decodeEnded_; }
    bool segmentDone() const { return segmentDone_; }
    // Whether anything went wrong since the last call.
    bool takeDamage();

    // From here on, decode packets [first, end) only. A decoder behind `first`
    // reads on to it and starts afresh on the packets just before it, so that
    // its samples from `first` on are those of one decoder reading from the
    // start. False when the stream ends before `first`: what went wrong there
    // belongs to the stretch of another decoder.
    bool startSegment(int64_t first, int64_t end);

private:
    bool readUpTo(int64_t first, std::deque<PacketPtr> &kept);
    bool convert(std::vector<float> &out);
    bool prepareConverter();

    struct SwrFree {
        void operator()(SwrContext *s) const { swr_free(&s); }
    };

    Demuxer demuxer_;
    CodecPtr codec_;
    PacketPtr packet_{av_packet_alloc()};
    FramePtr frame_{av_frame_alloc()};
    std::optional<DecodeLoop> loop_; // once open
    std::unique_ptr<SwrContext, SwrFree> swr_;
    int swrFormat_ = -1;
    int swrRate_ = 0;
    AVChannelLayout swrLayout_{};
    AVChannelLayout outLayout_{};
    int frequency_ = 0;
    int channels_ = 0;
    bool frameBased_ = true;
    std::atomic<int64_t> largestFrame_{0};

    bool damaged_ = false;
    bool decodeEnded_ = false;
    int64_t segmentEnd_ = INT64_MAX;
    bool segmentDone_ = false;
};

} // namespace components::reader
