#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/statvfs.h>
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

bool syncOpenFile(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

namespace {

QString errorReason(int error, const QString &folder)
{
    switch (error) {
    case ENOENT: return QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder));
    case ENOTDIR: return QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(folder));
    case ENAMETOOLONG: return QStringLiteral("the name is too long");
    case EACCES:
    case EPERM: return QStringLiteral("permission denied in %1").arg(QDir::toNativeSeparators(folder));
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("no space is left on the disk");
    case EROFS: return QStringLiteral("the disk is read-only");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// What the writer needs before its first write to the disk.
constexpr qint64 LeastFreeBytes = 1 << 20;

#ifndef Q_OS_WIN
// Makes and removes a file at path (or beside it, when something is there);
// the error number when that fails, else 0.
int probeCreate(const QString &path, const QString &folder)
{
    QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        name = QFile::encodeName(folder + QStringLiteral("/.sonvera-probe-XXXXXX"));
        fd = ::mkstemp(name.data());
    }
    if (fd < 0)
        return errno;
    const bool removed = ::close(fd) == 0 && ::unlink(name.constData()) == 0;
    return removed ? 0 : errno;
}
#endif

} // namespace

QString whyCannotCreate(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return errorReason(ENOENT, folder);
    if (!folderInfo.isDir())
        return errorReason(ENOTDIR, folder);
#ifndef Q_OS_WIN
    if (const int error = probeCreate(path, folder))
        return errorReason(error, folder);
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 &&
        qint64(disk.f_bavail) * qint64(disk.f_frsize) < LeastFreeBytes)
        return errorReason(ENOSPC, folder);
#endif
    return QString();
}

bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace platform
