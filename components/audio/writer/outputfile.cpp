#include "components/audio/writer/outputfile.h"

#include "platform/files.h"

#include <QFileInfo>

namespace components {

namespace {
constexpr std::size_t BufferBytes = 1 << 20;
}

OutputFile::OutputFile(const QString &path) : file_(path) {}

bool OutputFile::open()
{
    if (QFileInfo(file_.fileName()).isDir())
        return false;
    buffer_.reserve(BufferBytes);
    return file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool OutputFile::append(const void *data, std::size_t bytes)
{
    if (failed_)
        return false;
    if (buffer_.size() + bytes > BufferBytes && !flush())
        return false;
    if (bytes > BufferBytes) {
        failed_ = !writeOut(static_cast<const char *>(data), bytes);
    } else {
        const char *p = static_cast<const char *>(data);
        buffer_.insert(buffer_.end(), p, p + bytes);
    }
    size_ += qint64(bytes);
    return !failed_;
}

bool OutputFile::overwrite(qint64 offset, const void *data, std::size_t bytes)
{
    if (!flush() || offset + qint64(bytes) > size_)
        return false;
    failed_ = !file_.seek(offset)
              || file_.write(static_cast<const char *>(data), qint64(bytes)) != qint64(bytes)
              || !file_.seek(size_);
    return !failed_;
}

bool OutputFile::flush()
{
    if (!failed_ && !buffer_.empty())
        failed_ = !writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return !failed_;
}

// Appends at the end of what is in the file, and starts that range on its way
// to disk, so the sync in commit() finds little left to write. A writeback
// that cannot be started only leaves more to that sync, which reports any
// real I/O error.
bool OutputFile::writeOut(const char *data, std::size_t bytes)
{
    const qint64 offset = file_.pos();
    if (file_.write(data, qint64(bytes)) != qint64(bytes))
        return false;
    platform::startWriteback(file_.handle(), offset, qint64(bytes));
    return true;
}

bool OutputFile::commit()
{
    if (!flush())
        file_.cancelWriting(); // commit() then drops the temporary file
    return file_.commit();
}

} // namespace components
