#include "components/audio/tags/openfilestream.h"

#include <QFile>

#include <algorithm>

namespace components {

namespace {
constexpr qint64 ShiftChunkBytes = 1 << 20;
}

// From the start, as a file just opened: TagLib reads a RIFF file from where it finds the stream.
OpenFileStream::OpenFileStream(QFile &file) : file_(file), name_(QFile::encodeName(file.fileName()))
{
    failed_ = !file_.seek(0);
}

TagLib::FileName OpenFileStream::name() const
{
    return name_.constData();
}

TagLib::ByteVector OpenFileStream::readBlock(unsigned long length)
{
    const QByteArray bytes = file_.read(qint64(length));
    if (bytes.isEmpty() && length > 0 && file_.error() != QFileDevice::NoError)
        failed_ = true;
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

void OpenFileStream::writeBlock(const TagLib::ByteVector &data)
{
    if (file_.write(data.data(), qint64(data.size())) != qint64(data.size()))
        failed_ = true;
}

void OpenFileStream::writeAt(qint64 offset, const char *data, qint64 bytes)
{
    if (!file_.seek(offset) || file_.write(data, bytes) != bytes)
        failed_ = true;
}

// Chunk by chunk, from the end when the tail moves later and from the front
// when it moves earlier, so no byte is overwritten before it was moved.
void OpenFileStream::shiftTail(qint64 from, qint64 to)
{
    const qint64 size = file_.size();
    const qint64 bytes = size - from;
    if (bytes <= 0 || from == to)
        return;
    QByteArray chunk;
    for (qint64 done = 0; done < bytes && !failed_;) {
        const qint64 n = std::min(ShiftChunkBytes, bytes - done);
        const qint64 offset = to > from ? size - done - n : from + done;
        if (!file_.seek(offset) || (chunk = file_.read(n)).size() != n) {
            failed_ = true;
            break;
        }
        writeAt(offset + (to - from), chunk.constData(), n);
        done += n;
    }
}

void OpenFileStream::insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    const qint64 at = qint64(start);
    const qint64 tailFrom = at + qint64(replace);
    const qint64 tailTo = at + qint64(data.size());
    if (tailTo < tailFrom) {
        shiftTail(tailFrom, tailTo);
        if (!failed_ && !file_.resize(file_.size() - (tailFrom - tailTo)))
            failed_ = true;
    } else {
        shiftTail(tailFrom, tailTo);
    }
    writeAt(at, data.data(), qint64(data.size()));
}

void OpenFileStream::removeBlock(unsigned long start, unsigned long length)
{
    insert(TagLib::ByteVector(), start, length);
}

bool OpenFileStream::isOpen() const
{
    return file_.isOpen();
}

void OpenFileStream::seek(long offset, Position p)
{
    qint64 base = 0;
    if (p == Current)
        base = file_.pos();
    else if (p == End)
        base = file_.size();
    // TagLib seeks before the start while it searches backwards; a file
    // stream stays where it was then, and the next read tells.
    const qint64 target = base + offset;
    if (target >= 0 && !file_.seek(target))
        failed_ = true;
}

long OpenFileStream::tell() const
{
    return long(file_.pos());
}

long OpenFileStream::length()
{
    return long(file_.size());
}

void OpenFileStream::truncate(long length)
{
    if (!file_.resize(qint64(length)))
        failed_ = true;
}

} // namespace components
