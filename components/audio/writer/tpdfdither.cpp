#include "components/audio/writer/tpdfdither.h"

#include "platform/cpuvariants.h"

namespace components {

namespace {

constexpr float Unit = 1.0f / 65536.0f; // 16 random bits to [0, 1)

// xorshift32; the difference of its two 16-bit halves is TPDF.
std::uint32_t step(std::uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

std::int16_t quantize(float in, std::uint32_t random)
{
    const float dither = float(int(random >> 16) - int(random & 0xFFFF)) * Unit;
    const float x = in == in ? in : 0.0f; // NaN is silence
    float v = x * 32768.0f + dither;
    v = v < -32768.0f ? -32768.0f : v;
    v = v > 32767.0f ? 32767.0f : v;
    // Rounds to nearest by truncating a value made positive.
    return std::int16_t(int(v + 32768.5f) - 32768);
}

// One xorshift step waits for the one before. To have independent work, a
// round's samples are split into Lanes stretches of Stride, each generated
// from its own starting state: the sequence is the same, only made in
// another order. xorshift32 is linear over GF(2), so advancing a state by
// Stride steps is a fixed 32x32 bit matrix, applied by XOR-ing its columns.
constexpr int Lanes = 8;
constexpr std::size_t Stride = 512;
constexpr std::size_t Round = Lanes * Stride;

struct Jump {
    std::uint32_t column[32];
};

const Jump &strideJump()
{
    static const Jump jump = [] {
        Jump j{};
        for (int bit = 0; bit < 32; ++bit) {
            std::uint32_t s = 1u << bit;
            for (std::size_t i = 0; i < Stride; ++i)
                s = step(s);
            j.column[bit] = s;
        }
        return j;
    }();
    return jump;
}

std::uint32_t advance(const Jump &jump, std::uint32_t s)
{
    std::uint32_t result = 0;
    for (int bit = 0; bit < 32; ++bit)
        result ^= (0u - ((s >> bit) & 1u)) & jump.column[bit];
    return result;
}

} // namespace

// The AVX2 variant takes about half the time.
SONVERA_AVX2_VARIANT void TpdfQuantizer::convert(const float *in, std::size_t count, std::int16_t *out)
{
    std::uint32_t s = state_;
    std::size_t done = 0;
    if (count >= Round) {
        const Jump &jump = strideJump();
        std::uint32_t random[Round];
        for (; count - done >= Round; done += Round) {
            std::uint32_t lane[Lanes];
            lane[0] = s;
            for (int l = 1; l < Lanes; ++l)
                lane[l] = advance(jump, lane[l - 1]);
            for (std::size_t t = 0; t < Stride; ++t) {
                for (int l = 0; l < Lanes; ++l) {
                    lane[l] = step(lane[l]);
                    random[std::size_t(l) * Stride + t] = lane[l];
                }
            }
            s = lane[Lanes - 1];
            for (std::size_t i = 0; i < Round; ++i)
                out[done + i] = quantize(in[done + i], random[i]);
        }
    }
    for (; done < count; ++done) {
        s = step(s);
        out[done] = quantize(in[done], s);
    }
    state_ = s;
}

} // namespace components
