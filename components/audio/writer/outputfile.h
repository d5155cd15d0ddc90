#pragma once
#include <QFile>
#include <QString>

#include <cstddef>
#include <vector>

namespace components {

// An output written to a temporary file beside its final path and moved over
// it only by commit(), so an existing file is never half overwritten and a
// crash leaves no torn file; a link standing at the final path is replaced
// itself, never written through. Writes are buffered; any failure sticks.
// Dropped uncommitted, the temporary file is removed.
class OutputFile {
public:
    explicit OutputFile(const QString &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False when the folder is missing, not writable, or the path is a folder.
    bool open();
    bool append(const void *data, std::size_t bytes);
    // Replaces bytes already written (a header finished at the end).
    bool overwrite(qint64 offset, const void *data, std::size_t bytes);
    qint64 size() const { return size_; }
    const QString &path() const { return path_; }
    // Everything written so far, in the temporary file, open for reading and
    // writing (the tags go in there); null after a failure.
    QFile *written();
    // Syncs the file and stores it under its final path; false (and nothing
    // replaced) when any write, the sync or the rename failed.
    bool commit();
    // Why the first failure happened, in the system's words where it gave any.
    const QString &errorText() const { return error_; }

private:
    bool flush();
    bool writeOut(const char *data, std::size_t bytes);
    void drop();
    bool fail(const QString &reason);

    QString path_;
    QFile file_;
    std::vector<char> buffer_;
    qint64 size_ = 0;
    bool failed_ = false;
    QString error_;
};

} // namespace components
