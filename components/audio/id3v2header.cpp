/*
 * Sizes ID3v2 tags from their ten header bytes alone, and chains those sizes from a file's start
 * to find where its audio begins.
 */
#include "components/audio/id3v2header.h"

#include <QIODevice>
#include <cstring>

namespace components::id3v2 {

qint64 tagBytes(const unsigned char *p)
{
    // Version and revision are never 0xff, and every size byte is syncsafe.
    if (std::memcmp(p, "ID3", 3) != 0 || p[3] == 0xff || p[4] == 0xff || ((p[6] | p[7] | p[8] | p[9]) & 0x80))
        return 0;
    // Each size byte carries seven bits: size bytes 00 00 02 01 give 2 << 7 | 1 = 257 body bytes,
    // so 267 in all.
    const qint64 body = qint64(p[6]) << 21 | qint64(p[7]) << 14 | qint64(p[8]) << 7 | p[9];
    const bool footer = p[5] & 0x10;
    return HeaderBytes + body + (footer ? HeaderBytes : 0);
}

qint64 leadingTagsEnd(QIODevice &file)
{
    qint64 at = 0;
    for (;;) {
        unsigned char header[HeaderBytes];
        if (!file.seek(at) || file.read(reinterpret_cast<char *>(header), HeaderBytes) != HeaderBytes)
            return at;
        const qint64 bytes = tagBytes(header);
        if (bytes == 0)
            return at;
        at += bytes;
    }
}

} // namespace components::id3v2
