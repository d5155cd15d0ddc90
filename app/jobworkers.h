#pragma once
#include "engine/jobcontext.h"
#include "engine/jobkind.h"

class QThread;

// Makes the conversion worker of a job kind, so tests can put their own.
class IJobWorkers {
public:
    virtual ~IJobWorkers() = default;
    // A worker of that kind, not yet started.
    virtual QThread *create(engine::JobKind kind, const JobContext &context) = 0;
    // Sets the worker's stop request; does not wait.
    virtual void requestStop(QThread *worker) = 0;
    // The row the worker is on.
    virtual int currentRow(QThread *worker) = 0;
};
