#pragma once
#include <cstdint>

class QIODevice;

// A finished output read back from its own bytes before it is stored, so
// that a file cut short or left inconsistent by any step after the audio (a
// tag write, a header fix-up) is never called done.
namespace components::readback {

// A RIFF WAVE file whose sizes agree with the file's and whose one data
// chunk holds exactly dataBytes.
bool wavHolds(QIODevice &file, std::uint64_t dataBytes);

// An MP3 stream between its ID3v2 tags and any ID3v1 tag that is whole
// layer III frames to its last byte, at least minFrames of them after the
// info tag, and as many as that tag says.
bool mp3Holds(QIODevice &file, long long minFrames);

} // namespace components::readback
