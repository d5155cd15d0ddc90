#include "components/audio/reader/demuxer.h"

#include "components/audio/id3v2header.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>

namespace components::reader {

namespace {

void quietLibraries()
{
    // Damage is reported through ErrorCode; the libraries' console chatter
    // would only reach a terminal nobody reads.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg's file protocol takes UTF-8 on Windows (it opens the wide name) and
// the bytes as they stand elsewhere.
QByteArray libraryFileName(const QString &fileName)
{
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
#ifdef _WIN32
    return QDir::toNativeSeparators(absolute).toUtf8();
#else
    return QFile::encodeName(absolute);
#endif
}

// How far the search for the streams' parameters may read. A stream of
// one frame's sync but no frames (a file of zeros named .mp3) has the parser
// gather everything it reads into one packet: without a bound, a large file
// is read whole and held in memory. Real files need a few frames.
constexpr int64_t StreamInfoBytes = 32 << 20;

// Ends a read past the position the context's opaque field points to, while it points to one.
int pastReadLimit(void *context)
{
    const auto *format = static_cast<const AVFormatContext *>(context);
    const auto *limit = static_cast<const int64_t *>(format->opaque);
    return limit && format->pb && avio_tell(format->pb) > *limit ? 1 : 0;
}

// The bytes of the ID3v2 tags at the file's start. FFmpeg parses every
// frame of such a tag into its metadata, in time that grows with the square
// of the frames' number and in memory as large as compressed frames inflate;
// the tags are TagLib's to read, so the demuxer starts after them.
int64_t leadingId3Bytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? id3v2::leadingTagsEnd(file) : 0;
}

// "file:" keeps a name such as "concat:a|b" or "http:x" a plain file name,
// and the whitelist keeps a playlist-like container from opening others.
FormatPtr openInput(const QString &fileName)
{
    const QByteArray url = "file:" + libraryFileName(fileName);
    AVFormatContext *raw = avformat_alloc_context();
    if (!raw)
        return nullptr;
    raw->interrupt_callback = {pastReadLimit, raw};
    raw->skip_initial_bytes = leadingId3Bytes(fileName);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return nullptr;
    FormatPtr format(raw);
    const int64_t limit = avio_tell(format->pb) + StreamInfoBytes;
    format->opaque = const_cast<int64_t *>(&limit);
    const int found = avformat_find_stream_info(format.get(), nullptr);
    format->opaque = nullptr;
    if (found < 0)
        return nullptr;
    return format;
}

bool usable(const AVCodecParameters *p)
{
    return p->sample_rate > 0 && p->ch_layout.nb_channels > 0 && avcodec_find_decoder(p->codec_id);
}

// The first audio stream, as players take it; FFmpeg's "best" one may be a
// later one with more channels or a higher bit rate.
int firstAudioStream(const AVFormatContext &format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVCodecParameters *p = format.streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && usable(p))
            return int(i);
    }
    return -1;
}

} // namespace

int Demuxer::readPacket(AVPacket *packet) const
{
    for (;;) {
        const int rc = av_read_frame(format.get(), packet);
        if (rc < 0)
            return rc;
        if (packet->pos >= audioEnd) {
            av_packet_unref(packet);
            return AVERROR_EOF;
        }
        if (packet->stream_index == stream->index)
            return rc;
        av_packet_unref(packet);
    }
}

