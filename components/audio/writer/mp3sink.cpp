#include "components/audio/writer/mp3sink.h"

#include "components/audio/writer/chunkjob.h"
#include "components/audio/writer/mp3parallel.h"
#include "components/audio/writer/mp3frame.h"
#include "components/audio/writer/mpegformat.h"
#include "components/audio/writer/outputfile.h"
#include "components/audio/writer/readback.h"

#include <lame/lame.h>

#include <algorithm>

namespace components {

int mp3FileChannels(const Mp3Settings &settings, int inChannels)
{
    return settings.mode == 1 ? 1 : settings.mode >= 2 ? 2 : inChannels;
}

bool configureLame(lame_global_struct *lame, const Mp3Settings &s, int inRate, int inChannels,
                   bool infoTag)
{
    const int outRate = s.sampleRate ? s.sampleRate : mpeg::nearestRate(inRate);
    // A mono input asked for in stereo is fed to both sides: LAME alone would
    // quietly fall back to mono. A stereo input asked for in mono LAME mixes.
    const int lameChannels = s.mode == 2 || s.mode == 3 ? 2 : inChannels;
    bool ok = lame_set_num_channels(lame, lameChannels) == 0
              && lame_set_in_samplerate(lame, inRate) == 0
              && lame_set_out_samplerate(lame, outRate) == 0
              && lame_set_quality(lame, mpeg::lameQuality(s.quality)) == 0
              && lame_set_findReplayGain(lame, 0) == 0
              && lame_set_bWriteVbrTag(lame, infoTag ? 1 : 0) == 0;
    if (ok && s.mode != 0) {
        const MPEG_mode modes[] = {MONO, STEREO, JOINT_STEREO};
        ok = lame_set_mode(lame, modes[s.mode - 1]) == 0;
    }
    if (ok && s.bitrate != 0)
        ok = lame_set_VBR(lame, vbr_off) == 0
             && lame_set_brate(lame, mpeg::snapBitrate(s.bitrate, outRate)) == 0;
    lame_set_write_id3tag_automatic(lame, 0); // tags are written by TagLib
    return ok && lame_init_params(lame) >= 0;
}

bool Mp3Settings::supported() const
{
    return (sampleRate == 0 || mpeg::isMpegRate(sampleRate))
           && (bitrate == 0 || mpeg::isLegalBitrate(bitrate, sampleRate)) && mode >= 0
           && mode <= 3;
}

void Mp3Encoder::SetEncoderQuality(int quality)
{
    settings_.quality = std::clamp(quality, 0, 9);
}

int Mp3Encoder::GetEncoderQuality()
{
    return settings_.quality;
}

void Mp3Encoder::SetEncoderFlag(bool flag)
{
    settings_.replayGain = flag;
}

int Mp3Encoder::GetEncoderSampleRate()
{
    return settings_.sampleRate;
}

void Mp3Encoder::SetEncoderSampleRate(int sampleRate)
{
    settings_.sampleRate = sampleRate;
}

int Mp3Encoder::GetEncoderMode()
{
    return settings_.mode;
}

void Mp3Encoder::SetEncoderMode(int mode)
{
    settings_.mode = mode;
}

// The rate as asked is kept, so that a later sample rate snaps it afresh.
int Mp3Encoder::GetEncoderBitrate()
{
    return mpeg::snapBitrate(settings_.bitrate, settings_.sampleRate);
}

void Mp3Encoder::SetEncoderBitrate(int bitrate)
{
    settings_.bitrate = bitrate;
}

Mp3Settings Mp3Encoder::settings()
{
    Mp3Settings s = settings_;
    s.bitrate = GetEncoderBitrate();
    return s;
}

namespace {
// The stream from one encoder, written as LAME makes it.
class Mp3SerialStream : public Mp3Stream {
public:
    static std::unique_ptr<Mp3Stream> create(OutputFile &out, const Mp3Settings &settings,
                                             int inRate, int inChannels)
    {
        auto job = ChunkJob::createDirect(settings, inRate, inChannels,
                                          [&out](const unsigned char *bytes, std::size_t size) {
                                              return out.append(bytes, size);
                                          });
        return job ? std::make_unique<Mp3SerialStream>(std::move(job)) : nullptr;
    }
    explicit Mp3SerialStream(std::unique_ptr<ChunkJob> job) : job_(std::move(job)) {}

    bool write(const float *samples, int frames) override { return job_->feed(samples, frames); }
    bool finish(long long, std::vector<std::uint8_t> &tag) override
    {
        if (!job_->flush())
            return false;
        tag = job_->tag();
        return true;
    }

private:
    std::unique_ptr<ChunkJob> job_;
};
} // namespace

std::unique_ptr<Mp3Sink> Mp3Sink::create(OutputFile &out, const Mp3Settings &settings, int inRate,
                                         int inChannels, const Mp3Split &split)
{
    if (!settings.supported())
        return nullptr;
    std::unique_ptr<Mp3Sink> sink(new Mp3Sink(out));
    if (settings.replayGain) {
        sink->replayGain_ = ReplayGainTag::create(inRate, inChannels, mp3FileChannels(settings, inChannels));
        if (!sink->replayGain_ || !sink->replayGain_->reserve(out))
            return nullptr;
    }
    sink->streamStart_ = out.size();
    sink->inRate_ = inRate;
    sink->outRate_ = settings.sampleRate ? settings.sampleRate : mpeg::nearestRate(inRate);
    if (split.threads >= 2 && Mp3ChunkedStream::splits(settings, inRate, inChannels))
        sink->stream_ = Mp3ChunkedStream::create(out, settings, inRate, inChannels, split, sink->streamStart_);
    else
        sink->stream_ = Mp3SerialStream::create(out, settings, inRate, inChannels);
    return sink->stream_ ? std::move(sink) : nullptr;
}

Mp3Sink::Mp3Sink(OutputFile &out) : out_(out) {}

bool Mp3Sink::write(const float *samples, int frames)
{
    if (replayGain_ && !replayGain_->add(samples, frames))
        return false;
    received_ += frames;
    return stream_->write(samples, frames);
}

// At least the frames that the input's duration fills at the file's rate;
// one fewer for the resampler's rounding.
bool Mp3Sink::readsBack(QIODevice &file) const
{
    const long long frameSamples = mp3frame::isMpeg1(outRate_) ? 1152 : 576;
    const long long outSamples = received_ * outRate_ / inRate_;
    return readback::mp3Holds(file, std::max(0LL, outSamples / frameSamples - 1));
}

bool Mp3Sink::finish()
{
    // A stream without one audio frame is refused by decoders: an empty file
    // gets a single silent sample.
    const float silence[2] = {0.0f, 0.0f};
    if (received_ == 0 && !write(silence, 1))
        return false;
    std::vector<std::uint8_t> tag;
    if (!stream_->finish(received_, tag))
        return false;
    if (replayGain_ && !replayGain_->finish(out_))
        return false;
    // No info tag at all: LAME leaves it out when a frame is too small to hold
    // it (low bit rates); the stream is complete without it.
    if (tag.empty())
        return true;
    if (replayGain_ && !replayGain_->putRadioGain(tag.data(), tag.size()))
        return false;
    return out_.overwrite(streamStart_, tag.data(), tag.size());
}

} // namespace components
