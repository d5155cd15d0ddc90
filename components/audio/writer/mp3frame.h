#pragma once
#include <cstddef>
#include <cstdint>

// What the stream joiner needs to know about one MPEG audio layer III frame:
// where its side information and payload lie, where its main data starts
// (main_data_begin bytes back into earlier payloads), how long that main data
// is, and which window the last granule of each channel used.
namespace components::mp3frame {

// The geometry of layer III frames, kept here alone.
// MPEG-1 carries 32 to 48 kHz; MPEG-2 and 2.5 the lower rates.
constexpr bool isMpeg1(int rate)
{
    return rate >= 32000;
}
// A frame's bytes times its rate, per kbit/s: 1,152 or 576 samples of eight bits.
constexpr long long bytesRatePerKbps(int rate)
{
    return isMpeg1(rate) ? 144000 : 72000;
}
// A frame's bytes, header included; a padded frame has one more.
constexpr int frameBytes(int rate, int kbps, bool padded = false)
{
    return int(bytesRatePerKbps(rate) * kbps / rate) + (padded ? 1 : 0);
}
constexpr int sideInfoBytes(bool mpeg1, int channels)
{
    return mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
}
// The farthest main_data_begin reaches back into earlier payloads.
constexpr int maxBack(bool mpeg1)
{
    return mpeg1 ? 511 : 255;
}
// No layer III frame is longer (320 kbit/s at 32 kHz, or 160 at 8 kHz, padded).
inline constexpr int MaxFrameBytes = frameBytes(32000, 320, true);
static_assert(MaxFrameBytes == frameBytes(8000, 160, true));
// Frames after which a CBR stream's padding repeats.
int paddingPeriod(int rate, int kbps);
// How many frames behind its input an encoder's output is complete: one frame
// of look-ahead, and the frames whose main data may still be laid into the
// newest one's payload.
int framesBehind(int rate, int kbps, int channels);

struct Frame {
    int bytes = 0;          // whole frame, header included
    int sideInfoOffset = 0; // from the frame's start
    int sideInfoBytes = 0;
    int mainDataBegin = 0;  // bytes back from the payload's start
    int mainDataBits = 0;   // part2_3_length of all granules and channels
    int maxBack = 0;        // largest main_data_begin the version can encode
    int lastBlockType[2] = {0, 0};
    int channels = 0;

    int payloadOffset() const { return sideInfoOffset + sideInfoBytes; }
    int payloadBytes() const { return bytes - payloadOffset(); }
    int mainDataBytes() const { return (mainDataBits + 7) / 8; }
};

// Parses the frame at p (avail bytes readable). False when it is no layer III
// frame, carries a CRC, uses a free bit rate, or is cut short.
bool parse(const std::uint8_t *p, std::size_t avail, Frame *frame);

// Rewrites main_data_begin in the side information of the frame at p.
void setMainDataBegin(std::uint8_t *p, const Frame &frame, int mainDataBegin);

// CRC-16 (polynomial 0x8005, reflected, initial value 0) as the LAME info tag uses it.
std::uint16_t crc16(const std::uint8_t *p, std::size_t n, std::uint16_t crc = 0);

} // namespace components::mp3frame
