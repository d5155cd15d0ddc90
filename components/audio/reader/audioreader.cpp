#include "components/audio/reader/audioreader.h"

#include "platform/files.h"

#include "components/audio/reader/decodeahead.h"
#include "components/audio/reader/decodedlength.h"
#include "components/audio/reader/demuxer.h"
#include "components/audio/reader/streamdecoder.h"
#include "platform/files.h"

#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace components {

using namespace reader;

namespace {

// A float source may hold NaN or infinity (a damaged or hand-made file): no
// sound, and the encoder aborts on it. Such samples become silence.
void silenceNonFinite(std::vector<float> &samples)
{
    for (float &sample : samples)
        if (!std::isfinite(sample))
            sample = 0.0f;
}

bool needsPacketCount(const Demuxer &demuxer)
{
    // MPEG audio headers count frames before the encoder's delay and padding
    // are trimmed, and a file without such a header only has an estimate.
    switch (demuxer.stream->codecpar->codec_id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
        return true;
    default:
        return declaredFrames(demuxer) < 0;
    }
}

int64_t estimatedFrames(const Demuxer &demuxer)
{
    const AVStream *s = demuxer.stream;
    if (s->duration != AV_NOPTS_VALUE)
        return av_rescale_q(s->duration, s->time_base, AVRational{1, demuxer.sampleRate()});
    const int64_t us = demuxer.format->duration;
    return us == AV_NOPTS_VALUE ? 0 : av_rescale(us, demuxer.sampleRate(), AV_TIME_BASE);
}

int clampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, 0, INT_MAX));
}

} // namespace

struct AudioReader::Impl {
    // Once reading began, only the decoding threads touch it.
    StreamDecoder decoder;
    std::unique_ptr<DecodeAhead> ahead;

    // Reading side: samples of the latest piece not yet handed out.
    std::vector<float> pending;
    size_t pendingPos = 0;
    bool blockDamaged = false; // since the latest read

    QString fileName;
    bool opened = false;
    bool measured = false;
    int64_t length = 0; // valid once measured
    int frequency = 0;
    int channels = 0;
    int64_t delivered = 0;
    bool endsEarly = false; // the header promised more than the packets hold
    bool endChecked = false;
    bool damageReported = false;
    QThread *readingThread = nullptr; // the one that asks for blocks

    ~Impl() { ahead.reset(); } // the threads stop before the decoder goes

    bool open(const QString &fileName, bool wmaEnabled);
    void measure();
    bool measureDecoded(int64_t declared, AVRational timeBase);
    void measureChain();
    bool nextPiece(size_t wantedFrames);
    size_t take(float *out, size_t frames);
    void checkEnd();
};

bool AudioReader::Impl::open(const QString &fileName, bool wmaEnabled)
{
    if (!decoder.open(fileName) || (isWma(decoder.demuxer()) && !wmaEnabled))
        return false;
    frequency = decoder.frequency();
    channels = decoder.channels();
    this->fileName = fileName;
    // Decoding the first frame now refuses a file that merely looks like audio.
    const bool gotFrame = decoder.decodeNext(pending);
    blockDamaged = decoder.takeDamage(); // reported by the first read
    opened = gotFrame || (decoder.ended() && !blockDamaged);
    return opened;
}

// Deferred until the length is asked for: listing a file needs only its
// format, and counting the packets of a long MP3 takes a while. Decoding
// starts first, on threads of its own, and runs while the length is found;
// from then on the decoder and its demuxer are the threads'.
void AudioReader::Impl::measure()
{
    if (measured || !opened)
        return;
    measured = true;
    const Demuxer &demuxer = decoder.demuxer();
    const int64_t declared = declaredFrames(demuxer);
    const int64_t estimated = estimatedFrames(demuxer);
    const bool wma = isWma(demuxer);
    const bool counted = needsPacketCount(demuxer);
    const AVRational timeBase = demuxer.stream->time_base;
    ahead = std::make_unique<DecodeAhead>(decoder, fileName, estimated);
    length = declared;
    if (wma && measureDecoded(declared, timeBase))
        return;
    if (isChainedOgg(demuxer, fileName)) {
        measureChain();
        return;
    }
    if (!counted)
        return;
    const PacketCount count = countPackets(fileName);
    if (count.frames < 0) {
        length = estimated;
        return;
    }
    length = count.frames;
    endsEarly = declared >= 0 && count.rawFrames + decoder.frameTolerance() < declared;
}

// A WMA header states the play time in milliseconds, and up to a codec frame
// more than the decoder delivers.
bool AudioReader::Impl::measureDecoded(int64_t declared, AVRational timeBase)
{
    const int64_t frames = decodedFrames(fileName, declared);
    if (frames < 0)
        return false;
    length = frames;
    const int64_t rounding = int64_t(std::ceil(frequency * av_q2d(timeBase)));
    endsEarly = declared >= 0 && frames + decoder.frameTolerance() + rounding < declared;
    return true;
}

