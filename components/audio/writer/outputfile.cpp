#include "components/audio/writer/outputfile.h"

#include "platform/files.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace components {

namespace {
constexpr std::size_t BufferBytes = 1 << 20;
constexpr int NameAttempts = 16;

// The permissions the stored file keeps: those of the regular file it
// replaces, writable by its owner as an overwritten read-only file becomes,
// else the defaults a new file gets. A link, a device or a FIFO lends none.
bool keepPermissions(QFile &file, const QString &finalPath)
{
    const QFileInfo existing(finalPath);
    if (existing.isSymLink() || !existing.isFile())
        return true;
    // The User flags tell what this process may do, not the file's mode.
    const auto user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    return file.setPermissions((existing.permissions() & ~user) | QFileDevice::WriteOwner);
}
} // namespace

OutputFile::OutputFile(const QString &path) : path_(path) {}

OutputFile::~OutputFile()
{
    drop();
}

// In the output's own folder, so that the rename stays on one file system.
bool OutputFile::open()
{
    if (QFileInfo(path_).isDir())
        return fail(QStringLiteral("a folder has that name"));
    QString why;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        file_.setFileName(path_ + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                 QLatin1Char('0')));
        if (file_.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            buffer_.reserve(BufferBytes);
            return true;
        }
        why = platform::lastFileError(path_);
        if (!file_.exists()) // not a name taken: the folder refuses new files
            break;
    }
    return fail(why);
}

bool OutputFile::append(const void *data, std::size_t bytes)
{
    if (failed_)
        return false;
    if (buffer_.size() + bytes > BufferBytes && !flush())
        return false;
    if (bytes > BufferBytes) {
        if (!writeOut(static_cast<const char *>(data), bytes))
            return fail(platform::lastFileError(path_));
    } else {
        const char *p = static_cast<const char *>(data);
        buffer_.insert(buffer_.end(), p, p + bytes);
    }
    size_ += qint64(bytes);
    return true;
}

bool OutputFile::overwrite(qint64 offset, const void *data, std::size_t bytes)
{
    if (!flush() || offset + qint64(bytes) > size_)
        return false;
    if (!file_.seek(offset) || file_.write(static_cast<const char *>(data), qint64(bytes)) != qint64(bytes)
        || !file_.seek(size_))
        return fail(platform::lastFileError(path_));
    return true;
}

bool OutputFile::flush()
{
    const bool written = failed_ || buffer_.empty() || writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return written ? !failed_ : fail(platform::lastFileError(path_));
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

QFile *OutputFile::written()
{
    return file_.isOpen() && flush() ? &file_ : nullptr;
}

bool OutputFile::commit()
{
    bool stored = file_.isOpen() && flush();
    if (stored && !(keepPermissions(file_, path_) && platform::syncOpenFile(file_)))
        stored = fail(platform::lastFileError(path_));
    // Closed first: Windows renames no open file.
    file_.close();
    if (stored && !platform::replaceFile(file_.fileName(), path_))
        stored = fail(platform::lastFileError(path_));
    if (!stored) {
        drop();
        return false;
    }
    file_.setFileName(QString());
    return true;
}

// The first reason stays: later failures follow from it.
bool OutputFile::fail(const QString &reason)
{
    if (!failed_)
        error_ = reason;
    failed_ = true;
    return false;
}

void OutputFile::drop()
{
    if (file_.fileName().isEmpty())
        return;
    file_.close();
    QFile::remove(file_.fileName());
    file_.setFileName(QString());
}

} // namespace components
