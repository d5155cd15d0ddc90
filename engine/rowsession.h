#pragma once
#include "components/audio/iaudiofile.h"

#include <QString>

// One row's files, from the source's opening to the row's end. Every way out
// of a row ends them by commit(), abandon() or endFailed(), and whatever is
// still open when the session goes out of scope ends as a failed output, so
// no early return (nor an exception) leaves a file open or lets an
// unfinished output replace an earlier file.
class RowSession {
public:
    RowSession(components::IAudioFile &reader, components::IAudioFile &writer);
    ~RowSession();
    RowSession(const RowSession &) = delete;
    RowSession &operator=(const RowSession &) = delete;

    // OpenFile and ConfigureReader; false, the reader closed, when it reports an error.
    bool openSource(const QString &source);
    // The measuring pass read the source to its end: from its start again. A
    // source that fails now shows it at its first block, like any read error.
    void reopenSource();
    // CreateFile on the writer; false, and no output, when it failed.
    bool createOutput(const QString &outputPath);
    // The output's name holds an earlier file.
    void replacesFile() { replacesFile_ = true; }
    bool replacesEarlierFile() const { return replacesFile_; }

    // Closes both; the output is stored as far as it got. True when the writer
    // stored it; a second call gives the first one's answer.
    bool commit();
    // Closes both; the output is dropped unstored, so that whatever stood
    // under its name stays as it was.
    void abandon();
    // A failed output: over an earlier file it is dropped, else it stays,
    // showing how far it got.
    void endFailed();

private:
    components::IAudioFile &reader_;
    components::IAudioFile &writer_;
    QString source_;
    bool sourceOpen_ = false;
    bool outputOpen_ = false;
    bool replacesFile_ = false;
    bool stored_ = false;
};