// Each stream of a chain starts its time stamps again, so no header or
// time stamp tells the whole: the chain is decoded once, as the reads will.
void AudioReader::Impl::measureChain()
{
    StreamDecoder counter;
    if (!counter.open(fileName))
        return;
    std::vector<float> samples;
    int64_t frames = 0;
    while (counter.decodeNext(samples)) {
        frames += int64_t(samples.size()) / channels;
        samples.clear();
    }
    length = std::max(length, frames);
}

bool AudioReader::Impl::nextPiece(size_t wantedFrames)
{
    DecodedPiece piece;
    piece.samples = std::move(pending);
    const bool more = ahead->next(piece, wantedFrames * size_t(channels));
    blockDamaged = blockDamaged || piece.damaged;
    pending = std::move(piece.samples);
    pendingPos = 0;
    return more;
}

size_t AudioReader::Impl::take(float *out, size_t frames)
{
    const size_t n = std::min(frames * channels, pending.size() - pendingPos);
    std::memcpy(out, pending.data() + pendingPos, n * sizeof(float));
    pendingPos += n;
    return n / channels;
}

void AudioReader::Impl::checkEnd()
{
    if (endChecked)
        return;
    endChecked = true;
    measure();
    // Frames lost to damage already reported also leave the end short.
    const bool endsShort = endsEarly || delivered + decoder.frameTolerance() < length;
    blockDamaged = blockDamaged || (endsShort && !damageReported);
}

AudioReader::AudioReader() : d_(std::make_unique<Impl>()) {}

AudioReader::~AudioReader() = default;

bool AudioReader::open(const QString &fileName, bool wmaEnabled)
{
    close();
    // A FIFO blocks the open and a device may never end: neither is a source.
    if (!platform::isRegularFile(fileName))
        return false;
    if (d_->open(fileName, wmaEnabled))
        return true;
    close();
    return false;
}

void AudioReader::close()
{
    if (d_->decoder.demuxer().isOpen())
        d_ = std::make_unique<Impl>();
}

bool AudioReader::isOpen() const
{
    return d_->opened;
}

SampleBlock AudioReader::read(int frames, bool *damaged)
{
    *damaged = !isOpen();
    if (!isOpen())
        return {};
    // The pieces decoded ahead are handed to one consumer without a lock.
    if (!d_->readingThread)
        d_->readingThread = QThread::currentThread();
    Q_ASSERT_X(d_->readingThread == QThread::currentThread(), "AudioReader::read", "a source read from two threads");
    const size_t want = size_t(frames > 0 ? frames : d_->frequency);
    d_->measure();
    const int64_t expected = std::max<int64_t>(d_->length - d_->delivered, 0);
    SampleBlock block;
    block.channels = d_->channels;
    const AVChannelLayout &layout = d_->decoder.outLayout();
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        block.channelMask = layout.u.mask;
    block.samples.resize(std::min<size_t>(want, size_t(expected) + 1) * size_t(d_->channels));
    size_t got = 0;
    while (got < want) {
        if (d_->pendingPos == d_->pending.size() && !d_->nextPiece(want - got))
            break;
        if ((got + 1) * size_t(d_->channels) > block.samples.size())
            block.samples.resize(std::min(want, 2 * got + 1) * size_t(d_->channels));
        const size_t room = block.samples.size() / size_t(d_->channels) - got;
        got += d_->take(block.samples.data() + got * size_t(d_->channels), room);
    }
    block.samples.resize(got * size_t(d_->channels));
    silenceNonFinite(block.samples);
    d_->delivered += int64_t(got);
    // A header that undercounts must not make the pipeline stop short.
    d_->length = std::max(d_->length, d_->delivered);
    if (got < want)
        d_->checkEnd();
    *damaged = d_->blockDamaged;
    d_->damageReported = d_->damageReported || d_->blockDamaged;
    d_->blockDamaged = false;
    return block;
}

int AudioReader::length()
{
    d_->measure();
    return clampToInt(d_->length);
}

int AudioReader::frequency() const
{
    return d_->frequency;
}

int AudioReader::channels() const
{
    return d_->channels;
}

// Of the Length reported, so that Length / Duration stays the sample rate.
int AudioReader::durationMs() const
{
    d_->measure();
    return d_->frequency > 0
               ? clampToInt(av_rescale(clampToInt(d_->length), 1000, d_->frequency))
               : 0;
}

int AudioReader::outChannels() const
{
    return d_->channels;
}

int AudioReader::outFrequency() const
{
    return d_->frequency;
}

} // namespace components
