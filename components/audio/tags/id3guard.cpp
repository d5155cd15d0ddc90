#include "components/audio/tags/id3guard.h"

#include "components/audio/id3v2header.h"

#include <QByteArray>
#include <QIODevice>

#ifdef SONVERA_HAVE_ZLIB
#include <zlib.h>
#endif

namespace components {

namespace {

constexpr qint64 MaxFrameBytes = 1 << 20;
constexpr qint64 MaxPictureBytes = 16 << 20;

qint64 syncsafe(const unsigned char *p)
{
    return qint64(p[0] & 0x7f) << 21 | qint64(p[1] & 0x7f) << 14 | qint64(p[2] & 0x7f) << 7 | (p[3] & 0x7f);
}

qint64 big32(const unsigned char *p)
{
    return qint64(p[0]) << 24 | qint64(p[1]) << 16 | qint64(p[2]) << 8 | p[3];
}

// How far zlib data inflates, counted no further than limit + 1. TagLib
// inflates only where it was built with zlib, and then with this zlib.
qint64 inflatedBytes(const QByteArray &data, qint64 limit)
{
#ifdef SONVERA_HAVE_ZLIB
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return limit + 1;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    char out[1 << 16];
    qint64 total = 0;
    int rc = Z_OK;
    while (rc == Z_OK && total <= limit) {
        z.next_out = reinterpret_cast<Bytef *>(out);
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        total += qint64(sizeof out - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_out != 0)
            break; // input used up
    }
    inflateEnd(&z);
    return total;
#else
    Q_UNUSED(data);
    Q_UNUSED(limit);
    return 0;
#endif
}

struct Frame {
    QByteArray id;
    qint64 bytes = 0;
    bool compressed = false;
};

// The frame whose header starts at `at`; false at the padding, or at what
// is no frame.
bool frameAt(QIODevice &file, qint64 at, int version, Frame *frame)
{
    const int headerBytes = version == 2 ? 6 : 10;
    if (!file.seek(at))
        return false;
    const QByteArray header = file.read(headerBytes);
    if (header.size() != headerBytes)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(header.constData());
    const int idBytes = version == 2 ? 3 : 4;
    for (int i = 0; i < idBytes; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9')))
            return false;
    frame->id = header.left(idBytes);
    if (version == 2) {
        frame->bytes = qint64(p[3]) << 16 | qint64(p[4]) << 8 | p[5];
        return true;
    }
    frame->bytes = version == 4 ? syncsafe(p + 4) : big32(p + 4);
    frame->compressed = version == 4 ? (p[9] & 0x08) : (p[9] & 0x80);
    return true;
}

// With the file positioned at the frame's data.
bool frameIsSafe(QIODevice &file, const Frame &frame)
{
    const bool picture = frame.id == "APIC" || frame.id == "PIC";
    const qint64 limit = picture ? MaxPictureBytes : MaxFrameBytes;
    if (frame.bytes > limit)
        return false;
    if (!frame.compressed)
        return true;
    // Behind the size the frame states for its inflated data.
    constexpr int StatedSizeBytes = 4;
    const QByteArray data = file.read(frame.bytes).mid(StatedSizeBytes);
    return inflatedBytes(data, limit) <= limit;
}

// The tag at the file's position `at`: its bytes (0 when there is none),
// and whether it is safe to read.
qint64 tagAt(QIODevice &file, qint64 at, bool *safe)
{
    if (!file.seek(at))
        return 0;
    const QByteArray header = file.read(id3v2::HeaderBytes);
    const auto *h = reinterpret_cast<const unsigned char *>(header.constData());
    const qint64 whole = header.size() == id3v2::HeaderBytes ? id3v2::tagBytes(h) : 0;
    // Versions 2 to 4 are the ones whose frames are known.
    if (whole == 0 || h[3] < 2 || h[3] > 4)
        return 0;
    const int version = h[3];
    const qint64 end = id3v2::HeaderBytes + syncsafe(h + 6);
    const int frameHeaderBytes = version == 2 ? 6 : 10;
    *safe = true;
    for (qint64 pos = id3v2::HeaderBytes; *safe && pos < end;) {
        Frame frame;
        if (!frameAt(file, at + pos, version, &frame))
            break;
        *safe = frameIsSafe(file, frame);
        pos += frameHeaderBytes + frame.bytes;
    }
    return whole;
}

} // namespace

qint64 unsafeLeadingId3v2Bytes(QIODevice &file)
{
    qint64 at = 0;
    bool allSafe = true;
    for (;;) {
        bool safe = true;
        const qint64 bytes = tagAt(file, at, &safe);
        if (bytes == 0)
            break;
        allSafe = allSafe && safe;
        at += bytes;
    }
    return allSafe ? 0 : at;
}

} // namespace components
