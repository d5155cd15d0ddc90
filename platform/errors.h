#pragma once
#include <functional>

namespace platform {

// The program-wide error handler, which offers to restart the program. The
// window sets it; until then an error is only dropped.
void setErrorHandler(std::function<void()> handler);
// Runs the handler on the main thread (queued when called from another one).
void reportError();

} // namespace platform
