/*
 * Assembles one MP3 stream from the frames of several encoders. EncodedRun cuts each encoder's raw
 * output into frames, pulling each frame's main data out of that encoder's own bit reservoir and
 * keeping its header and side information apart. chooseJoin finds where a right run can take over
 * from a left one by tracking, frame by frame, the reservoir room left when main data is placed as
 * early as it can go. ReservoirWriter lays the chosen frames into one shared reservoir and writes
 * each once nothing more can land in it. StreamJoiner drives it in frame order through cursor_,
 * reserving space for the info tag on its first place and completing that tag in finish.
 */
#include "components/audio/writer/mp3reservoir.h"

#include "components/audio/writer/chunkscheduler.h"
#include "components/audio/writer/lametag.h"
#include "components/audio/writer/outputfile.h"

#include <algorithm>
#include <cstring>

namespace components {

using mp3frame::Frame;

namespace {
constexpr std::size_t MaxFrameBytes = std::size_t(mp3frame::MaxFrameBytes);
// Older payload than this can hold no main data still to come.
constexpr std::size_t MaxBack = std::size_t(mp3frame::maxBack(true));
} // namespace

bool EncodedRun::add(const std::uint8_t *data, std::size_t size)
{
    partial_.insert(partial_.end(), data, data + size);
    const std::uint8_t *p = partial_.data();
    const std::size_t n = partial_.size();
    std::size_t at = 0;
    for (Frame f; at < n; at += std::size_t(f.bytes)) {
        if (!mp3frame::parse(p + at, n - at, &f)) {
            // A failed parse with fewer than MaxFrameBytes left is taken as a frame still
            // arriving; with more, the output is malformed.
            if (n - at < MaxFrameBytes)
                break; // a frame cut short: the rest comes with the next output
            return false;
        }
        // start is measured against the payloads before this frame's own, since main_data_begin
        // counts back from the start of this frame's payload.
        const long long start = (long long)payload_.size() - f.mainDataBegin;
        payload_.insert(payload_.end(), p + at + f.payloadOffset(), p + at + f.bytes);
        // Main data reaching back before the kept payload, or past this frame's own payload, is
        // refused.
        if (start < 0 || start + f.mainDataBytes() > (long long)payload_.size())
            return false;
        mainOffsets.push_back(mainData.size());
        mainData.insert(mainData.end(), payload_.begin() + start,
                        payload_.begin() + start + f.mainDataBytes());
        headOffsets.push_back(heads.size());
        heads.insert(heads.end(), p + at, p + at + f.payloadOffset());
        frames.push_back(f);
        // Trimming waits until 16 maximal frames have piled up, so the erase runs rarely; it keeps
        // MaxBack bytes, as far back as any main data can begin.
        if (payload_.size() > 16 * MaxFrameBytes)
            payload_.erase(payload_.begin(), payload_.end() - MaxBack);
    }
    // Bytes from `at` on start a frame not yet complete and wait for the next call.
    partial_.erase(partial_.begin(), partial_.begin() + std::ptrdiff_t(at));
    return true;
}

namespace {
// Room behind the next frame once f is placed with `back` bytes behind it; -1
// when its main data does not fit.
int step(const Frame &f, int back)
{
    // Example: back 300, maxBack 511, payload 400, main data 500 gives 400 + 300 - 500 = 200 bytes
    // of room behind the next frame.
    const int begin = std::min(back, f.maxBack);
    const int left = f.payloadBytes() + begin - f.mainDataBytes();
    return left < 0 ? -1 : left;
}

bool blocksAgree(const Frame &a, const Frame &b)
{
    // Frames agree when their channel counts and each channel's last block type match.
    return a.channels == b.channels && a.lastBlockType[0] == b.lastBlockType[0]
           && a.lastBlockType[1] == b.lastBlockType[1];
}

enum class Fit { No, Yes, Pending };

Fit rightFits(const EncodedRun &right, long long join, int back, bool rightIsLast,
              bool rightComplete)
{
    for (long long j = join; j < right.end(); ++j) {
        const Frame &f = right.frame(j);
        if (std::min(back, f.maxBack) >= f.mainDataBegin)
            return Fit::Yes; // from here on as roomy as right's own stream
        back = step(f, back);
        if (back < 0)
            return Fit::No;
    }
    // Past right's last frame: incomplete means more frames may still decide; a last run has
    // fitted entirely; otherwise right would need room it never gets.
    return !rightComplete ? Fit::Pending : rightIsLast ? Fit::Yes : Fit::No;
}
} // namespace

int advanceRoom(const EncodedRun &run, long long from, long long to, int back)
{
    for (long long j = from; j < to && back >= 0; ++j)
        back = step(run.frame(j), back);
    return back;
}

long long chooseJoin(const EncodedRun &left, const EncodedRun &right, long long from, long long to,
                     int back, bool rightIsLast, bool rightComplete)
{
    if (!rightComplete && right.end() < to)
        return JoinPending;
    to = std::min({to, left.end(), right.end()});
    // Each run must hold frame join - 1, because blocksAgree reads it from both.
    long long join = std::max({from, left.first + 1, right.first + 1});
    back = advanceRoom(left, from, join, back);
    for (; join < to && back >= 0; ++join) {
        if (blocksAgree(left.frame(join - 1), right.frame(join - 1))) {
            const Fit fit = rightFits(right, join, back, rightIsLast, rightComplete);
            if (fit != Fit::No)
                return fit == Fit::Yes ? join : JoinPending;
        }
        // join was not taken, so left's frame join will be written and the room moves past it.
        back = step(left.frame(join), back);
    }
    return -1;
}

bool ReservoirWriter::add(const EncodedRun &run, long long index)
{
    const Frame &f = run.frame(index);
    // Main data goes as early as allowed: not before the previous main data ends, nor more than
    // maxBack before this payload. Example: nextPayload_ 1000, mainEnd_ 900, maxBack 511 gives
    // start 900 and main_data_begin 100.
    const long long start = std::max(mainEnd_, nextPayload_ - f.maxBack);
    const int length = f.mainDataBytes();
    if (start + length > nextPayload_ + f.payloadBytes())
        return false;
    const std::uint8_t *src = run.heads.data() + run.headOffsets[std::size_t(index - run.first)];
    // The payload starts zeroed; place fills it from this frame's and later frames' main data.
    Pending frame{std::vector<std::uint8_t>(std::size_t(f.bytes), 0), nextPayload_,
                  f.payloadOffset()};
    std::memcpy(frame.bytes.data(), src, std::size_t(f.payloadOffset()));
    mp3frame::setMainDataBegin(frame.bytes.data(), f, int(nextPayload_ - start));
    pending_.push_back(std::move(frame));
    nextPayload_ += f.payloadBytes();
    place(run.mainData.data() + run.mainOffsets[std::size_t(index - run.first)], length, start);
    mainEnd_ = start + length;
    return writeReady(false);
}

void ReservoirWriter::place(const std::uint8_t *data, int n, long long at)
{
    for (Pending &p : pending_) {
        // Reservoir positions count only payload bytes, so each pending frame covers
        // [payloadStart, end).
        const long long end = p.payloadStart + (long long)p.bytes.size() - p.payloadOffset;
        const long long from = std::max(at, p.payloadStart);
        const long long to = std::min(at + n, end);
        if (from < to)
            std::memcpy(p.bytes.data() + p.payloadOffset + (from - p.payloadStart),
                        data + (from - at), std::size_t(to - from));
    }
}

bool ReservoirWriter::writeReady(bool all)
{
    while (!pending_.empty()) {
        const Pending &p = pending_.front();
        const long long end = p.payloadStart + (long long)p.bytes.size() - p.payloadOffset;
        // Only once main data reaches past a frame's payload can nothing more land in it; with all
        // set, the rest are written as they stand.
        if (!all && end > mainEnd_)
            break;
        crc_ = mp3frame::crc16(p.bytes.data(), p.bytes.size(), crc_);
        ++frames_;
        if (!out_.append(p.bytes.data(), p.bytes.size()))
            return false;
        pending_.pop_front();
    }
    return true;
}

bool ReservoirWriter::finish()
{
    return writeReady(true);
}

StreamJoiner::StreamJoiner(OutputFile &out, int frameSamples)
    : out_(out), frameSamples_(frameSamples), writer_(out)
{
}

long long StreamJoiner::chooseJoin(const EncodedRun &left, const EncodedRun &right,
                                   long long boundary, int overlap, bool rightIsLast,
                                   bool rightComplete) const
{
    // The encoders' threads never see the stream's state.
    Q_ASSERT(!ChunkScheduler::onWorker());
    // Left's frames from cursor_ up to boundary are written whatever the join, so the room is
    // advanced over them first.
    const int room = advanceRoom(left, cursor_, boundary, writer_.room());
    if (room < 0)
        return -1;
    const long long join = components::chooseJoin(left, right, boundary, boundary + overlap, room,
                                                  rightIsLast, rightComplete);
    // A complete run leaves nothing to wait for.
    Q_ASSERT(join != JoinPending || !rightComplete);
    return join;
}

bool StreamJoiner::place(const EncodedRun &run, const std::vector<std::uint8_t> &tag, long long to)
{
    Q_ASSERT(!ChunkScheduler::onWorker());
    // Zeros the size of the tag go before the first frame; the caller overwrites them with the
    // completed tag.
    if (!tagReserved_) {
        // The info tag goes over this space once the stream is complete.
        tagReserved_ = true;
        tag_ = tag;
        const std::vector<std::uint8_t> zeros(tag_.size(), 0);
        if (!out_.append(zeros.data(), zeros.size()))
            return false;
    }
    for (; cursor_ < to; ++cursor_)
        if (!writer_.add(run, cursor_))
            return false;
    return true;
}

bool StreamJoiner::finish(long long inputFrames, long long streamStart, std::vector<std::uint8_t> &tag)
{
    Q_ASSERT(!ChunkScheduler::onWorker());
    tag.clear();
    if (!writer_.finish())
        return false;
    if (tag_.empty())
        return true;
    LameTag lame(tag_.data(), tag_.size());
    if (!lame.valid())
        return false;
    const long long frames = writer_.frames();
    lame.setFrames(std::uint32_t(frames));
    lame.setStreamBytes(std::uint32_t(out_.size() - streamStart));
    lame.setLinearSeekTable();
    // Example: 100 frames of 1152 samples, delay 576, 114000 input frames gives padding 115200 -
    // 576 - 114000 = 624.
    if (!lame.setPadding(frames * frameSamples_ - lame.delay() - inputFrames))
        return false;
    lame.setMusicCrc(writer_.crc());
    lame.seal();
    tag = tag_;
    return true;
}

} // namespace components
