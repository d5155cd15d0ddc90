#include "components/audio/reader/decodeahead.h"

#include "components/audio/threadbudget.h"

#include <algorithm>

namespace components::reader {

namespace {

// A stretch: ten seconds of 44.1 kHz MPEG-1 audio, so that the warm-up before
// each costs about 2 % more decoding.
constexpr int64_t SegmentPackets = 384;
// Handed over a few codec frames at a time rather than one by one.
constexpr std::size_t PieceFrames = 4096;
// What a decoder that cannot be joined keeps ahead.
constexpr int SecondsAhead = 2;
// Waits of the reads for a decoder running flat out (the first is the start),
// counted over the first three stretches' worth of reading only. A to-WAV job
// has them by 15 s in; later, an encoder busy on both cores starves the
// decoder's thread and makes the reads of a normalize job wait in bursts,
// though the job is not the decoder's to speed up (a second decoder then
// costs it 3 % more CPU).
constexpr std::size_t StretchesToDecideIn = 3;
constexpr std::size_t StarvedWaitsForSecondLane = 2;

// Decoders without delay, whose packets each make their own frame.
bool splittable(AVCodecID id)
{
    return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

bool joinable(const StreamDecoder &primary, int64_t frames)
{
    const int64_t packets = frames / std::max<int64_t>(primary.frameTolerance(), 1);
    return splittable(primary.codecId()) && packets >= 2 * SegmentPackets
        && primary.packetsRead() < SegmentPackets / 2 && ThreadBudget::process().decodeLanes() >= 2;
}

} // namespace

bool SecondLanePolicy::afterRead(std::size_t samples, std::size_t starvedWaits)
{
    const bool wanted = !decided_ && starvedWaits >= StarvedWaitsForSecondLane;
    read_ += samples;
    decided_ = decided_ || wanted || read_ >= decidedAfter_;
    return wanted;
}

DecodeAhead::DecodeAhead(StreamDecoder &primary, const QString &fileName, int64_t frames, SecondDecoder second)
    : fileName_(fileName), wanted_(second == SecondDecoder::FromTheStart)
{
    const bool two = joinable(primary, frames);
    const std::size_t channels = std::size_t(primary.channels());
    segmentPackets_ = two ? SegmentPackets : INT64_MAX;
    pieceSamples_ = PieceFrames * channels;
    const std::size_t stretch =
        std::size_t(SegmentPackets) * std::size_t(std::max<int64_t>(primary.frameTolerance(), 1)) * channels;
    policy_ = SecondLanePolicy(two ? StretchesToDecideIn * stretch : 0);
    // A lane holds a whole stretch, so that it decodes its next one while the
    // other lane's is read.
    const std::size_t capacity =
        two ? stretch : std::size_t(SecondsAhead) * std::size_t(primary.frequency()) * channels;
    for (int i = 0; i < (two ? 2 : 1); ++i) {
        auto lane = std::make_unique<Lane>();
        lane->decoder = i == 0 ? &primary : nullptr;
        lane->alternating = i == 1;
        lanes_.push_back(std::move(lane));
    }
    for (const auto &lane : lanes_) {
        Lane *l = lane.get();
        l->ahead = std::make_unique<ReadAhead>([this, l](DecodedPiece &p) { return produce(*l, p); }, capacity);
    }
}

DecodeAhead::~DecodeAhead()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        handedOver_.notify_all();
    }
    // Every thread stops before any decoder goes.
    for (const auto &lane : lanes_)
        lane->ahead.reset();
}

bool DecodeAhead::next(DecodedPiece &piece, std::size_t wantedSamples)
{
    ReadAhead &ahead = *lanes_[current_]->ahead;
    const bool more = ahead.next(piece, wantedSamples);
    if (policy_.afterRead(piece.samples.size(), ahead.starvedWaits())) {
        std::lock_guard<std::mutex> guard(lock_);
        wanted_ = true;
    }
    if (more && piece.takeAtOnce)
        current_ = (current_ + 1) % lanes_.size();
    return more;
}

// The second lane's start, on its thread: false when stopped first.
bool DecodeAhead::awaitFirstStretch(Lane &lane)
{
    std::unique_lock<std::mutex> guard(lock_);
    handedOver_.wait(guard, [this] { return stopping_ || secondFrom_ >= 0; });
    lane.first = secondFrom_;
    return !stopping_;
}

bool DecodeAhead::openOwn(Lane &lane)
{
    lane.own = std::make_unique<StreamDecoder>();
    if (!lane.own->open(fileName_))
        return false;
    lane.decoder = lane.own.get();
    return true;
}

// The first lane at the end of a stretch while alone: whether the next one
// goes to the second lane.
bool DecodeAhead::handOver(Lane &lane)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!wanted_)
        return false;
    secondFrom_ = lane.first + segmentPackets_;
    handedOver_.notify_all();
    return true;
}

// Runs on the lane's thread.
bool DecodeAhead::produce(Lane &lane, DecodedPiece &piece)
{
    if (!lane.decoder) {
        const bool stopped = !awaitFirstStretch(lane);
        if (stopped || !openOwn(lane)) {
            piece.damaged = !stopped; // the file went away under us: a source cut short
            return false;
        }
    }
    StreamDecoder &decoder = *lane.decoder;
    if (!lane.inSegment) {
        if (!decoder.startSegment(lane.first, lane.first + segmentPackets_)) {
            piece.damaged = decoder.takeDamage();
            return false;
        }
        lane.inSegment = true;
    }
    // Room for the last frame past the piece's size, so that it grows once.
    piece.samples.reserve(2 * pieceSamples_);
    while (piece.samples.size() < pieceSamples_ && decoder.decodeNext(piece.samples)) {
    }
    piece.damaged = decoder.takeDamage();
    if (decoder.segmentDone()) {
        lane.inSegment = false;
        if (!lane.alternating && !handOver(lane)) {
            lane.first += segmentPackets_; // goes on alone, without a warm-up
            return true;
        }
        lane.alternating = true;
        piece.takeAtOnce = true;
        lane.first += 2 * segmentPackets_;
        return true;
    }
    return !piece.samples.empty() || !decoder.ended();
}

} // namespace components::reader
