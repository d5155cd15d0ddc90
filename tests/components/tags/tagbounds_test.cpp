// Tags that would cost what no tag is worth: read within bounds, or left
// unread while the file's other tags still are.
#include "components/audio/tags/taudioinformation.h"
#include "support/files.h"
#include "support/media.h"
#include "support/temp_config.h"

#include <QtEndian>
#include <gtest/gtest.h>

using components::TAudioInformation;

namespace {

QByteArray big32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray syncsafe(quint32 v)
{
    const char bytes[] = {char((v >> 21) & 0x7f), char((v >> 14) & 0x7f), char((v >> 7) & 0x7f), char(v & 0x7f)};
    return QByteArray(bytes, 4);
}

// An ID3v2.3 frame; compressed as the format has it: the inflated size, then zlib.
QByteArray frame(const char *id, const QByteArray &data, bool compressed = false)
{
    // qCompress is the inflated size, big-endian, then the zlib stream.
    const QByteArray body = compressed ? qCompress(data, 9) : data;
    return QByteArray(id) + big32(quint32(body.size())) + QByteArray(1, '\0') + QByteArray(1, compressed ? '\x80' : '\0') + body;
}

QByteArray tag(const QByteArray &frames)
{
    return "ID3" + QByteArray("\x03\x00\x00", 3) + syncsafe(quint32(frames.size())) + frames;
}

QByteArray id3v1Title(const QByteArray &title)
{
    return "TAG" + title.leftJustified(30, '\0') + QByteArray(94, '\0') + QByteArray(1, '\xff');
}

QByteArray latin1Text(const QByteArray &text)
{
    return QByteArray(1, '\0') + text;
}

class TagBounds : public testing::Test {
protected:
    QString write(const QByteArray &front, const QByteArray &back = {})
    {
        const QString path = dir.dir() + QStringLiteral("/song.mp3");
        EXPECT_TRUE(writeFile(path, front + readFile(testMedia("cbr_tagless.mp3")) + back));
        return path;
    }

    TempConfig dir;
    TAudioInformation info;
};

// A title that inflates to 40 MB, or a plain comment of 2 MB: the ID3v2 tag
// is left unread, and the title the file closes with is taken instead.
TEST_F(TagBounds, ATagThatWouldCostTooMuchIsLeftUnread)
{
    const QByteArray huge(40 << 20, 'A');
    const QByteArray cases[] = {
        tag(frame("TIT2", latin1Text(huge), true)),
        tag(frame("TIT2", latin1Text("Fine")) + frame("COMM", QByteArray("\0eng\0", 5) + QByteArray(2 << 20, 'C'))),
    };
    for (const QByteArray &front : cases) {
        info.ReadTags(write(front, id3v1Title("Closing title")));
        EXPECT_EQ(info.tags().title, QStringLiteral("Closing title"));
        EXPECT_TRUE(info.tags().comment.isEmpty());
    }
}

// A long title that is still a tag's business is kept to 64 KiB of UTF-8,
// cut between characters; a compressed frame that inflates within bounds
// and a large cover are read as they stand.
TEST_F(TagBounds, LongTextIsCutOnACharacterBoundary)
{
    const QString title = QString(70000, QChar(0x00e9)); // two bytes each in UTF-8
    const QByteArray utf16 = QByteArray("\x01\xff\xfe", 3)
                             + QByteArray(reinterpret_cast<const char *>(title.utf16()), title.size() * 2);
    const QByteArray cover = "\x89PNG" + QByteArray(3 << 20, 'p');
    info.ReadTags(write(tag(frame("TIT2", utf16) + frame("TALB", latin1Text("Packed"), true)
                            + frame("APIC", QByteArray("\0image/png\0\x03\0", 13) + cover))));
    EXPECT_EQ(info.tags().title, QString(32768, QChar(0x00e9)));
    EXPECT_EQ(info.tags().album, QStringLiteral("Packed"));
    EXPECT_EQ(info.tags().cover.data, cover);
}

} // namespace
