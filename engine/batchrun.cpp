/*
 * Holds a front end's batch state and mirrors it into the process-wide flags: start() records the
 * worker and raises IsConverting, JobKind and the job's running flag, end() lowers them, and
 * requestStop() passes Stop on to the worker. Every call must come from the thread that built the
 * object, which assertThread() checks in debug builds.
 */
#include "engine/batchrun.h"

#include "engine/globals.h"

#include <QThread>

namespace engine {

BatchRun::BatchRun() : thread_(QThread::currentThread()) {}

// The views it writes are read without a lock on the same thread: a second
// writer would make them lie.
void BatchRun::assertThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread_, "BatchRun", "called off the front end's thread");
}

void BatchRun::start(JobKind kind, Worker worker)
{
    assertThread();
    Q_ASSERT_X(!active_, "BatchRun::start", "a new worker must wait for the last one's end");
    kind_ = kind;
    worker_ = std::move(worker);
    active_ = true;
    stopping_ = false;
    ::JobKind = kind;
    jobKindInfo(kind).running->store(true);
    IsConverting.store(true);
}

void BatchRun::end()
{
    assertThread();
    if (!active_)
        return;
    active_ = false;
    worker_ = {};
    jobKindInfo(kind_).running->store(false);
    IsConverting.store(false);
}

int BatchRun::currentRow() const
{
    assertThread();
    return active_ ? worker_.currentRow() : 0;
}

bool BatchRun::requestStop()
{
    assertThread();
    if (!running())
        return false;
    stopping_ = true;
    worker_.requestStop();
    // IsConverting drops at Stop, yet active_ stays true until end(), so the same kind cannot
    // start again before the worker's end arrives.
    IsConverting.store(false);
    return true;
}

} // namespace engine
