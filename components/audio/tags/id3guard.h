#pragma once
#include <QtGlobal>

class QIODevice;

namespace components {

// The bytes of the ID3v2 tags at a file's start when reading them would cost
// what no tag is worth: a text frame over a mebibyte, a picture over 16 MiB,
// or a compressed frame that inflates past those (a few kilobytes can hold
// gigabytes). 0 when the tags are safe to read. Such tags are left unread,
// and the file's other tags are read without them.
qint64 unsafeLeadingId3v2Bytes(QIODevice &file);

} // namespace components
