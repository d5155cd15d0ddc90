/*
 * Checks what a layer III stream may carry by looking values up in fixed, ascending tables of
 * sample rates and bit rates. The sample rate picks the MPEG-1 table or the shared lower-rate one,
 * and out-of-table values snap to the nearest entry.
 */
#include "components/audio/writer/mpegformat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace components::mpeg {

namespace {
constexpr int Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int Mpeg1Bitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// MPEG-2 and MPEG-2.5 share one table.
constexpr int LowRateBitrates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int AnyBitrates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160,
                               192, 224, 256, 320};

struct Table {
    const int *begin;
    const int *end;
};

// Rates from 32000 Hz up take the MPEG-1 table, lower rates the MPEG-2/2.5 table, and rate 0 the
// union of both.
Table bitratesFor(int rate)
{
    if (rate == 0)
        return {std::begin(AnyBitrates), std::end(AnyBitrates)};
    if (rate >= 32000)
        return {std::begin(Mpeg1Bitrates), std::end(Mpeg1Bitrates)};
    return {std::begin(LowRateBitrates), std::end(LowRateBitrates)};
}

// The first entry nearest to value: the lower one on a tie.
int nearest(const int *begin, const int *end, int value)
{
    // min_element keeps the first of equal distances, and the tables ascend, so 120 kbps at 44100
    // Hz, 8 from both 112 and 128, becomes 112.
    return *std::min_element(begin, end, [value](int a, int b) {
        return std::abs(a - value) < std::abs(b - value);
    });
}
} // namespace

bool isMpegRate(int hz)
{
    return std::find(std::begin(Rates), std::end(Rates), hz) != std::end(Rates);
}

int nearestRate(int hz)
{
    return nearest(std::begin(Rates), std::end(Rates), hz);
}

bool isLegalBitrate(int kbps, int rate)
{
    const Table t = bitratesFor(rate);
    return std::find(t.begin, t.end, kbps) != t.end;
}

int snapBitrate(int kbps, int rate)
{
    if (kbps == 0)
        return 0;
    const Table t = bitratesFor(rate);
    return nearest(t.begin, t.end, kbps);
}

int lameQuality(int quality)
{
    // Clamped first, then 7 - q/3 is rounded: quality 0 gives 7, 4 gives round(5.67) = 6, and 9
    // gives 4.
    const int q = std::clamp(quality, 0, 9);
    return int(std::lround(7.0 - q / 3.0));
}

} // namespace components::mpeg
