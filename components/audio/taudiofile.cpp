/*
 * Puts one reader and one writer behind the audio file interface, and every call takes the same
 * mutex, so calls from different threads run one at a time. Most calls set error_ to 0 or Failed
 * from their own outcome, and ErrorText shows the writer's failure text only while error_ is set.
 * The writer is built with the tag interface passed in. The reader opens with the WMA switch as it
 * stands when OpenFile is called.
 */
#include "components/audio/taudiofile.h"

#include "components/audio/factory.h"

namespace components {

namespace {
// The only nonzero code these methods set, so callers can tell failure from success but no more.
constexpr int Failed = 1;
}

TAudioFile::TAudioFile(IAudioInformation *tags) : writer_(tags) {}

void TAudioFile::OpenFile(const QString &fileName, int, int)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Any source still open is closed first, so one instance reads at most one source at a time.
    reader_.close();
    error_ = reader_.open(fileName, wmaEnabled_) ? 0 : Failed;
    errorText_.clear();
}

void TAudioFile::CloseFile()
{
    std::lock_guard<std::mutex> lock(lock_);
    reader_.close();
    // The store's result alone decides error_, and a failed store takes the writer's failure text.
    const bool stored = writer_.close();
    error_ = stored ? 0 : Failed;
    errorText_ = stored ? QString() : writer_.failure();
}

void TAudioFile::AbandonFile()
{
    std::lock_guard<std::mutex> lock(lock_);
    reader_.close();
    // Abandoning discards the output instead of storing it, and it is never reported as an error.
    writer_.abandon();
    error_ = 0;
}

void TAudioFile::CreateFile(const QString &fileName, int)
{
    std::lock_guard<std::mutex> lock(lock_);
    // An output still open is closed before the next is created, and that close's result is not
    // kept.
    writer_.close();
    error_ = writer_.create(fileName) ? 0 : Failed;
    errorText_ = error_ ? writer_.failure() : QString();
}

void TAudioFile::WriteBlock(SampleBlock &block)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Writing with no open output also counts as a failure.
    error_ = writer_.isOpen() && writer_.write(block) ? 0 : Failed;
    errorText_ = error_ ? writer_.failure() : QString();
}

SampleBlock TAudioFile::ReadBlock(int frames)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!reader_.isOpen()) {
        error_ = Failed;
        return {};
    }
    // A block from a damaged source is still returned, with error_ set.
    bool damaged = false;
    SampleBlock block = reader_.read(frames, &damaged);
    error_ = damaged ? Failed : 0;
    return block;
}

int TAudioFile::ConfigureReader(int, int)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Nothing to configure here: it always reports success.
    return 0;
}

int TAudioFile::SetWaveFormat(int sampleRate, int channels, int bits)
{
    std::lock_guard<std::mutex> lock(lock_);
    writer_.setWaveFormat(sampleRate, channels, bits);
    return 0;
}

void TAudioFile::SetInputFormat(int sampleRate, int channels)
{
    std::lock_guard<std::mutex> lock(lock_);
    // A rejected input format fails with no text, which clears any earlier text.
    error_ = writer_.setInputFormat(sampleRate, channels) ? 0 : Failed;
    errorText_.clear();
}

bool TAudioFile::MixAsWritten(SampleBlock &block)
{
    std::lock_guard<std::mutex> lock(lock_);
    return writer_.mixAsWritten(block);
}

IAudioFileMp3Encoder *TAudioFile::GetMp3Encoder()
{
    std::lock_guard<std::mutex> lock(lock_);
    return writer_.encoder();
}

bool TAudioFile::IsMp3FormatSupported(int sampleRate, int bitrate, int mode)
{
    std::lock_guard<std::mutex> lock(lock_);
    return writer_.isMp3FormatSupported(sampleRate, bitrate, mode);
}

// Each use expands to a getter that returns one reader property under the lock.
#define SONVERA_READER_PROPERTY(Name, getter)          \
    int TAudioFile::Name()                             \
    {                                                  \
        std::lock_guard<std::mutex> lock(lock_);       \
        return reader_.getter();                       \
    }
SONVERA_READER_PROPERTY(Length, length)
SONVERA_READER_PROPERTY(Frequency, frequency)
SONVERA_READER_PROPERTY(Channels, channels)
SONVERA_READER_PROPERTY(Duration, durationMs)
SONVERA_READER_PROPERTY(OutChannels, outChannels)
SONVERA_READER_PROPERTY(OutFrequency, outFrequency)
#undef SONVERA_READER_PROPERTY

int TAudioFile::ErrorCode()
{
    std::lock_guard<std::mutex> lock(lock_);
    return error_;
}

QString TAudioFile::ErrorText()
{
    std::lock_guard<std::mutex> lock(lock_);
    // Text left from an earlier failure stays hidden once a later call has set error_ back to 0.
    return error_ ? errorText_ : QString();
}

bool TAudioFile::WmaFormatEnabled()
{
    std::lock_guard<std::mutex> lock(lock_);
    return wmaEnabled_;
}

void TAudioFile::SetWmaFormatEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(lock_);
    wmaEnabled_ = enabled;
}

std::unique_ptr<IAudioFile> createAudioFile(IAudioInformation *tags)
{
    return std::make_unique<TAudioFile>(tags);
}

} // namespace components
