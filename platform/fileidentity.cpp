/*
 * Reads a file's identity with stat or fstat on POSIX systems and compares identities field by
 * field. On Windows both readers return the default identity with exists false, so isSameFile is
 * false there and any two identities compare equal.
 */
#include "platform/fileidentity.h"

#include <QFile>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace platform {

bool FileIdentity::operator==(const FileIdentity &other) const
{
    return exists == other.exists && modifiedNs == other.modifiedNs && changedNs == other.changedNs
           && size == other.size && inode == other.inode && device == other.device;
}

// Only inode and device decide, so one file counts as the same after its times or size changed; a
// missing file matches nothing.
bool isSameFile(const FileIdentity &a, const FileIdentity &b)
{
    return a.exists && b.exists && a.inode == b.inode && a.device == b.device;
}

#ifdef _WIN32

FileIdentity fileIdentity(const QString &)
{
    return {};
}

FileIdentity fileIdentity(const QFile &)
{
    return {};
}

#else

namespace {

qint64 nanoseconds(const timespec &t)
{
    // Example: 2 s and 500 ns give 2000000500.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileIdentity identityOf(const struct stat &s)
{
    return {true, nanoseconds(s.st_mtim), nanoseconds(s.st_ctim), qint64(s.st_size), quint64(s.st_ino),
            quint64(s.st_dev)};
}

} // namespace

FileIdentity fileIdentity(const QString &path)
{
    struct stat s {};
    // A failed stat, such as on a missing path, gives the default identity with exists false.
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? identityOf(s) : FileIdentity{};
}

FileIdentity fileIdentity(const QFile &file)
{
    struct stat s {};
    // An unopened QFile has handle -1, which gives the default identity.
    return file.handle() >= 0 && ::fstat(file.handle(), &s) == 0 ? identityOf(s) : FileIdentity{};
}

#endif

} // namespace platform
