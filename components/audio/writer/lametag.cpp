/*
 * Reads and patches the Xing/Info header and LAME extension of one MP3 frame in place. The
 * constructor finds the tag marker; every accessor then uses fixed offsets from it and writes
 * big-endian through putBig. seal must follow the last setter so the tag CRC covers the final
 * bytes.
 */
#include "components/audio/writer/lametag.h"

#include "components/audio/writer/mp3frame.h"

#include <algorithm>
#include <cstring>

namespace components {

namespace {
// From "Info"/"Xing": the flags, the frame and byte counts, the seek table
// and, past the quality, the LAME extension.
constexpr std::size_t Flags = 7;
constexpr std::uint8_t AllFields = 0x0F;
constexpr std::size_t FrameCount = 8;
constexpr std::size_t ByteCount = 12;
constexpr std::size_t SeekTable = 16;
constexpr int SeekEntries = 100;
constexpr std::size_t Extension = 120;
// Inside the extension.
constexpr std::size_t RadioGain = 15;
constexpr std::size_t DelayAndPadding = 21;
constexpr std::size_t MusicLength = 28;
constexpr std::size_t MusicCrc = 32;
constexpr std::size_t TagCrc = 34;
constexpr std::size_t ExtensionBytes = 36;
constexpr long long MaxPadding = 0xFFF;
} // namespace

void putBig(std::uint8_t *p, std::uint32_t value, int bytes)
{
    // The low byte goes last, so 0x0102 in 2 bytes gives 01 02.
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        p[i] = std::uint8_t(value);
}

LameTag::LameTag(std::uint8_t *frame, std::size_t bytes) : frame_(frame)
{
    std::size_t x = 0;
    // With no marker the scan stops at bytes - 3, and the range check below makes the tag invalid.
    while (x + 4 <= bytes && std::memcmp(frame + x, "Info", 4) != 0 && std::memcmp(frame + x, "Xing", 4) != 0)
        ++x;
    xing_ = x;
    // The whole extension must lie within the frame, and the flags byte must mark all four Xing
    // fields present.
    valid_ = x + Extension + ExtensionBytes <= bytes && frame[x + Flags] == AllFields;
}

std::uint8_t *LameTag::at(std::size_t lameOffset) const
{
    return frame_ + xing_ + Extension + lameOffset;
}

int LameTag::delay() const
{
    const std::uint8_t *p = at(DelayAndPadding);
    // Delay is the top 12 bits of the 3-byte field: bytes AB CD EF give 0xABC.
    return (p[0] << 4) | (p[1] >> 4);
}

std::uint32_t LameTag::frames() const
{
    const std::uint8_t *p = frame_ + xing_ + FrameCount;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void LameTag::setFrames(std::uint32_t frames)
{
    putBig(frame_ + xing_ + FrameCount, frames, 4);
}

void LameTag::setStreamBytes(std::uint32_t bytes)
{
    putBig(frame_ + xing_ + ByteCount, bytes, 4);
    putBig(at(MusicLength), bytes, 4);
}

void LameTag::setLinearSeekTable()
{
    for (int i = 0; i < SeekEntries; ++i)
        frame_[xing_ + SeekTable + std::size_t(i)] = std::uint8_t(std::min(255, i * 256 / SeekEntries));
}

bool LameTag::setPadding(long long padding)
{
    if (padding < 0 || padding > MaxPadding)
        return false;
    // The delay fills the top 12 bits and the padding the low 12: delay 576 and padding 1000 give
    // 0x2403E8.
    putBig(at(DelayAndPadding), std::uint32_t((delay() << 12) | int(padding)), 3);
    return true;
}

void LameTag::setMusicCrc(std::uint16_t crc)
{
    putBig(at(MusicCrc), crc, 2);
}

void LameTag::setRadioGain(std::uint16_t field)
{
    putBig(at(RadioGain), field, 2);
}

void LameTag::seal()
{
    // The CRC covers the frame from its first byte up to the CRC field itself.
    putBig(at(TagCrc), mp3frame::crc16(frame_, std::size_t(at(TagCrc) - frame_)), 2);
}

} // namespace components
