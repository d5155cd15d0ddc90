#pragma once
#include <QString>

class QFile;

namespace components {

// Carries the tags of one file to another. ReadTags keeps a file's tags until
// the next ReadTags. A complete output takes them as its writer stores it, so
// that it is written, synced and renamed into place once: TagOnStore names the
// output, and the writer made with this component (createAudioFile) calls
// tagBeforeStore while the output is still its temporary file. WriteTags puts
// them into a closed file, and has nothing left to do for an output stored
// tagged. All return normally for files without tags and for files that are no audio.
class IAudioInformation {
public:
    virtual ~IAudioInformation() = default;
    virtual void ReadTags(const QString &fileName) = 0;
    virtual void WriteTags(const QString &fileName) = 0;
    // The next store of the output of that name takes the tags.
    virtual void TagOnStore(const QString &fileName) = 0;
    // The writer's side, on its thread, just before it stores an output under
    // fileName; temporary is open for reading and writing. Writes the tags
    // when TagOnStore named this output. False when they were due and could
    // not be written, in which case the output must not be stored.
    virtual bool tagBeforeStore(const QString &fileName, QFile &temporary) = 0;
};

} // namespace components
