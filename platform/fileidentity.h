#pragma once
#include <QtGlobal>

class QFile;
class QString;

namespace platform {

// What tells one state of a file from another without reading it: writing
// the file in place, replacing it or setting its times changes at least one
// field. Not known (exists false) on platforms without nanosecond file times.
struct FileIdentity {
    bool exists = false;
    qint64 modifiedNs = 0; // since the epoch
    qint64 changedNs = 0;  // the inode's change time
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileIdentity &other) const;
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
};

FileIdentity fileIdentity(const QString &path);
// Both names reach one file, through links or as hard links of it.
bool isSameFile(const FileIdentity &a, const FileIdentity &b);
// Of the file as opened, whatever its name points to by now.
FileIdentity fileIdentity(const QFile &file);

} // namespace platform
