#pragma once
#include "components/audio/iaudiofile.h"
#include "components/audio/writer/audiosink.h"
#include "components/audio/writer/lamehandle.h"
#include "components/audio/writer/replaygain.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace components {

class OutputFile;

// What the next MP3 file is made with; see IAudioFileMp3Encoder for the scales.
struct Mp3Settings {
    int sampleRate = 0;
    int mode = 0;
    int bitrate = 0;
    int quality = 9;
    bool replayGain = false; // ReplayGain 2.0 tags from the loudness meter

    // True when LAME can write exactly this.
    bool supported() const;
};

// The channels an MP3 made with these settings holds, for an input of one
// or two: the mode's, or the input's when the encoder chooses.
int mp3FileChannels(const Mp3Settings &settings, int inChannels);

// Sets up a fresh LAME instance for these settings and this input; infoTag
// reserves the first frame for the info tag.
bool configureLame(lame_global_struct *lame, const Mp3Settings &settings, int inRate,
                   int inChannels, bool infoTag);

// The writer's encoder object: holds the settings for the next MP3 file.
class Mp3Encoder : public IAudioFileMp3Encoder {
public:
    void SetEncoderQuality(int quality) override;
    int GetEncoderQuality() override;
    void SetEncoderFlag(bool flag) override;
    int GetEncoderSampleRate() override;
    void SetEncoderSampleRate(int sampleRate) override;
    int GetEncoderMode() override;
    void SetEncoderMode(int mode) override;
    int GetEncoderBitrate() override;
    void SetEncoderBitrate(int bitrate) override;

    // With the bit rate as it reads back.
    Mp3Settings settings();

private:
    Mp3Settings settings_;
};

// How an MP3 sink's frames are made: by one encoder (below), or by several
// over chunks of the stream (mp3parallel.h).
class Mp3Stream {
public:
    virtual ~Mp3Stream() = default;
    virtual bool write(const float *samples, int frames) = 0;
    // Completes the stream of inputFrames and gives the info tag for its
    // first frame; empty when it has none.
    virtual bool finish(long long inputFrames, std::vector<std::uint8_t> &tag) = 0;
};

// How a stream may be split over encoders; one thread keeps it whole.
// chunkFrames 0: the default chunk; overlap: see ChunkPlan.
struct Mp3Split {
    int threads = 1;
    int chunkFrames = 0;
    int overlap = 8;
};

// An MP3 file from LAME: the stream, ahead of it the ReplayGain tag's room
// when asked for, and at the end LAME's info tag over the first frame, so
// decoders know the exact (gapless) length.
class Mp3Sink : public AudioSink {
public:
    // Null when LAME refuses the settings for this input, or a split asked
    // for cannot be had (see Mp3ChunkedStream).
    static std::unique_ptr<Mp3Sink> create(OutputFile &out, const Mp3Settings &settings,
                                           int inRate, int inChannels, const Mp3Split &split = {});

    bool write(const float *samples, int frames) override;
    bool finish() override;
    bool readsBack(QIODevice &file) const override;

private:
    explicit Mp3Sink(OutputFile &out);

    OutputFile &out_;
    std::unique_ptr<ReplayGainTag> replayGain_; // when the settings ask for it
    long long streamStart_ = 0;                   // after the ReplayGain tag's room
    std::unique_ptr<Mp3Stream> stream_;
    long long received_ = 0;
    int inRate_ = 0;
    int outRate_ = 0;
};

} // namespace components
