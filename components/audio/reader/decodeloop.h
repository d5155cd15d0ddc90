#pragma once
#include "components/audio/reader/demuxer.h"

#include <cstdint>
#include <functional>

namespace components::reader {

// The one receive-and-feed loop of the reader's decoders: the next decoded
// frame of a demuxer's stream, its packets read as the codec asks for them.
// A stream that keeps failing without a frame is given up on rather than
// spun on. It uses the demuxer, the codec and the packet of its owner.
class DecodeLoop {
public:
    enum class Next {
        Frame, // the frame holds one
        End,   // the stream ended, or it keeps failing
        Held,  // the codec wants a packet and mayRead said no
    };

    DecodeLoop(const Demuxer &demuxer, AVCodecContext &codec, AVPacket &packet);

    Next next(AVFrame *frame, const std::function<bool()> &mayRead = nullptr);
    // The frame just received was of use: failures count afresh.
    void frameUsed() { errorsInRow_ = 0; }
    // The stream's next packet, counted but not decoded; false at its end or
    // on a read error.
    bool readPacket(AVPacket *packet);
    int64_t packetsRead() const { return packetsRead_; }
    // Whether a read, a send or a receive failed since the last call.
    bool takeDamage();

private:
    void feed();

    const Demuxer &demuxer_;
    AVCodecContext &codec_;
    AVPacket &packet_;
    int64_t packetsRead_ = 0;
    int errorsInRow_ = 0;
    bool demuxEnded_ = false;
    bool damaged_ = false;
};

} // namespace components::reader
