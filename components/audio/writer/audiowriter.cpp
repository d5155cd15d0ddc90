#include "components/audio/writer/audiowriter.h"

#include "components/audio/iaudioinformation.h"

#include "components/audio/writer/convertsink.h"
#include "components/audio/writer/mp3parallel.h"
#include "components/audio/writer/mp3sink.h"
#include "components/audio/writer/mpegformat.h"
#include "components/audio/writer/outputfile.h"
#include "components/audio/writer/wavsink.h"

#include <algorithm>

namespace components {

namespace {
enum class Kind { Wav, Mp3 };

struct Format {
    int rate = 0;
    int channels = 0;

    bool valid() const
    {
        return rate >= 1000 && rate <= 768000 && channels >= 1 && channels <= MaxChannels;
    }
    bool operator!=(const Format &o) const { return rate != o.rate || channels != o.channels; }
};

bool kindOf(const QString &fileName, Kind *kind)
{
    if (fileName.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
        *kind = Kind::Wav;
    else if (fileName.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        *kind = Kind::Mp3;
    else
        return false;
    return true;
}
} // namespace

struct AudioWriter::Impl {
    IAudioInformation *tags = nullptr;
    Mp3Encoder encoder;
    Format wave{44100, 2};
    int waveBits = 16;
    Format input;
    // The latest input format could not be taken at all: no block of it can
    // be written, so no file made from them holds the audio.
    bool inputRefused = false;
    std::uint64_t inputMask = 0; // the speakers of the first block written

    // The file being written and what it was created with.
    Kind kind = Kind::Wav;
    Format fileWave;
    Mp3Settings fileMp3;
    std::unique_ptr<OutputFile> out;
    std::unique_ptr<AudioSink> sink; // made by the first write, once the input is known
    QString failure;

    bool settingsUsable(Kind kind);
    bool ensureSink();
    bool tagged();
    bool readsBack();
    std::unique_ptr<AudioSink> mp3Sink(const Format &in);
    int writtenChannels(int inChannels) const;
};

bool AudioWriter::Impl::settingsUsable(Kind kind)
{
    if (kind == Kind::Mp3)
        return encoder.settings().supported();
    return wave.valid() && waveBits == 16;
}

bool AudioWriter::Impl::ensureSink()
{
    if (sink)
        return true;
    // Closed before any input format came: an empty file of the asked-for format.
    const Format in = input.valid() ? input : kind == Kind::Wav ? fileWave : Format{44100, 2};
    if (kind == Kind::Wav)
        sink = WavSink::create(*out, fileWave.rate, fileWave.channels, in.rate, in.channels, inputMask);
    else
        sink = mp3Sink(in);
    return sink != nullptr;
}

// The tags go into the finished temporary file, so the output is stored once.
bool AudioWriter::Impl::tagged()
{
    if (!tags)
        return true;
    QFile *file = out->written();
    if (file && tags->tagBeforeStore(out->path(), *file))
        return true;
    failure = QStringLiteral("the tags could not be written");
    return false;
}

bool AudioWriter::Impl::readsBack()
{
    QFile *file = out->written();
    if (file && sink->readsBack(*file))
        return true;
    failure = QStringLiteral("the written file does not read back as written");
    return false;
}

// LAME takes one or two channels: more are mixed down to what the mode asks.
// Another rate is resampled here rather than inside LAME, whose resampling
// keeps the stream from being split over encoders.
std::unique_ptr<AudioSink> AudioWriter::Impl::mp3Sink(const Format &in)
{
    const int rate = fileMp3.sampleRate ? fileMp3.sampleRate : mpeg::nearestRate(in.rate);
    const int encoded = in.channels <= 2 ? in.channels : writtenChannels(in.channels);
    if (rate == in.rate && encoded == in.channels)
        return createMp3Sink(*out, fileMp3, in.rate, in.channels);
    return ConvertSink::create(createMp3Sink(*out, fileMp3, rate, encoded), in.rate, in.channels, inputMask, rate,
                               encoded);
}

// The channels the file holds: the WAV's own; an MP3's as its mode has
// them, more than two mixed down first.
int AudioWriter::Impl::writtenChannels(int inChannels) const
{
    if (kind == Kind::Wav)
        return fileWave.channels;
    return mp3FileChannels(fileMp3, std::min(inChannels, 2));
}

AudioWriter::AudioWriter(IAudioInformation *tags) : d_(std::make_unique<Impl>())
{
    d_->tags = tags;
}

AudioWriter::~AudioWriter() = default;

void AudioWriter::setWaveFormat(int sampleRate, int channels, int bits)
{
    d_->wave = {sampleRate, channels};
    d_->waveBits = bits;
}

bool AudioWriter::create(const QString &fileName)
{
    close();
    d_->failure.clear();
    Kind kind;
    if (!kindOf(fileName, &kind) || !d_->settingsUsable(kind))
        return false;
    auto out = std::make_unique<OutputFile>(fileName);
    if (!out->open()) {
        d_->failure = out->errorText();
        return false;
    }
    d_->kind = kind;
    d_->fileWave = d_->wave;
    d_->fileMp3 = d_->encoder.settings();
    d_->inputMask = 0;
    d_->out = std::move(out);
    return true;
}

bool AudioWriter::setInputFormat(int sampleRate, int channels)
{
    const Format format{sampleRate, channels};
    d_->inputRefused = !format.valid();
    if (d_->inputRefused || (d_->sink && format != d_->input))
        return false;
    d_->input = format;
    return true;
}

bool AudioWriter::write(const SampleBlock &block)
{
    if (!d_->out || !d_->input.valid())
        return false;
    if (block.channels != 0 && block.channels != d_->input.channels)
        return false;
    if (!d_->sink)
        d_->inputMask = block.channelMask;
    if (!d_->ensureSink())
        return false;
    const int frames = block.elementCount() / d_->input.channels;
    if (d_->sink->write(block.samples.data(), frames))
        return true;
    d_->failure = d_->out->errorText();
    return false;
}

bool AudioWriter::mixAsWritten(SampleBlock &block) const
{
    if (!d_->out || block.channels < 1)
        return false;
    const int channels = d_->writtenChannels(block.channels);
    if (channels == block.channels)
        return true;
    // The rate stays: only the channels are mixed, as the file's sink mixes them.
    const int rate = d_->input.valid() ? d_->input.rate : 44100;
    const auto mix = FormatConverter::create(rate, block.channels, block.channelMask, rate, channels);
    const int frames = block.elementCount() / block.channels;
    const int mixed = mix ? mix->convert(block.samples.data(), frames) : -1;
    if (mixed != frames)
        return false;
    block.samples.assign(mix->output(), mix->output() + std::size_t(mixed) * std::size_t(channels));
    block.channels = channels;
    block.channelMask = speakerMask(channels, 0);
    return true;
}

bool AudioWriter::close()
{
    if (!d_->out)
        return true;
    const bool finished = !d_->inputRefused && d_->ensureSink() && d_->sink->finish();
    // Unfinished, untagged or not as written, the file is dropped and whatever was at the path stays.
    const bool stored = finished && d_->tagged() && d_->readsBack() && d_->out->commit();
    d_->sink.reset();
    if (!stored && !d_->out->errorText().isEmpty())
        d_->failure = d_->out->errorText();
    d_->out.reset();
    return stored;
}

void AudioWriter::abandon()
{
    d_->sink.reset();
    d_->out.reset();
}

bool AudioWriter::isOpen() const
{
    return d_->out != nullptr;
}

const QString &AudioWriter::failure() const
{
    return d_->failure;
}

IAudioFileMp3Encoder *AudioWriter::encoder()
{
    return &d_->encoder;
}

bool AudioWriter::isMp3FormatSupported(int sampleRate, int bitrate, int mode) const
{
    Mp3Settings s;
    s.sampleRate = sampleRate;
    s.bitrate = bitrate;
    s.mode = mode;
    return s.supported();
}

} // namespace components
