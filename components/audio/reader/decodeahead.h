#pragma once
#include "components/audio/reader/readahead.h"
#include "components/audio/reader/streamdecoder.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace components::reader {

// When the reads ask for a second decoding lane: once, when they wait for a
// decoder that runs flat out (they are the faster side), and only while the
// first stretches are read; later waits come from an encoder busy on every
// core, which a second decoder would not help. The reads' thread alone uses it.
class SecondLanePolicy {
public:
    // Past this many samples read, no second lane is asked for.
    explicit SecondLanePolicy(std::size_t decidedAfterSamples) : decidedAfter_(decidedAfterSamples) {}
    // After each read: the samples it took and the read-ahead's waits so
    // far. True once, when the second lane is wanted.
    bool afterRead(std::size_t samples, std::size_t starvedWaits);

private:
    std::size_t decidedAfter_;
    std::size_t read_ = 0;
    bool decided_ = false;
};

// Decodes ahead of the reads on a thread of its own. When the reads keep
// waiting for an MPEG audio stream long enough, a second decoder joins on a
// second core: from the next stretch of packets on, the two take stretches in
// turn, each warmed up on the packets before its stretch, so that taken in
// order their pieces are the very samples one decoder gives. The thread
// budget decides whether there may be a second one at all (not on one core).
// A job whose other work is the slower side (an encoder) keeps one decoder,
// which costs less CPU.
class DecodeAhead {
public:
    enum class SecondDecoder { WhenReadsWait, FromTheStart };

    // `primary` has been opened and may have decoded from the start already;
    // `frames` is the stream's length as far as known before decoding.
    DecodeAhead(StreamDecoder &primary, const QString &fileName, int64_t frames,
                SecondDecoder second = SecondDecoder::WhenReadsWait);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead &) = delete;
    DecodeAhead &operator=(const DecodeAhead &) = delete;

    // As ReadAhead::next, across the decoders.
    bool next(DecodedPiece &piece, std::size_t wantedSamples);

private:
    struct Lane {
        StreamDecoder *decoder = nullptr;
        std::unique_ptr<StreamDecoder> own; // the second lane's, opened on its thread
        int64_t first = 0;                  // the packet the lane's next stretch starts at
        bool inSegment = false;
        bool alternating = false;           // stretches taken in turn with the other lane
        std::unique_ptr<ReadAhead> ahead;
    };

    bool produce(Lane &lane, DecodedPiece &piece);
    bool awaitFirstStretch(Lane &lane);
    bool openOwn(Lane &lane);
    bool handOver(Lane &lane);

    QString fileName_;
    int64_t segmentPackets_;
    std::size_t pieceSamples_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::size_t current_ = 0; // the lane the reads take from
    SecondLanePolicy policy_{0};

    std::mutex lock_;
    std::condition_variable handedOver_;
    bool wanted_ = false;      // the reads asked for the second lane
    int64_t secondFrom_ = -1;  // its first stretch, once handed over
    bool stopping_ = false;
};

} // namespace components::reader
