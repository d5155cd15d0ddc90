#pragma once
#include "components/audio/reader/readahead.h"
#include "components/audio/reader/streamdecoder.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace components::reader {

// Decodes ahead of the reads on threads of their own. An MPEG audio stream
// long enough is cut into stretches of packets that two decoders take in
// turn, each on its own core, each warmed up on the packets before its
// stretch: taken in order, their pieces are the very samples one decoder
// gives. Any other stream is decoded by the one decoder it was opened with.
class DecodeAhead {
public:
    // `primary` has been opened and may have decoded from the start already;
    // `frames` is the stream's length as far as known before decoding.
    DecodeAhead(StreamDecoder &primary, const QString &fileName, int64_t frames);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead &) = delete;
    DecodeAhead &operator=(const DecodeAhead &) = delete;

    // As ReadAhead::next, across the decoders.
    bool next(DecodedPiece &piece, std::size_t wantedSamples);

private:
    struct Lane {
        StreamDecoder *decoder = nullptr;
        std::unique_ptr<StreamDecoder> own; // opened on the lane's thread
        int64_t first = 0;                  // the lane's next stretch
        bool inSegment = false;
        std::unique_ptr<ReadAhead> ahead;
    };

    bool produce(Lane &lane, DecodedPiece &piece);
    bool openOwn(Lane &lane);

    QString fileName_;
    int64_t segmentPackets_;
    std::size_t pieceSamples_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::size_t current_ = 0;
};

} // namespace components::reader
