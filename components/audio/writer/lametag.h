#pragma once
#include <cstddef>
#include <cstdint>

namespace components {

// Writes value big-endian into the bytes at p.
void putBig(std::uint8_t *p, std::uint32_t value, int bytes);

// The LAME info tag inside its frame: the Xing "Info" header with every
// field present, then LAME's extension. A view: the frame's bytes stay the
// caller's. Each setter leaves the tag's CRC stale until sealed.
class LameTag {
public:
    // Finds the tag in a frame; invalid when the frame holds none, or one
    // without every Xing field.
    LameTag(std::uint8_t *frame, std::size_t bytes);
    bool valid() const { return valid_; }

    // The encoder delay at the stream's start, in samples.
    int delay() const;
    // The frames the tag counts.
    std::uint32_t frames() const;
    void setFrames(std::uint32_t frames);
    // The Xing byte count and LAME's music length: the stream from this frame on.
    void setStreamBytes(std::uint32_t bytes);
    // A seek table for a constant bit rate: positions in proportion to time.
    void setLinearSeekTable();
    // Keeps the delay; false when the padding does not fit its 12 bits.
    bool setPadding(long long padding);
    void setMusicCrc(std::uint16_t crc);
    void setRadioGain(std::uint16_t field);
    // Renews the CRC over the frame up to it.
    void seal();

private:
    std::uint8_t *at(std::size_t lameOffset) const;

    std::uint8_t *frame_;
    std::size_t xing_ = 0; // where "Info" or "Xing" starts
    bool valid_ = false;
};

} // namespace components
