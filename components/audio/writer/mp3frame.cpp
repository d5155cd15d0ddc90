/*
 * Parses layer III headers and side information, rewrites main_data_begin, and computes the tag
 * CRC. parse checks the 4-byte header and derives the rate, bit rate, length and side-info size
 * from it. It then reads the side information bit by bit to sum main-data bits and record each
 * channel's last block type.
 */
#include "components/audio/writer/mp3frame.h"

#include <array>
#include <numeric>

namespace components::mp3frame {

namespace {
// Indexed by the header's 4-bit bit-rate index; parse rejects 0 (free) and 15.
constexpr int Mpeg1Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int Mpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
// Rows are MPEG-1, MPEG-2 and MPEG-2.5; columns are the 2-bit rate index.
constexpr int Rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

class BitReader {
public:
    explicit BitReader(const std::uint8_t *p) : p_(p) {}
    int read(int bits)
    {
        int v = 0;
        for (int i = 0; i < bits; ++i, ++pos_)
            v = (v << 1) | ((p_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
        return v;
    }

private:
    const std::uint8_t *p_;
    int pos_ = 0;
};

// One granule of one channel; returns part2_3_length, stores the block type.
int readGranule(BitReader &r, bool mpeg1, int *blockType)
{
    const int part23 = r.read(12);
    r.read(9 + 8 + (mpeg1 ? 4 : 9)); // big_values, global_gain, scalefac_compress
    if (r.read(1)) {                 // window switching
        *blockType = r.read(2);
        r.read(1 + 2 * 5 + 3 * 3);
    } else {
        *blockType = 0;
        r.read(3 * 5 + 4 + 3);
    }
    r.read(mpeg1 ? 3 : 2); // (preflag), scalefac_scale, count1table_select
    return part23;
}
} // namespace

int paddingPeriod(int rate, int kbps)
{
    const int frac = int(bytesRatePerKbps(rate) * kbps % rate);
    // frac is the remainder of the frame bytes times the rate, and padding repeats after rate/gcd
    // frames. At 44100 Hz and 128 kbit/s that is 42300, gcd 900, so 49 frames.
    return frac == 0 ? 1 : rate / std::gcd(frac, rate);
}

int framesBehind(int rate, int kbps, int channels)
{
    const bool mpeg1 = isMpeg1(rate);
    const int payload = frameBytes(rate, kbps) - 4 - sideInfoBytes(mpeg1, channels);
    // One frame of look-ahead plus the payloads needed to span maxBack bytes, rounded up. At 44100
    // Hz, 128 kbit/s stereo, 417 - 4 - 32 = 381 bytes, so 511 needs 2 frames, giving 3.
    return 1 + (maxBack(mpeg1) + payload - 1) / payload;
}

bool parse(const std::uint8_t *p, std::size_t avail, Frame *f)
{
    if (avail < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (p[1] >> 3) & 3;
    const int layer = (p[1] >> 1) & 3;
    const bool noCrc = p[1] & 1;
    const int rateIndex = (p[2] >> 2) & 3;
    const int kbpsIndex = p[2] >> 4;
    // Rejects the reserved version, layers other than III, frames with a CRC, the reserved rate
    // index, and free or invalid bit rates.
    if (versionBits == 1 || layer != 1 || !noCrc || rateIndex == 3 || kbpsIndex == 0
        || kbpsIndex == 15)
        return false;
    const bool mpeg1 = versionBits == 3;
    const int rate = Rates[mpeg1 ? 0 : versionBits == 2 ? 1 : 2][rateIndex];
    const int kbps = (mpeg1 ? Mpeg1Kbps : Mpeg2Kbps)[kbpsIndex];
    const int padding = (p[2] >> 1) & 1;
    f->channels = (p[3] >> 6) == 3 ? 1 : 2;
    f->bytes = frameBytes(rate, kbps, padding);
    f->sideInfoOffset = 4;
    f->sideInfoBytes = sideInfoBytes(mpeg1, f->channels);
    f->maxBack = maxBack(mpeg1);
    // Refuses frames that exceed avail, or whose side information overruns them, before any
    // side-info read.
    if (std::size_t(f->bytes) > avail || f->payloadBytes() < 0)
        return false;

    BitReader r(p + f->sideInfoOffset);
    f->mainDataBegin = r.read(mpeg1 ? 9 : 8);
    r.read(mpeg1 ? (f->channels == 1 ? 5 : 3) : f->channels); // private bits
    if (mpeg1)
        r.read(4 * f->channels); // scfsi
    f->mainDataBits = 0;
    for (int gr = 0; gr < (mpeg1 ? 2 : 1); ++gr)
        for (int ch = 0; ch < f->channels; ++ch)
            f->mainDataBits += readGranule(r, mpeg1, &f->lastBlockType[ch]);
    return true;
}

void setMainDataBegin(std::uint8_t *p, const Frame &f, int mainDataBegin)
{
    std::uint8_t *side = p + f.sideInfoOffset;
    // maxBack tells the version apart. MPEG-1's 9-bit field spans byte 0 and the top bit of byte
    // 1, whose other seven bits are kept; MPEG-2's field is byte 0 alone.
    if (f.maxBack == maxBack(true)) {
        side[0] = std::uint8_t(mainDataBegin >> 1);
        side[1] = std::uint8_t((side[1] & 0x7F) | ((mainDataBegin & 1) << 7));
    } else {
        side[0] = std::uint8_t(mainDataBegin);
    }
}

namespace {
// A byte at a time: every byte of the stream goes through it.
const std::array<std::uint16_t, 256> &crcTable()
{
    // Built once on first use; initialising a local static is thread-safe in C++11 and later.
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t crc = std::uint16_t(i);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
            t[i] = crc;
        }
        return t;
    }();
    return table;
}
} // namespace

std::uint16_t crc16(const std::uint8_t *p, std::size_t n, std::uint16_t crc)
{
    const std::array<std::uint16_t, 256> &table = crcTable();
    for (std::size_t i = 0; i < n; ++i)
        crc = std::uint16_t((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
    return crc;
}

} // namespace components::mp3frame
