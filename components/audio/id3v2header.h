#pragma once
#include <QtGlobal>

class QIODevice;

// The ID3v2 tags that may open an audio file, known by their ten-byte
// headers alone: the reader, the writer's read-back and the tag guard all
// step over them the same way.
namespace components::id3v2 {

constexpr int HeaderBytes = 10;

// The whole tag (header, body and any footer) whose header is at p; 0 when
// those bytes are no tag's header.
qint64 tagBytes(const unsigned char *p);

// Where the ID3v2 tags at the file's start end: 0 when it opens with none.
qint64 leadingTagsEnd(QIODevice &file);

} // namespace components::id3v2
