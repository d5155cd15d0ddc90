#include "components/audio/reader/readahead.h"

#include <algorithm>
#include <system_error>

namespace components::reader {

ReadAhead::ReadAhead(Producer produce, std::size_t capacitySamples)
    : produce_(std::move(produce)), capacity_(std::max<std::size_t>(capacitySamples, 1))
{
    try {
        thread_ = std::thread([this] { run(); });
        threaded_ = true;
    } catch (const std::system_error &) {
        // No thread to be had: next() decodes on the consumer's thread.
    }
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

bool ReadAhead::produceOne(DecodedPiece &piece)
{
    piece.samples.clear(); // keeps the storage
    piece.damaged = false;
    piece.takeAtOnce = false;
    const bool more = produce_(piece);
    if (!more)
        piece.samples.clear();
    return more;
}

// Both sides sleep and wake in batches, not once a piece: the producer, once
// the queue is full, until it is down to half; the consumer, once it is
// empty, until what it asked for is there.
void ReadAhead::run()
{
    std::vector<float> storage;
    for (;;) {
        DecodedPiece piece;
        piece.samples = std::move(storage);
        const bool more = produceOne(piece);
        std::unique_lock<std::mutex> guard(lock_);
        queued_ += piece.samples.size();
        atOnce_ += piece.takeAtOnce ? 1 : 0;
        queue_.push_back(std::move(piece));
        if (!spares_.empty()) {
            storage = std::move(spares_.back());
            spares_.pop_back();
            spareSamples_ -= storage.capacity();
        }
        ended_ = !more;
        if (consumerWaiting_ && enoughForConsumer())
            changed_.notify_all();
        if (!more)
            return;
        if (queued_ >= capacity_) {
            filledSinceWait_ = true;
            producerWaiting_ = true;
            changed_.wait(guard, [this] { return stopping_ || queued_ <= capacity_ / 2; });
            producerWaiting_ = false;
        }
        if (stopping_)
            return;
    }
}

// What the consumer waits for, or the end of its stretch: past it the next
// piece comes from another producer.
bool ReadAhead::enoughForConsumer() const
{
    return ended_ || queued_ >= consumerNeeds_ || atOnce_ > 0;
}

bool ReadAhead::next(DecodedPiece &piece, std::size_t wantedSamples)
{
    if (!threaded_) {
        if (ended_) {
            piece = DecodedPiece();
            return false;
        }
        ended_ = !produceOne(piece);
        return !ended_;
    }
    std::unique_lock<std::mutex> guard(lock_);
    if (queue_.empty() && !ended_) {
        starvedWaits_ += filledSinceWait_ ? 0 : 1;
        filledSinceWait_ = false;
        consumerNeeds_ = std::clamp<std::size_t>(wantedSamples, 1, capacity_);
        consumerWaiting_ = true;
        changed_.wait(guard, [this] { return enoughForConsumer(); });
        consumerWaiting_ = false;
    }
    // Storage the consumer is done with goes back to the producer, up to the
    // capacity: the same buffers go round, and none is freed on this thread
    // while the producer's allocations wait for the same heap lock.
    const std::size_t storage = piece.samples.capacity();
    if (storage > 0 && queued_ + spareSamples_ + storage <= capacity_) {
        spares_.push_back(std::move(piece.samples));
        spareSamples_ += storage;
    }
    if (queue_.empty()) {
        piece = DecodedPiece();
        return false;
    }
    piece = std::move(queue_.front());
    queue_.pop_front();
    queued_ -= piece.samples.size();
    atOnce_ -= piece.takeAtOnce ? 1 : 0;
    // The producer's last piece is queued together with ended_.
    const bool more = !(ended_ && queue_.empty());
    if (producerWaiting_ && queued_ <= capacity_ / 2)
        changed_.notify_all();
    return more;
}

} // namespace components::reader
