#pragma once
#include <QByteArray>
#include <QFile>

#include <taglib/tiostream.h>

namespace components {

// TagLib's read-only view of a file from an offset on, as if the bytes
// before it were not there.
class TailStream : public TagLib::IOStream {
public:
    TailStream(const QString &fileName, qint64 start);

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long = 0, unsigned long = 0) override {}
    void removeBlock(unsigned long = 0, unsigned long = 0) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override;
    void seek(long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate(long) override {}

private:
    QFile file_;
    QByteArray name_;
    qint64 start_;
};

} // namespace components
