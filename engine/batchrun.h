#pragma once
#include "engine/jobkind.h"

#include <functional>

class QThread;

namespace engine {

// A front end's batch: which job's worker runs, and whether Stop was asked.
// It lives on the front end's thread, which alone writes the process-wide
// views of it (IsConverting, JobKind and the job's running flag).
class BatchRun {
public:
    // The front end's hold on its worker.
    struct Worker {
        std::function<void()> requestStop;
        std::function<int()> currentRow;
    };

    BatchRun();

    // A worker of this kind is about to start.
    void start(JobKind kind, Worker worker);
    // The worker has ended (its end has reached the front end's thread).
    void end();

    // Started and not yet ended, even when stopping.
    bool active() const { return active_; }
    // Active and not asked to stop: the batch's buttons are covered.
    bool running() const { return active_ && !stopping_; }
    JobKind kind() const { return kind_; }
    int currentRow() const;
    // Asks the worker to stop; false when none runs or it was asked before.
    bool requestStop();

private:
    void assertThread() const;

    QThread *thread_;
    JobKind kind_ = JobKind::None;
    Worker worker_;
    bool active_ = false;
    bool stopping_ = false;
};

} // namespace engine
