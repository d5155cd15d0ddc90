/*
 * Runs encoding tasks on a fixed pool of worker threads and passes input pieces to them through
 * queues, all under one lock. The writer pushes pieces and closes or cancels queues, and workers
 * take pieces, learning from End whether more may come. queued_ sums the spans of pieces pushed
 * but not yet taken, and waitForRoom holds the writer back while it is over cap_ and some task is
 * running or waiting. A queue opened with keepFrom at 0 or above keeps taken pieces that reach
 * past that frame, so rewind can hand them out again until release drops them.
 */
#include "components/audio/writer/chunkscheduler.h"

#include <algorithm>
#include <system_error>

namespace components {

namespace {
// Set in each worker, so push, waitForRoom and take can assert which side calls them.
thread_local bool onWorkerThread = false;
}

class ChunkScheduler::Queue {
public:
    std::deque<PiecePtr> pieces; // not read
    std::vector<PiecePtr> kept;  // read, but reaching past keepFrom
    long long keepFrom = -1;
    bool closed = false;
    bool last = false;
    bool cancelled = false;
};

std::unique_ptr<ChunkScheduler> ChunkScheduler::create(int threads, long long capFrames)
{
    std::unique_ptr<ChunkScheduler> s(new ChunkScheduler(capFrames));
    // If a thread cannot be started, the scheduler is destroyed here, and its destructor stops and
    // joins the threads already running.
    return s->start(threads) ? std::move(s) : nullptr;
}

ChunkScheduler::ChunkScheduler(long long capFrames) : cap_(capFrames) {}

bool ChunkScheduler::start(int threads)
{
    try {
        while (int(threads_.size()) < threads)
            threads_.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

ChunkScheduler::~ChunkScheduler()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
        for (const auto &q : queues_)
            if (const auto queue = q.lock())
                queue->cancelled = true;
        tasks_.clear(); // their futures report a broken promise, to no one
    }
    taskReady_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

bool ChunkScheduler::onWorker()
{
    return onWorkerThread;
}

void ChunkScheduler::work()
{
    onWorkerThread = true;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // quit_ outranks pending tasks. A task already running finishes first, and the
        // destructor's join waits for it.
        taskReady_.wait(guard, [this] { return quit_ || !tasks_.empty(); });
        if (quit_)
            return;
        std::packaged_task<JobResult()> task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
        // The lock is dropped while the task runs, so the writer can push pieces and the task
        // itself can call take without deadlock.
        guard.unlock();
        task();
        guard.lock();
        --busy_;
        // ended_ wakes waitForRoom even while queued_ is still over cap_, so it can recheck
        // whether any task is left to drain the queues.
        ended_ = true;
        room_.notify_all();
    }
}

std::future<JobResult> ChunkScheduler::run(std::packaged_task<JobResult()> task)
{
    std::future<JobResult> result = task.get_future();
    {
        const std::lock_guard<std::mutex> guard(lock_);
        tasks_.push_back(std::move(task));
    }
    taskReady_.notify_all();
    return result;
}

std::shared_ptr<ChunkScheduler::Queue> ChunkScheduler::openQueue(long long keepFrom)
{
    auto queue = std::make_shared<Queue>();
    queue->keepFrom = keepFrom;
    const std::lock_guard<std::mutex> guard(lock_);
    // Expired queues are pruned on each open, so queues_ does not grow by one for every job.
    queues_.erase(std::remove_if(queues_.begin(), queues_.end(),
                                 [](const std::weak_ptr<Queue> &q) { return q.expired(); }),
                  queues_.end());
    queues_.push_back(queue);
    return queue;
}

void ChunkScheduler::push(Queue &queue, PiecePtr piece)
{
    Q_ASSERT(!onWorker());
    const std::lock_guard<std::mutex> guard(lock_);
    queued_ += piece->end - piece->start;
    queue.pieces.push_back(std::move(piece));
}

void ChunkScheduler::release(Queue &queue)
{
    const std::lock_guard<std::mutex> guard(lock_);
    queue.keepFrom = -1;
    queue.kept.clear();
}

void ChunkScheduler::rewind(Queue &queue)
{
    const std::lock_guard<std::mutex> guard(lock_);
    // Kept pieces count towards queued_ again because they will be taken again, and they go in
    // front of pieces not yet read.
    for (const PiecePtr &p : queue.kept)
        queued_ += p->end - p->start;
    queue.pieces.insert(queue.pieces.begin(), queue.kept.begin(), queue.kept.end());
    queue.keepFrom = -1;
    queue.kept.clear();
}

void ChunkScheduler::close(Queue &queue, bool last)
{
    const std::lock_guard<std::mutex> guard(lock_);
    queue.closed = true;
    queue.last = last;
}

void ChunkScheduler::cancel(Queue &queue)
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        queue.cancelled = true;
        // Only unread pieces are still in queued_, because kept ones were subtracted when they
        // were taken.
        for (const PiecePtr &p : queue.pieces)
            queued_ -= p->end - p->start;
        queue.pieces.clear();
        queue.kept.clear();
    }
    room_.notify_all();
}

// Waiting is worth it only while a task is at work or about to be: a chunk
// without one gets it from the writer alone.
bool ChunkScheduler::waitForRoom()
{
    Q_ASSERT(!onWorker());
    std::unique_lock<std::mutex> guard(lock_);
    // Returns false when a task ended while the queues are still over cap_, which tells the caller
    // to check again. Clearing ended_ means the next wait needs a new completion.
    const auto goOn = [this] { return queued_ <= cap_ || (busy_ == 0 && tasks_.empty()); };
    room_.wait(guard, [&] { return goOn() || ended_; });
    ended_ = false;
    return goOn();
}

bool ChunkScheduler::ready(Queue &queue)
{
    const std::lock_guard<std::mutex> guard(lock_);
    // A closed but empty queue is ready, so its reader can learn from take that it has ended.
    return !queue.cancelled && (queue.closed || !queue.pieces.empty());
}

PiecePtr ChunkScheduler::take(Queue &queue, End *end)
{
    Q_ASSERT(onWorker());
    const std::lock_guard<std::mutex> guard(lock_);
    *end = queue.cancelled        ? End::Cancelled
           : !queue.pieces.empty() ? End::Open
           : !queue.closed         ? End::Empty
           : queue.last            ? End::Last
                                   : End::Closed;
    if (*end != End::Open)
        return nullptr;
    PiecePtr piece = std::move(queue.pieces.front());
    queue.pieces.pop_front();
    queued_ -= piece->end - piece->start;
    // For example, with keepFrom at 100, a piece [90,110) is kept and a piece [80,100) is not.
    if (queue.keepFrom >= 0 && piece->end > queue.keepFrom)
        queue.kept.push_back(piece);
    if (queued_ <= cap_)
        room_.notify_all();
    return piece;
}

} // namespace components
