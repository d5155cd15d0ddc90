#include "components/audio/reader/readahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using components::reader::DecodedPiece;
using components::reader::ReadAhead;

namespace {

// A producer of `pieces` pieces of 10 samples each numbered by its call, the
// damaged ones every seventh; the last call (the end) is damaged too.
struct Counting {
    int pieces;
    std::atomic<int> calls{0};
    std::atomic<bool> afterEnd{false};

    ReadAhead::Producer producer()
    {
        return [this](DecodedPiece &piece) {
            const int n = calls++;
            afterEnd = afterEnd || n > pieces;
            if (n == pieces) {
                piece.damaged = true;
                return false;
            }
            piece.samples.assign(10, float(n));
            piece.damaged = n % 7 == 3;
            return true;
        };
    }
};

TEST(ReadAhead, GivesEveryPieceInOrderThenTheEndOnce)
{
    for (const std::size_t capacity : {std::size_t(1), std::size_t(25), std::size_t(100000)}) {
        Counting source{50};
        ReadAhead ahead(source.producer(), capacity);
        DecodedPiece piece;
        for (int n = 0; n < 50; ++n) {
            // Asking for more than the capacity, or than is left, must not hang.
            const std::size_t wanted = n % 3 == 0 ? 1000000 : n % 3 == 1 ? 15 : 1;
            ASSERT_TRUE(ahead.next(piece, wanted)) << n;
            ASSERT_EQ(piece.samples, std::vector<float>(10, float(n)));
            EXPECT_EQ(piece.damaged, n % 7 == 3) << n;
        }
        EXPECT_FALSE(ahead.next(piece));
        EXPECT_TRUE(piece.damaged) << "the damage found at the end";
        EXPECT_TRUE(piece.samples.empty());
        EXPECT_FALSE(ahead.next(piece));
        EXPECT_FALSE(piece.damaged) << "reported once";
        EXPECT_FALSE(source.afterEnd) << "the producer was called after its end";
    }
}

TEST(ReadAhead, StaysWithinItsCapacity)
{
    Counting source{1000};
    ReadAhead ahead(source.producer(), 35);
    DecodedPiece piece;
    ASSERT_TRUE(ahead.next(piece));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // 35 samples allow four pieces of 10 queued; one more may be under way.
    EXPECT_LE(source.calls.load(), 1 + 4 + 1);
}

// The storage of the pieces the consumer has used goes back to the producer,
// empty: pieces are made in a few buffers that go round, not one allocation
// each, and a producer that appends (as the decoders do) starts afresh.
TEST(ReadAhead, HandsUsedStorageBackEmpty)
{
    int reused = 0;
    bool stale = false;
    ReadAhead ahead(
        [&reused, &stale, n = 0](DecodedPiece &piece) mutable {
            reused += piece.samples.capacity() > 0 ? 1 : 0;
            stale = stale || !piece.samples.empty();
            piece.samples.insert(piece.samples.end(), 10, float(n));
            return ++n < 200;
        },
        35);
    DecodedPiece piece;
    for (int n = 0; n < 199; ++n) {
        ASSERT_TRUE(ahead.next(piece, 10)) << n;
        ASSERT_EQ(piece.samples, std::vector<float>(10, float(n)));
    }
    EXPECT_FALSE(ahead.next(piece));
    EXPECT_FALSE(stale);
    EXPECT_GT(reused, 20); // kept only while the queue has room for them, so not every time
}

// Destroyed at a random moment (before, during or after the pieces are used
// up, with the producer busy or waiting for room): it returns promptly and the
// producer is never called again.
TEST(ReadAhead, StopsAndJoinsWheneverItIsDestroyed)
{
    std::mt19937 random(16);
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> calls{0};
        const int pieces = int(random() % 40);
        const ReadAhead::Producer slow = [&calls, pieces, delays = std::minstd_rand(round)](
                                             DecodedPiece &piece) mutable {
            const int n = calls++;
            std::this_thread::sleep_for(std::chrono::microseconds(delays() % 50));
            piece.samples.assign(4, float(n));
            return n < pieces;
        };
        {
            ReadAhead ahead(slow, std::size_t(random() % 64));
            DecodedPiece piece;
            const int take = int(random() % 50);
            for (int n = 0; n < take && ahead.next(piece, random() % 80); ++n)
                ASSERT_EQ(piece.samples, std::vector<float>(4, float(n)));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        }
        const int before = calls;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_EQ(calls.load(), before) << "round " << round;
    }
}

} // namespace
