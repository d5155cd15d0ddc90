/*
 * Checks a finished WAV or MP3 by seeking to and reading the offsets it needs from the device. The
 * WAV check walks the RIFF chunk list. The MP3 check counts consecutive layer III frames in reads
 * of up to 1 MiB, between the leading ID3v2 tags and any trailing ID3v1 tag, and compares the
 * count with the frame count in a LAME info tag in the first frame.
 */
#include "components/audio/writer/readback.h"

#include "components/audio/id3v2header.h"
#include "components/audio/writer/lametag.h"
#include "components/audio/writer/mp3frame.h"

#include <QByteArray>
#include <QIODevice>

namespace components::readback {

namespace {

std::uint32_t little32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
}

QByteArray readAt(QIODevice &file, qint64 at, qint64 bytes)
{
    return file.seek(at) ? file.read(bytes) : QByteArray();
}

// Where the stream ends: before an ID3v1 tag, if the file closes with one.
qint64 streamEnd(QIODevice &file)
{
    const qint64 size = file.size();
    // An ID3v1 tag is the last 128 bytes starting with "TAG"; a shorter file has none.
    return size >= 128 && readAt(file, size - 128, 3) == "TAG" ? size - 128 : size;
}

constexpr qint64 ChunkBytes = 1 << 20;

} // namespace

bool wavHolds(QIODevice &file, std::uint64_t dataBytes)
{
    const qint64 size = file.size();
    const QByteArray riff = readAt(file, 0, 12);
    // The RIFF size counts everything after its first 8 bytes: a 44-byte header with 1000 data
    // bytes stores 1036 in a 1044-byte file.
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE"
        || qint64(little32(riff.constData() + 4)) + 8 != size)
        return false;
    int dataChunks = 0;
    qint64 at = 12;
    while (at < size) {
        const QByteArray h = readAt(file, at, 8);
        if (h.size() != 8)
            return false;
        const std::uint32_t bytes = little32(h.constData() + 4);
        if (h.startsWith("data")) {
            ++dataChunks;
            if (bytes != dataBytes)
                return false;
        }
        // An odd-sized chunk is followed by one pad byte. In the example, fmt moves at from 12 to
        // 36 and data moves it to 1044, so the walk lands exactly on the end.
        at += 8 + qint64(bytes) + (bytes & 1);
    }
    return at == size && dataChunks == 1;
}

bool mp3Holds(QIODevice &file, long long minFrames)
{
    const qint64 end = streamEnd(file);
    // Past the ID3v2 tags: TagLib writes one, and the ReplayGain tag's room is another until then.
    qint64 at = id3v2::leadingTagsEnd(file);
    long long frames = 0;
    long long tagFrames = -1;
    while (at < end) {
        const QByteArray chunk = readAt(file, at, std::min(ChunkBytes, end - at));
        if (chunk.isEmpty())
            return false;
        const auto *p = reinterpret_cast<const std::uint8_t *>(chunk.constData());
        std::size_t used = 0;
        mp3frame::Frame frame;
        while (used < std::size_t(chunk.size()) && mp3frame::parse(p + used, chunk.size() - used, &frame)) {
            // Only the very first frame is tried as an info tag. A valid tag is not counted as
            // audio and supplies the expected count; otherwise that frame counts and tagFrames
            // becomes 0.
            if (frames == 0 && tagFrames < 0) {
                std::vector<std::uint8_t> first(p + used, p + used + frame.bytes);
                const LameTag tag(first.data(), first.size());
                tagFrames = tag.valid() ? tag.frames() : 0;
                if (!tag.valid())
                    ++frames;
            } else {
                ++frames;
            }
            used += std::size_t(frame.bytes);
        }
        // A frame cut by the chunk's end is read again at the next chunk's start.
        if (used == 0)
            return false;
        // Advancing by whole frames means the next read starts at the frame the chunk cut.
        at += qint64(used);
    }
    // Any trailing bytes that parse as no frame keep at short of end; a tag count of 0 is not
    // compared.
    return at == end && frames >= minFrames && (tagFrames <= 0 || tagFrames == frames);
}

} // namespace components::readback
