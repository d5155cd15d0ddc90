/*
 * Thin wrappers over QFileInfo, QDir and each platform's system calls: tests on names, flushing
 * data to disk, putting the last failed call's error into words, and replacing one file by
 * another. The sync functions wait for the disk and are meant to run before replaceFile, so that
 * the renamed file is whole. lastFileError reads errno or the last system error, so it must run
 * right after the failing call.
 */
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
#include <unistd.h>
#endif

namespace platform {

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    // A folder is excluded, but a device or other special file counts as a file.
    return info.exists() && !info.isDir();
}

bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link is caught only by isSymLink.
    return info.exists() || info.isSymLink();
}

bool isRegularFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool directoryExists(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool isReadOnly(const QString &path)
{
    // A missing path or a folder is never read-only here, and only the owner's write bit is
    // checked.
    return fileExists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

bool createDirectory(const QString &path)
{
    // mkdir also fails when the folder already exists.
    return QDir().mkdir(path);
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool startWriteback(int fd, qint64 offset, qint64 bytes)
{
#ifdef Q_OS_LINUX
    // SYNC_FILE_RANGE_WRITE only queues the pages and does not wait for them.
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
    // fsync works on a read-only descriptor, so O_RDONLY is enough; O_CLOEXEC keeps it out of
    // started programs.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // The descriptor is closed even when fsync failed, and either failure makes the result false.
    return ::close(fd) == 0 && synced;
#endif
}

bool syncOpenFile(QFile &file)
{
    // QFile buffers writes, so its buffer goes to the file first, or the sync would miss the last
    // bytes.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

QString lastFileError(const QString &path)
{
#ifdef Q_OS_WIN
    // Here error stays 0, so the switch below always takes default and the system's own text is
    // shown.
    const QString system = qt_error_string(-1); // GetLastError's
    const int error = 0;
#else
    // errno is saved before the QFileInfo calls below can change it.
    const int error = errno;
    const QString system = QString::fromLocal8Bit(std::strerror(error));
#endif
    const QString folder = QFileInfo(path).absolutePath();
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo folderInfo(folder);
    // The folder checks win over the error code: saving "/a/b/x" with no "/a/b" names "/a/b"
    // whatever the call reported.
    if (!folderInfo.exists())
        return QStringLiteral("the folder %1 does not exist").arg(shown);
    if (!folderInfo.isDir())
        return QStringLiteral("%1 is not a folder").arg(shown);
    switch (error) {
#ifndef Q_OS_WIN
    case ENAMETOOLONG: return QStringLiteral("the name is too long");
    case EACCES:
    case EPERM: return QStringLiteral("permission denied in %1").arg(shown);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("no space is left on the disk");
    case EFBIG: return QStringLiteral("the file is larger than the disk or the system allows");
    case EROFS: return QStringLiteral("the disk is read-only");
#endif
    // Other codes, such as EEXIST, get strerror's text.
    default: return system;
    }
}

bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // A read-only file is replaced as on other systems, where its folder's
    // permission decides.
    const auto target = reinterpret_cast<const wchar_t *>(to.utf16());
    const DWORD attributes = GetFileAttributesW(target);
    // The result is ignored: if the flag stays set, MoveFileExW fails and reports it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(target, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    // rename replaces the target in one step and replaces a link itself; it fails when the two
    // paths lie on different file systems.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace platform
