#include "components/audio/reader/decodedlength.h"

#include "components/audio/reader/decodeloop.h"
#include "components/audio/reader/demuxer.h"

#include <cmath>
#include <numeric>
#include <optional>

namespace components::reader {

namespace {

// The seconds decoded before the end: the decoder has settled long before.
constexpr int TailSeconds = 3;
// A shorter file is simply decoded whole.
constexpr int SeekFromSeconds = 10;
// Time-stamped frames after the seek before one is trusted as the anchor.
constexpr int SettledFrames = 4;

struct Decoded {
    int64_t samples = 0;
    int64_t pts = AV_NOPTS_VALUE;
};

// Decodes a file frame by frame, keeping only each frame's size and time.
class FrameSizes {
public:
    explicit FrameSizes(const QString &fileName) : demuxer_(openDemuxer(fileName))
    {
        if (demuxer_.isOpen())
            codec_ = openDecoder(demuxer_.stream);
        if (isOpen())
            loop_.emplace(demuxer_, *codec_, *packet_);
    }

    bool isOpen() const { return codec_ && packet_ && frame_; }
    int rate() const { return demuxer_.sampleRate(); }
    // Sample frames per tick of the time stamps.
    double framesPerTick() const { return rate() * av_q2d(demuxer_.stream->time_base); }

    // False at the end, and when the stream keeps failing.
    bool next(Decoded *out)
    {
        if (loop_->next(frame_.get()) != DecodeLoop::Next::Frame)
            return false;
        *out = {frame_->nb_samples, frame_->pts};
        av_frame_unref(frame_.get());
        loop_->frameUsed();
        return true;
    }

    // To the packets at `pts` or before; the decoder starts afresh there.
    bool seek(int64_t pts)
    {
        if (av_seek_frame(demuxer_.format.get(), demuxer_.stream->index, pts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(codec_.get());
        return true;
    }

private:
    Demuxer demuxer_;
    CodecPtr codec_;
    PacketPtr packet_{av_packet_alloc()};
    FramePtr frame_{av_frame_alloc()};
    std::optional<DecodeLoop> loop_; // once open
};

int64_t restOf(FrameSizes &sizes)
{
    int64_t frames = 0;
    for (Decoded d; sizes.next(&d);)
        frames += d.samples;
    return frames;
}

// After the seek: the last time-stamped frame's position, from its time stamp
// measured against the first frame's (position 0) and rounded to a whole
// number of codec frames, plus the frames from it to the end. Nothing when
// the rounding cannot be trusted: time stamps too coarse for the frame size,
// or a position that is not near a whole number of frames.
std::optional<int64_t> endAfterSeek(FrameSizes &sizes, const Decoded &first)
{
    int64_t quantum = first.samples;
    Decoded anchor;
    int64_t fromAnchor = 0;
    int stamped = 0;
    for (Decoded d; sizes.next(&d);) {
        quantum = std::gcd(quantum, d.samples);
        if (d.pts != AV_NOPTS_VALUE) {
            anchor = d;
            fromAnchor = 0;
            ++stamped;
        }
        fromAnchor += d.samples;
    }
    // A time stamp is off by up to two ticks, then at most a quarter frame.
    const double tick = sizes.framesPerTick();
    if (stamped < SettledFrames || quantum < 8 * tick)
        return std::nullopt;
    const double units = double(anchor.pts - first.pts) * tick / double(quantum);
    const double whole = std::round(units);
    if (whole < 0 || std::abs(units - whole) > 0.25)
        return std::nullopt;
    return int64_t(whole) * quantum + fromAnchor;
}

} // namespace

int64_t decodedFrames(const QString &fileName, int64_t declared)
{
    FrameSizes sizes(fileName);
    if (!sizes.isOpen())
        return -1;
    Decoded first;
    if (!sizes.next(&first))
        return 0;
    const int64_t tail = int64_t(TailSeconds) * sizes.rate();
    const bool longFile = declared >= int64_t(SeekFromSeconds) * sizes.rate();
    const int64_t target = first.pts + int64_t(std::llround(double(declared - tail) / sizes.framesPerTick()));
    if (!longFile || first.pts == AV_NOPTS_VALUE || !sizes.seek(target))
        return first.samples + restOf(sizes);
    if (const std::optional<int64_t> end = endAfterSeek(sizes, first))
        return *end;
    FrameSizes whole(fileName);
    return whole.isOpen() ? restOf(whole) : -1;
}

} // namespace components::reader
