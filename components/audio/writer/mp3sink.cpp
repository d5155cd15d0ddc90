#include "components/audio/writer/mp3sink.h"

#include "components/audio/writer/mpegformat.h"
#include "components/audio/writer/outputfile.h"

#include <lame/lame.h>

#include <algorithm>

namespace components {

int mp3FileChannels(const Mp3Settings &settings, int inChannels)
{
    return settings.mode == 1 ? 1 : settings.mode >= 2 ? 2 : inChannels;
}

bool configureLame(lame_global_struct *lame, const Mp3Settings &s, int inRate, int inChannels,
                   bool infoTag, int lameQuality)
{
    const int outRate = s.sampleRate ? s.sampleRate : mpeg::nearestRate(inRate);
    // A mono input asked for in stereo is fed to both sides: LAME alone would
    // quietly fall back to mono. A stereo input asked for in mono LAME mixes.
    const int lameChannels = s.mode == 2 || s.mode == 3 ? 2 : inChannels;
    bool ok = lame_set_num_channels(lame, lameChannels) == 0
              && lame_set_in_samplerate(lame, inRate) == 0
              && lame_set_out_samplerate(lame, outRate) == 0
              && lame_set_quality(lame, lameQuality >= 0 ? lameQuality : mpeg::lameQuality(s.quality)) == 0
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

std::unique_ptr<Mp3Sink> Mp3Sink::create(OutputFile &out, const Mp3Settings &settings, int inRate,
                                         int inChannels)
{
    if (!settings.supported())
        return nullptr;
    std::unique_ptr<Mp3Sink> sink(new Mp3Sink(out, inChannels));
    lame_global_struct *lame = sink->lame_.get();
    if (!lame || !configureLame(lame, settings, inRate, inChannels, true))
        return nullptr;
    if (settings.replayGain) {
        sink->replayGain_ = ReplayGainTag::create(inRate, inChannels, mp3FileChannels(settings, inChannels));
        if (!sink->replayGain_ || !sink->replayGain_->reserve(out))
            return nullptr;
    }
    sink->streamStart_ = out.size();
    const int outRate = lame_get_out_samplerate(lame);
    sink->mp3_.resize(mp3BufferBytes(std::max(1, (outRate + inRate - 1) / inRate)));
    return sink;
}

Mp3Sink::Mp3Sink(OutputFile &out, int inChannels)
    : out_(out),
      toFile_([&out](const unsigned char *bytes, std::size_t size) {
          return out.append(bytes, size);
      }),
      inChannels_(inChannels)
{
}

bool Mp3Sink::write(const float *samples, int frames)
{
    encoded_ = encoded_ || frames > 0;
    if (replayGain_ && !replayGain_->add(samples, frames))
        return false;
    return encodeFrames(lame_.get(), samples, frames, inChannels_, mp3_, toFile_);
}

bool Mp3Sink::finish()
{
    // A stream without one audio frame is refused by decoders: an empty file
    // gets a single silent sample.
    const float silence[2] = {0.0f, 0.0f};
    if (!encoded_ && !write(silence, 1))
        return false;
    if (!flushFrames(lame_.get(), mp3_, toFile_))
        return false;
    if (replayGain_ && !replayGain_->finish(out_))
        return false;
    const std::size_t tagBytes = lame_get_lametag_frame(lame_.get(), mp3_.data(), mp3_.size());
    // No info tag at all: LAME leaves it out when a frame is too small to hold
    // it (low bit rates); the stream is complete without it.
    if (tagBytes == 0)
        return true;
    if (tagBytes > mp3_.size() || (replayGain_ && !replayGain_->putRadioGain(mp3_.data(), tagBytes)))
        return false;
    return out_.overwrite(streamStart_, mp3_.data(), tagBytes);
}

} // namespace components
