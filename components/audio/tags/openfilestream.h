#pragma once
#include <QByteArray>

#include <taglib/tiostream.h>

class QFile;

namespace components {

// TagLib's view of a file that is already open for reading and writing (a
// writer's temporary output), so that tags go into it without a second
// handle or a copy. A failed read, write or seek sticks: failed() tells.
class OpenFileStream : public TagLib::IOStream {
public:
    explicit OpenFileStream(QFile &file);

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return false; }
    bool isOpen() const override;
    void seek(long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

    bool failed() const { return failed_; }

private:
    // Moves the bytes from `from` to the end so that they start at `to`.
    void shiftTail(qint64 from, qint64 to);
    void writeAt(qint64 offset, const char *data, qint64 bytes);

    QFile &file_;
    QByteArray name_;
    bool failed_ = false;
};

} // namespace components
