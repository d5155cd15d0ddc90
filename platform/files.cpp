#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool directoryExists(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool isReadOnly(const QString &path)
{
    return fileExists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

bool clearReadOnly(const QString &path)
{
    // The User flags tell what the caller may do (root may execute whatever
    // anyone may), not the file's mode: writing them back would add bits.
    const auto mode = QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    return QFile::setPermissions(path, mode | QFileDevice::WriteOwner);
}

bool createDirectory(const QString &path)
{
    return QDir().mkdir(path);
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool startWriteback(int fd, qint64 offset, qint64 bytes)
{
#ifdef Q_OS_LINUX
    return sync_file_range(fd, offset, bytes, SYNC_FILE_RANGE_WRITE) == 0;
#else
    Q_UNUSED(fd);
    Q_UNUSED(offset);
    Q_UNUSED(bytes);
    return true;
#endif
}

bool syncFile(const QString &path)
{
#ifdef Q_OS_WIN
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool synced = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return synced;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
#endif
}

} // namespace platform
