// svg2ico SVG ICO: the icon at 16, 24, 32, 48 and 256 pixels in one .ico file.
// Small sizes are stored as bitmaps (every Windows and NSIS reads them), the
// largest as PNG, as Windows expects it.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

namespace {

constexpr int IcoHeaderBytes = 6;
constexpr int IcoEntryBytes = 16;

QImage draw(QSvgRenderer &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

// One image's data and its directory entry, as Qt's ICO writer or the PNG writer makes them.
struct Entry {
    QByteArray header;
    QByteArray data;
};

Entry encode(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const bool png = image.width() >= 256;
    if (!QImageWriter(&buffer, png ? "png" : "ico").write(image))
        return {};
    const QByteArray bytes = buffer.data();
    if (png) {
        QByteArray header(IcoEntryBytes, '\0'); // width and height 0 mean 256
        qToLittleEndian<quint16>(1, header.data() + 4);
        qToLittleEndian<quint16>(32, header.data() + 6);
        qToLittleEndian<quint32>(quint32(bytes.size()), header.data() + 8);
        return {header, bytes};
    }
    return {bytes.mid(IcoHeaderBytes, IcoEntryBytes), bytes.mid(IcoHeaderBytes + IcoEntryBytes)};
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: svg2ico SVG ICO\n", stderr);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid())
        return 1;
    QList<Entry> entries;
    for (const int size : {16, 24, 32, 48, 256}) {
        entries << encode(draw(svg, size));
        if (entries.last().data.isEmpty())
            return 1;
    }
    QByteArray ico(IcoHeaderBytes, '\0');
    qToLittleEndian<quint16>(1, ico.data() + 2);
    qToLittleEndian<quint16>(quint16(entries.size()), ico.data() + 4);
    quint32 offset = quint32(IcoHeaderBytes + IcoEntryBytes * entries.size());
    for (Entry &entry : entries) {
        qToLittleEndian<quint32>(offset, entry.header.data() + 12);
        offset += quint32(entry.data.size());
        ico += entry.header;
    }
    for (const Entry &entry : entries)
        ico += entry.data;
    QFile out(QString::fromLocal8Bit(argv[2]));
    return out.open(QIODevice::WriteOnly) && out.write(ico) == ico.size() ? 0 : 1;
}
