#include "components/audio/reader/decodeahead.h"

#include <algorithm>
#include <thread>

namespace components::reader {

namespace {

// A decoder's stretch: ten seconds of 44.1 kHz MPEG-1 audio, so that the
// warm-up before each costs about 2 % more decoding.
constexpr int64_t SegmentPackets = 384;
// Handed over a few codec frames at a time rather than one by one.
constexpr std::size_t PieceFrames = 4096;
// What a lone decoder keeps ahead.
constexpr int SecondsAhead = 2;

// Decoders without delay, whose packets each make their own frame.
bool splittable(AVCodecID id)
{
    return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

int laneCount(const StreamDecoder &primary, int64_t frames)
{
    const int64_t packets = frames / std::max<int64_t>(primary.frameTolerance(), 1);
    const bool worthIt = splittable(primary.codecId()) && packets >= 2 * SegmentPackets
        && primary.packetsRead() < SegmentPackets / 2 && std::thread::hardware_concurrency() >= 2;
    return worthIt ? 2 : 1;
}

} // namespace

DecodeAhead::DecodeAhead(StreamDecoder &primary, const QString &fileName, int64_t frames)
    : fileName_(fileName)
{
    const int lanes = laneCount(primary, frames);
    const std::size_t channels = std::size_t(primary.channels());
    segmentPackets_ = lanes > 1 ? SegmentPackets : INT64_MAX;
    pieceSamples_ = PieceFrames * channels;
    // A lane holds a whole stretch, so that it decodes its next one while the
    // other lane's is read.
    const std::size_t capacity = lanes > 1
        ? std::size_t(SegmentPackets) * std::size_t(std::max<int64_t>(primary.frameTolerance(), 1)) * channels
        : std::size_t(SecondsAhead) * std::size_t(primary.frequency()) * channels;
    for (int i = 0; i < lanes; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->decoder = i == 0 ? &primary : nullptr;
        lane->first = i * SegmentPackets;
        lanes_.push_back(std::move(lane));
    }
    for (const auto &lane : lanes_) {
        Lane *l = lane.get();
        l->ahead = std::make_unique<ReadAhead>([this, l](DecodedPiece &p) { return produce(*l, p); }, capacity);
    }
}

DecodeAhead::~DecodeAhead()
{
    // Every thread stops before any decoder goes.
    for (const auto &lane : lanes_)
        lane->ahead.reset();
}

bool DecodeAhead::next(DecodedPiece &piece, std::size_t wantedSamples)
{
    const bool more = lanes_[current_]->ahead->next(piece, wantedSamples);
    if (more && piece.endsSegment)
        current_ = (current_ + 1) % lanes_.size();
    return more;
}

bool DecodeAhead::openOwn(Lane &lane)
{
    lane.own = std::make_unique<StreamDecoder>();
    if (!lane.own->open(fileName_))
        return false;
    lane.decoder = lane.own.get();
    return true;
}

// Runs on the lane's thread.
bool DecodeAhead::produce(Lane &lane, DecodedPiece &piece)
{
    if (!lane.decoder && !openOwn(lane)) {
        // The file went away under us: a source cut short.
        piece.damaged = true;
        return false;
    }
    StreamDecoder &decoder = *lane.decoder;
    if (!lane.inSegment) {
        if (!decoder.startSegment(lane.first, lane.first + segmentPackets_)) {
            piece.damaged = decoder.takeDamage();
            return false;
        }
        lane.inSegment = true;
    }
    while (piece.samples.size() < pieceSamples_ && decoder.decodeNext(piece.samples)) {
    }
    piece.damaged = decoder.takeDamage();
    if (decoder.segmentDone()) {
        piece.endsSegment = true;
        lane.inSegment = false;
        lane.first += segmentPackets_ * int64_t(lanes_.size());
        return true;
    }
    return !piece.samples.empty() || !decoder.ended();
}

} // namespace components::reader
