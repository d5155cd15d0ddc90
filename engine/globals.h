#pragma once
#include "engine/jobkind.h"

#include <atomic>

// Process-wide views of the running batch, read without a lock by the
// window's close and skin commands. Their one writer is the front end's
// engine::BatchRun, on its thread. The row being converted is the worker's
// own (JobWorker::currentRow()).

// A conversion worker is running and was not asked to stop.
inline std::atomic<bool> IsConverting{false};
// Kind of the last started job.
inline std::atomic<engine::JobKind> JobKind{engine::JobKind::None};

// The job of that kind was started and its worker has not yet ended.
inline std::atomic<bool> NormalizeRunning{false};
inline std::atomic<bool> ToWavRunning{false};
inline std::atomic<bool> ToMp3Running{false};
