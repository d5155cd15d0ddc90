#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace components::reader {

// Decoded audio with what went wrong while making it.
struct DecodedPiece {
    std::vector<float> samples;
    bool damaged = false;
    // The consumer takes it at once, whatever more it waits for (its
    // producer hands over to another here).
    bool takeAtOnce = false;
};

// Runs a producer on a thread of its own, up to a bounded number of samples
// ahead of the consumer, so decoding overlaps whatever the consumer does with
// the audio. The producer's calls come in order on that one thread; the
// consumer sees their pieces in the same order. Destroying it stops the
// producer after the call under way and joins it.
class ReadAhead {
public:
    // Fills the piece; false when there is nothing more (the piece's damage
    // flag still counts, its samples do not).
    using Producer = std::function<bool(DecodedPiece &)>;

    // Samples queued ahead at most (at least one piece).
    ReadAhead(Producer produce, std::size_t capacitySamples);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The next piece, waiting for it (when none is queued, until wantedSamples
    // are, or the capacity); false once the producer has ended (then only the
    // damage flag of its last call is set, and only the first time). The
    // storage of the piece passed in goes back to the producer.
    bool next(DecodedPiece &piece, std::size_t wantedSamples = 1);
    // How often next() waited for a producer that had not filled the queue
    // since the wait before: the consumer is the faster side. The consumer's.
    std::size_t starvedWaits() const { return starvedWaits_; }

private:
    void run();
    bool produceOne(DecodedPiece &piece);
    bool enoughForConsumer() const;

    Producer produce_;
    std::size_t capacity_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<DecodedPiece> queue_;
    std::vector<std::vector<float>> spares_; // storage for the producer's next pieces
    std::size_t spareSamples_ = 0;            // their capacity
    std::size_t queued_ = 0; // samples in queue_
    std::size_t atOnce_ = 0; // pieces in queue_ to be taken at once
    bool ended_ = false;     // the producer returned false; its last piece is queued
    bool stopping_ = false;
    bool producerWaiting_ = false;
    bool consumerWaiting_ = false;
    std::size_t consumerNeeds_ = 1; // samples the waiting consumer waits for
    bool filledSinceWait_ = false;  // the producer reached the capacity
    std::size_t starvedWaits_ = 0;
    bool threaded_ = false;
    std::thread thread_;
};

} // namespace components::reader
