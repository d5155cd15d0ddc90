/*
 * Measures the loudness of the PCM given to the encoder and stores it in the MP3 twice: in a fixed
 * 128-byte ID3v2.3 tag at the file's start, and in the LAME info frame's radio field. When the
 * file holds other channels than the input, add mixes each block at the same rate before metering.
 * reserve appends the tag's room before any frame, and finish overwrites that room in place after
 * the last add.
 */
#include "components/audio/writer/replaygain.h"

#include "components/audio/factory.h"
#include "components/audio/writer/lametag.h"
#include "components/audio/writer/outputfile.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace components {

namespace {

constexpr std::size_t HeaderBytes = 10;
// Name code "radio", originator "set automatically".
constexpr std::uint16_t RadioAutomatic = 0x2C00;
constexpr int MaxTenths = 0x1FF;

// To the hundredth the tag shows, with no "-0.00".
double gainOf(const Loudness &loudness)
{
    // -18 minus -23.456 LUFS is 5.456, which rounds to 5.46. A result that rounds to minus zero
    // equals 0 and comes back as plain 0.0, so it prints as +0.00.
    const double gain = std::round((ReplayGainTag::ReferenceLufs - loudness.integrated) * 100) / 100;
    return gain == 0 ? 0.0 : gain;
}

// A TXXX frame of ID3v2.3 with Latin-1 text.
void appendTxxx(std::vector<std::uint8_t> &tag, const char *description, const QByteArray &value)
{
    // The body is the encoding byte, then the description with its NUL, then the value without
    // one. The zero-filled rest of header leaves the flags clear.
    const std::size_t body = 1 + std::strlen(description) + 1 + std::size_t(value.size());
    std::uint8_t header[HeaderBytes] = {'T', 'X', 'X', 'X'};
    putBig(header + 4, std::uint32_t(body), 4);
    tag.insert(tag.end(), header, header + HeaderBytes);
    tag.push_back(0); // ISO-8859-1
    tag.insert(tag.end(), description, description + std::strlen(description) + 1);
    tag.insert(tag.end(), value.begin(), value.end());
}

} // namespace

std::unique_ptr<ReplayGainTag> ReplayGainTag::create(int inRate, int inChannels, int fileChannels)
{
    auto meter = createLoudnessMeter();
    if (!meter->start(inRate, fileChannels, 0, false))
        return nullptr;
    std::unique_ptr<FormatConverter> mix;
    if (fileChannels != inChannels && !(mix = FormatConverter::create(inRate, inChannels, 0, inRate, fileChannels)))
        return nullptr;
    return std::unique_ptr<ReplayGainTag>(new ReplayGainTag(std::move(meter), std::move(mix)));
}

ReplayGainTag::ReplayGainTag(std::unique_ptr<ILoudnessMeter> meter, std::unique_ptr<FormatConverter> mix)
    : meter_(std::move(meter)), mix_(std::move(mix))
{
}

std::vector<std::uint8_t> ReplayGainTag::id3Tag(const Loudness &loudness)
{
    std::vector<std::uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    if (!loudness.silent()) {
        appendTxxx(tag, "REPLAYGAIN_TRACK_GAIN",
                   QByteArray::number(gainOf(loudness), 'f', 2).prepend(gainOf(loudness) >= 0 ? "+" : "") + " dB");
        appendTxxx(tag, "REPLAYGAIN_TRACK_PEAK", QByteArray::number(loudness.samplePeak, 'f', 6));
    }
    // Padding to a fixed 128 bytes keeps the tag the same length whatever it holds, so finish
    // rewrites exactly the reserved room and the stream never moves.
    tag.resize(ReservedBytes, 0); // padding
    // The size leaves out the header and is stored seven bits a byte.
    const std::uint32_t size = std::uint32_t(ReservedBytes - HeaderBytes);
    // The size, 118, goes into four bytes of seven bits each, high group first; being under 128 it
    // lands wholly in the last byte.
    for (int i = 0; i < 4; ++i)
        tag[6 + std::size_t(i)] = std::uint8_t((size >> (7 * (3 - i))) & 0x7F);
    return tag;
}

bool ReplayGainTag::reserve(OutputFile &out)
{
    const std::vector<std::uint8_t> empty = id3Tag(Loudness{});
    return out.append(empty.data(), empty.size());
}

bool ReplayGainTag::add(const float *samples, long long frames)
{
    if (!mix_)
        return meter_->add(samples, frames);
    const int mixed = mix_->convert(samples, int(frames));
    return mixed >= 0 && meter_->add(mix_->output(), mixed);
}

bool ReplayGainTag::putRadioGain(std::uint8_t *frame, std::size_t bytes)
{
    LameTag tag(frame, bytes);
    if (!tag.valid())
        return false;
    const Loudness loudness = meter_->result();
    std::uint16_t field = 0; // not set
    if (!loudness.silent()) {
        const double gain = gainOf(loudness);
        // A gain of -3.46 dB gives 35 tenths, so field becomes RadioAutomatic | 0x200 | 35; the
        // 0x200 bit carries the sign, and the magnitude is capped at MaxTenths.
        const int tenths = std::min(MaxTenths, int(std::lround(std::fabs(gain) * 10)));
        field = std::uint16_t(RadioAutomatic | (gain < 0 ? 0x200 : 0) | tenths);
    }
    tag.setRadioGain(field);
    tag.seal();
    return true;
}

bool ReplayGainTag::finish(OutputFile &out)
{
    const std::vector<std::uint8_t> tag = id3Tag(meter_->result());
    // overwrite refuses a range past what was written, so reserve must have run first.
    return out.overwrite(0, tag.data(), tag.size());
}

} // namespace components
