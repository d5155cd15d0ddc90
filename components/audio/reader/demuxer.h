#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QString>
#include <cstdint>
#include <memory>

namespace components::reader {

struct FormatCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct CodecFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// A container opened for reading with its best audio stream; every other
// stream (cover art, video) is discarded by the demuxer.
struct Demuxer {
    FormatPtr format;
    AVStream *stream = nullptr;
    // Where the audio ends: before the tags an MP3 may close with (APE,
    // Lyrics3, ID3v1), which are no damage; the file's end otherwise.
    int64_t audioEnd = INT64_MAX;

    bool isOpen() const { return stream != nullptr; }
    int sampleRate() const { return stream->codecpar->sample_rate; }
    // The next packet of the audio stream: 0, AVERROR_EOF or another error.
    int readPacket(AVPacket *packet) const;
};

// Not open when the file is missing, unreadable or holds no usable audio stream.
Demuxer openDemuxer(const QString &fileName);

// A decoder opened for the stream; null when there is none or it fails.
CodecPtr openDecoder(const AVStream *stream);

// Windows Media audio by its codec or its ASF container, whatever the name.
bool isWma(const Demuxer &demuxer);

// An Ogg file of several streams one after another (a chain, as joining Ogg
// files end to end makes): the header states the last stream's length only.
// Found by a page that begins a stream after pages that did not.
bool isChainedOgg(const Demuxer &demuxer, const QString &fileName);

// The stream's sample frames as its header states them; -1 when unknown.
int64_t declaredFrames(const Demuxer &demuxer);

struct PacketCount {
    int64_t frames = 0;    // after gapless trimming: what a decoder delivers
    int64_t rawFrames = 0; // the packets' own durations
};

// Counts a stream's frames from its packets without decoding them, for
// containers whose header does not know the exact length. -1 frames when a
// packet lacks a duration.
PacketCount countPackets(const QString &fileName);

} // namespace components::reader
