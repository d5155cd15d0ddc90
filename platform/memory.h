#pragma once

namespace platform {

// Has every buffer of a megabyte or more go back to the system when it is
// freed. glibc otherwise raises that size after the first such buffer is
// freed, and the parallel MP3 encoder's chunk buffers then land in the heap,
// which cannot shrink below a block still in use above them (about 15 MB
// more at the peak of a to-MP3 job). Call once, at the start. Nothing to do
// where the C library has no such setting.
void returnLargeBuffersToTheSystem();

} // namespace platform
