/*
 * Shows TagLib a file from a byte offset on, read-only, with every position it sees counted from
 * that offset; all writes are ignored.
 */
#include "components/audio/tags/tailstream.h"

#include <algorithm>

namespace components {

TailStream::TailStream(const QString &fileName, qint64 start)
    : file_(fileName), name_(QFile::encodeName(fileName)), start_(start)
{
    if (file_.open(QIODevice::ReadOnly))
        file_.seek(start_);
}

TagLib::FileName TailStream::name() const
{
    return name_.constData();
}

TagLib::ByteVector TailStream::readBlock(unsigned long length)
{
    const QByteArray bytes = file_.read(qint64(length));
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

bool TailStream::isOpen() const
{
    return file_.isOpen();
}

void TailStream::seek(long offset, Position p)
{
    const qint64 base = p == Beginning ? start_ : p == Current ? file_.pos() : file_.size();
    // A target before the offset is clamped to it: with start 100, seek(-10, Current) at tell 4
    // goes to byte 100, not 94.
    file_.seek(std::max(start_, base + offset));
}

long TailStream::tell() const
{
    return long(file_.pos() - start_);
}

long TailStream::length()
{
    return long(std::max<qint64>(0, file_.size() - start_));
}

} // namespace components