// The start of the tags that close an MP3 file, in whatever order writers
// stack them: ID3v1, an APE tag (with or without its header), Lyrics3
// version 2 (sized) or 1 (found by its start, at most 5,100 bytes back).
int64_t trailingTagsStart(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return INT64_MAX;
    const auto readAt = [&file](int64_t at, int64_t bytes) {
        return at >= 0 && file.seek(at) ? file.read(bytes) : QByteArray();
    };
    int64_t end = file.size();
    for (;;) {
        if (readAt(end - 128, 3) == "TAG") {
            end -= 128;
        } else if (const QByteArray ape = readAt(end - 32, 32); ape.size() == 32 && ape.startsWith("APETAGEX")) {
            const auto *u = reinterpret_cast<const unsigned char *>(ape.constData());
            const int64_t size = int64_t(AV_RL32(u + 12));
            const bool header = AV_RL32(u + 20) & 0x80000000u;
            end -= size + (header ? 32 : 0);
        } else if (readAt(end - 9, 9) == "LYRICS200") {
            end -= 15 + readAt(end - 15, 6).toLongLong();
            if (readAt(end, 11) != "LYRICSBEGIN")
                return INT64_MAX;
        } else if (readAt(end - 9, 9) == "LYRICSEND") {
            constexpr int64_t MostBytes = 5100 + 20;
            const int64_t from = std::max<int64_t>(0, end - MostBytes);
            const qsizetype begin = readAt(from, end - from).lastIndexOf("LYRICSBEGIN");
            if (begin < 0)
                return INT64_MAX;
            end = from + begin;
        } else {
            return end;
        }
        if (end <= 0)
            return INT64_MAX;
    }
}

Demuxer openDemuxer(const QString &fileName)
{
    quietLibraries();
    Demuxer demuxer;
    demuxer.format = openInput(fileName);
    if (!demuxer.format)
        return {};
    AVFormatContext *format = demuxer.format.get();
    const int index = firstAudioStream(*format);
    if (index < 0)
        return {};
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    demuxer.stream = format->streams[index];
    if (qstrcmp(format->iformat->name, "mp3") == 0)
        demuxer.audioEnd = trailingTagsStart(fileName);
    return demuxer;
}

CodecPtr openDecoder(const AVStream *stream)
{
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return nullptr;
    codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

bool isWma(const Demuxer &demuxer)
{
    switch (demuxer.stream->codecpar->codec_id) {
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_WMAVOICE:
        return true;
    default:
        return qstrcmp(demuxer.format->iformat->name, "asf") == 0;
    }
}

// From the pages' headers alone: a demuxer pass over every packet took 90 ms
// for ten minutes, on the way to the first block.
bool isChainedOgg(const Demuxer &demuxer, const QString &fileName)
{
    if (qstrcmp(demuxer.format->iformat->name, "ogg") != 0)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr int HeaderBytes = 27;
    constexpr unsigned char FirstPageOfStream = 0x02;
    unsigned char page[HeaderBytes + 255];
    bool pastFirstPages = false;
    for (qint64 at = 0;;) {
        // The end, or what is not a page: nothing more to learn.
        if (!file.seek(at) || file.read(reinterpret_cast<char *>(page), HeaderBytes) != HeaderBytes
            || std::memcmp(page, "OggS", 4) != 0)
            return false;
        const int segments = page[26];
        if (file.read(reinterpret_cast<char *>(page + HeaderBytes), segments) != segments)
            return false;
        const bool first = page[5] & FirstPageOfStream;
        if (first && pastFirstPages)
            return true;
        pastFirstPages = pastFirstPages || !first;
        at += HeaderBytes + segments + std::accumulate(page + HeaderBytes, page + HeaderBytes + segments, qint64(0));
    }
}

int64_t declaredFrames(const Demuxer &demuxer)
{
    const AVStream *s = demuxer.stream;
    if (demuxer.format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM
        || s->duration == AV_NOPTS_VALUE)
        return -1;
    return av_rescale_q(s->duration, s->time_base, AVRational{1, demuxer.sampleRate()});
}

PacketCount countPackets(const QString &fileName)
{
    const Demuxer demuxer = openDemuxer(fileName);
    PacketPtr packet(av_packet_alloc());
    if (!demuxer.isOpen() || !packet)
        return {-1, -1};
    int64_t ticks = 0;
    int64_t trimmed = 0;
    while (demuxer.readPacket(packet.get()) >= 0) {
        if (packet->duration <= 0)
            return {-1, -1};
        ticks += packet->duration;
        size_t size = 0;
        const uint8_t *skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (skip && size >= 8)
            trimmed += int64_t(AV_RL32(skip)) + AV_RL32(skip + 4);
        av_packet_unref(packet.get());
    }
    const int64_t raw = av_rescale_q(ticks, demuxer.stream->time_base, AVRational{1, demuxer.sampleRate()});
    return {std::max<int64_t>(0, raw - trimmed), raw};
}

} // namespace components::reader
