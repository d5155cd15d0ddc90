/*
 * Writes float PCM as a 16-bit WAV through an OutputFile. create appends a header with zero sizes.
 * write feeds input in blocks through an optional rate or channel converter, dithers it to 16 bits
 * and appends it. finish drains the converter and overwrites the header with the final sizes.
 * dataBytes_ counts what was appended and is checked against maxDataBytes_ before every store.
 */
#include "components/audio/writer/wavsink.h"

#include "components/audio/writer/readback.h"

#include "components/audio/writer/outputfile.h"

#include <algorithm>
#include <vector>

namespace components {

namespace {
constexpr int ChunkFrames = 32768;
constexpr std::uint32_t PcmFormat = 1;
constexpr std::uint32_t ExtensibleFormat = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM as it is stored.
constexpr std::uint8_t PcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                           0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void put16(std::uint8_t *p, unsigned v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t *p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

std::size_t headerBytes(int channels)
{
    // More than two channels use WAVE_FORMAT_EXTENSIBLE, whose fmt chunk is 40 bytes instead of
    // 16, making the header 24 bytes longer.
    return channels > 2 ? 68 : 44;
}

std::vector<std::uint8_t> header(int rate, int channels, std::uint32_t mask, std::uint32_t dataBytes)
{
    const bool extensible = channels > 2;
    const std::uint32_t fmtBytes = extensible ? 40 : 16;
    std::vector<std::uint8_t> h(headerBytes(channels));
    std::copy_n("RIFF", 4, &h[0]);
    put32(&h[4], std::uint32_t(h.size() - 8) + dataBytes);
    std::copy_n("WAVEfmt ", 8, &h[8]);
    put32(&h[16], fmtBytes);
    put16(&h[20], extensible ? ExtensibleFormat : PcmFormat);
    put16(&h[22], unsigned(channels));
    put32(&h[24], std::uint32_t(rate));
    // Two bytes per sample: stereo at 44100 Hz gives 176400 bytes a second and 4 bytes a frame.
    put32(&h[28], std::uint32_t(rate * channels * 2));
    put16(&h[32], unsigned(channels * 2));
    put16(&h[34], 16);
    if (extensible) {
        put16(&h[36], 22); // the extension's size
        put16(&h[38], 16); // valid bits per sample
        put32(&h[40], mask);
        std::copy_n(PcmSubFormat, 16, &h[44]);
    }
    // The data chunk follows fmt: its id sits at 36 in the plain header and at 60 in the
    // extensible one, with its size right after.
    std::copy_n("data", 4, &h[20 + fmtBytes]);
    put32(&h[24 + fmtBytes], dataBytes);
    return h;
}

// WAVE names 18 speaker positions; a channel beyond them has none.
std::uint32_t waveMask(int channels, std::uint64_t mask)
{
    return std::uint32_t(speakerMask(channels, mask) & 0x3FFFF);
}

bool isLittleEndian()
{
    const std::uint16_t one = 1;
    return *reinterpret_cast<const std::uint8_t *>(&one) == 1;
}
} // namespace

std::unique_ptr<WavSink> WavSink::create(OutputFile &out, int rate, int channels, int inRate,
                                         int inChannels, std::uint64_t inMask,
                                         std::uint64_t maxDataBytes)
{
    if (channels < 1 || channels > MaxChannels)
        return nullptr;
    std::unique_ptr<FormatConverter> converter;
    // A converter is made only when the rate or channel count changes.
    if (rate != inRate || channels != inChannels) {
        converter = FormatConverter::create(inRate, inChannels, inMask, rate, channels);
        if (!converter)
            return nullptr;
    }
    // The input's speaker mask is kept only when the channel count is; otherwise speakerMask gets
    // 0.
    const std::uint32_t mask = waveMask(channels, channels == inChannels ? inMask : 0);
    const auto h = header(rate, channels, mask, 0);
    // put16 and put32 write the header little-endian on any host, but store appends int16 samples
    // in memory order, so a big-endian host is refused.
    if (!isLittleEndian() || !out.append(h.data(), h.size()))
        return nullptr;
    // The RIFF size counts the header too.
    maxDataBytes = std::min(maxDataBytes, WavMaxDataBytes + 44 - h.size());
    return std::unique_ptr<WavSink>(new WavSink(out, rate, channels, mask, inRate, inChannels,
                                                std::move(converter), maxDataBytes));
}

WavSink::WavSink(OutputFile &out, int rate, int channels, std::uint32_t mask, int inRate,
                 int inChannels, std::unique_ptr<FormatConverter> converter,
                 std::uint64_t maxDataBytes)
    : out_(out), rate_(rate), channels_(channels), mask_(mask), inRate_(inRate),
      inChannels_(inChannels), converter_(std::move(converter)), maxDataBytes_(maxDataBytes)
{
}

bool WavSink::fits(std::uint64_t frames) const
{
    return dataBytes_ + frames * std::uint64_t(channels_) * 2 <= maxDataBytes_;
}

bool WavSink::write(const float *samples, int frames)
{
    if (frames == 0)
        return true;
    // Refused before any of it is written; the resampler may give a few
    // frames more than the rate ratio.
    const std::uint64_t expected =
        std::uint64_t(frames) * std::uint64_t(rate_) / std::uint64_t(inRate_) + 64;
    if (!fits(expected))
        return false;
    for (int done = 0; done < frames; done += ChunkFrames) {
        const int n = std::min(ChunkFrames, frames - done);
        // The input pointer steps inChannels floats per frame.
        if (!convertAndStore(samples + std::size_t(done) * std::size_t(inChannels_), n))
            return false;
    }
    return true;
}

bool WavSink::convertAndStore(const float *samples, int frames)
{
    if (!converter_)
        return store(samples, frames);
    const int converted = converter_->convert(samples, frames);
    return converted >= 0 && store(converter_->output(), converted);
}

bool WavSink::store(const float *samples, int frames)
{
    // This is checked again on the real count, which may exceed the estimate made in write.
    if (!fits(std::uint64_t(frames)))
        return false;
    const std::size_t count = std::size_t(frames) * std::size_t(channels_);
    pcm_.resize(count);
    quantizer_.convert(samples, count, pcm_.data());
    if (!out_.append(pcm_.data(), count * sizeof(std::int16_t)))
        return false;
    // The count grows only after a successful append, so it matches the file.
    dataBytes_ += count * sizeof(std::int16_t);
    return true;
}

bool WavSink::readsBack(QIODevice &file) const
{
    return readback::wavHolds(file, dataBytes_);
}

bool WavSink::finish()
{
    if (converter_) {
        const int tail = converter_->drain();
        // A negative tail means the converter failed, while a tail that would pass the cap is left
        // out without failing.
        if (tail < 0 || (fits(std::uint64_t(tail)) && !store(converter_->output(), tail)))
            return false;
    }
    const auto h = header(rate_, channels_, mask_, std::uint32_t(dataBytes_));
    // The header has the same length as the one create appended, so this replaces it in place.
    return out_.overwrite(0, h.data(), h.size());
}

} // namespace components
