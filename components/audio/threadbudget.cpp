/*
 * Turns a core count into encoder threads and decoder lanes, with a single core giving one of
 * each.
 */
#include "components/audio/threadbudget.h"

#include <algorithm>
#include <thread>

namespace components {

// hardware_concurrency() may report 0, and the clamp turns that into one core.
ThreadBudget::ThreadBudget(int cores) : cores_(std::max(cores, 1)) {}

ThreadBudget &ThreadBudget::process()
{
    static ThreadBudget budget(int(std::thread::hardware_concurrency()));
    return budget;
}

int ThreadBudget::encodeThreads() const
{
    return cores_ >= 2 ? std::min(cores_, MaxEncodeThreads) : 1;
}

int ThreadBudget::decodeLanes() const
{
    return cores_ >= 2 ? 2 : 1;
}

} // namespace components
