#pragma once
#include "components/audio/writer/chunkinput.h"
#include "components/audio/writer/chunkjob.h"

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace components {

// Input for one chunk's encoder, frames [start, end) of the stream.
struct InputPiece {
    long long start = 0;
    long long end = 0;
    ChunkInput input;
};
using PiecePtr = std::shared_ptr<const InputPiece>;
using JobPtr = std::unique_ptr<ChunkJob>;

// What a chunk's task hands back: its job (null when it failed or was
// cancelled) and how far it got.
struct JobResult {
    enum class State { Starved, Paused, Complete };
    JobPtr job;
    State state = State::Complete;
};

// Runs the chunk jobs of one stream on threads of its own (a bounded work
// queue), and carries their input to them. Each task's result comes back
// through its future. A chunk's input waits in a queue of its own; the
// writer is held back while more than `capFrames` input frames wait in the
// queues and an encoder is at work, so the input held does not grow with the
// chunks in flight. Input kept for a decision still to come does not count.
// The lock guards only the queues: no encoding, parsing or
// writing happens under it.
class ChunkScheduler {
public:
    class Queue;

    // Null when no thread can be had.
    static std::unique_ptr<ChunkScheduler> create(int threads, long long capFrames);
    // Cancels every queue, drops the tasks not started and joins the threads.
    ~ChunkScheduler();
    ChunkScheduler(const ChunkScheduler &) = delete;
    ChunkScheduler &operator=(const ChunkScheduler &) = delete;

    // Runs task on a thread of the scheduler.
    std::future<JobResult> run(std::packaged_task<JobResult()> task);

    // The writer's side of the queues. Pieces read that reach past keepFrom
    // (-1: none) stay in the queue until released or rewound.
    std::shared_ptr<Queue> openQueue(long long keepFrom = -1);
    void push(Queue &queue, PiecePtr piece);
    void release(Queue &queue);
    // The pieces kept are to be read again, by another encoder.
    void rewind(Queue &queue);
    // Waits until the queues hold no more than the cap or no task is at work
    // or waiting to be: true, the writer may go on. False when woken by a
    // task's end first: its result may free room, or let the writer start a
    // task.
    bool waitForRoom();
    // No more input; `last`: the stream ends with it.
    void close(Queue &queue, bool last);
    // Its encoder stops at its next piece.
    void cancel(Queue &queue);

    // Whether the queue has a piece to read or is closed: work for a task.
    bool ready(Queue &queue);

    // Why a queue gave no piece.
    enum class End { Open, Empty, Closed, Last, Cancelled };
    // The encoder's side: the next piece, or null (*end says why). A task
    // never waits for input: starved, it ends and the writer starts another
    // once there is more, so no thread is held by a chunk waiting for input.
    PiecePtr take(Queue &queue, End *end);

    // True on the scheduler's threads, which must not touch the writer's side.
    static bool onWorker();

private:
    ChunkScheduler(long long capFrames);
    bool start(int threads);
    void work();

    const long long cap_;
    std::mutex lock_;
    std::condition_variable taskReady_; // for the workers: a task, or quit
    std::condition_variable room_;        // for the writer
    std::deque<std::packaged_task<JobResult()>> tasks_;
    std::vector<std::weak_ptr<Queue>> queues_; // to cancel on quitting
    long long queued_ = 0; // input frames in the queues
    int busy_ = 0;         // tasks running
    bool ended_ = false;   // a task ended since the writer last waited
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

} // namespace components
