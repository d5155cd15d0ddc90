#pragma once
#include <QString>

class QFile;

namespace platform {

bool fileExists(const QString &path);
// Anything stands under the name: a file, a folder, a device or a link,
// dangling or not. What an output would replace.
bool nameTaken(const QString &path);
// A regular file, after following links: the only kind of source that is
// read, as a FIFO or a device may block or never end.
bool isRegularFile(const QString &path);
bool directoryExists(const QString &path);
bool isReadOnly(const QString &path);
// Creates the last level of path only; missing parents are not created.
bool createDirectory(const QString &path);
// The path's file name without its directory.
QString fileNameOf(const QString &path);
// Starts writing a range of an open file to disk without waiting for it, so a
// later sync has little left to do. Linux only; elsewhere it does nothing and
// succeeds.
bool startWriteback(int fd, qint64 offset, qint64 bytes);
// Writes a closed file's data to disk and waits for it, so that a rename
// over an older file never leaves a torn one after a crash.
bool syncFile(const QString &path);
// The same for a file still open.
bool syncOpenFile(QFile &file);
// Why the file operation on path that just failed did, in words a user
// follows ("the folder X does not exist", "the name is too long",
// "permission denied in X", "no space is left on the disk"): read from the
// system's error of that call, so call it before anything else.
QString lastFileError(const QString &path);

// Moves a closed file over another in one step: whatever stood at `to` (a
// file, read-only or not, or a link, which is replaced itself) is gone only
// once `from` is there.
bool replaceFile(const QString &from, const QString &to);

} // namespace platform
