#pragma once
#include <QString>
#include <cstdint>

namespace components::reader {

// The sample frames a full decode of the file delivers, found without one for
// a long file: the decoder's frames come in multiples of a codec frame, so the
// position of a frame near the end follows from its time stamp, and only the
// last seconds are decoded. `declared` (the header's frames, -1 if unknown)
// says where the end is. -1 when the file cannot be decoded at all.
int64_t decodedFrames(const QString &fileName, int64_t declared);

} // namespace components::reader
