#pragma once
#include "engine/jobkind.h"

#include <atomic>
#include <cstdint>

// Process-wide views of the running batch, read without a lock by the
// window's close and skin commands. Each has one writer: the front end's
// engine::BatchRun, on its thread, writes the first three kinds; the
// worker writes CurrentIndex.

// A conversion worker is running and was not asked to stop.
inline std::atomic<bool> IsConverting{false};
// Index of the list row being converted.
inline std::atomic<std::int32_t> CurrentIndex{0};

// Kind of the last started job.
inline std::atomic<engine::JobKind> JobKind{engine::JobKind::None};

// The job of that kind was started and its worker has not yet ended.
inline std::atomic<bool> NormalizeRunning{false};
inline std::atomic<bool> ToWavRunning{false};
inline std::atomic<bool> ToMp3Running{false};
