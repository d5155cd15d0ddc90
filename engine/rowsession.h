#pragma once
#include "components/audio/iaudiofile.h"
#include "components/audio/iaudioinformation.h"

#include <QString>

// One row's files, from the source's opening to the row's end. Every way out
// of a row ends them by store(), keepPartial(), abandon() or endFailed(), and whatever is
// still open when the session goes out of scope ends as a failed output, so
// no early return (nor an exception) leaves a file open or lets an
// unfinished output replace an earlier file.
class RowSession {
public:
    RowSession(components::IAudioFile &reader, components::IAudioFile &writer,
               components::IAudioInformation &information);
    ~RowSession();
    RowSession(const RowSession &) = delete;
    RowSession &operator=(const RowSession &) = delete;

    // OpenFile and ConfigureReader; false, the reader closed, when it reports an error.
    bool openSource(const QString &source);
    // The measuring pass read the source to its end: from its start again. A
    // source that fails now shows it at its first block, like any read error.
    void reopenSource();
    // CreateFile on the writer; false, and no output, when it failed, with
    // the writer's reason in *whyNot.
    bool createOutput(const QString &outputPath, QString *whyNot);
    // The output's name holds an earlier file.
    void replacesFile() { replacesFile_ = true; }

    // The output is complete: closes both, and the writer stores it with the
    // source's tags in it. True when it was stored; later calls, this one's
    // or keepPartial()'s, give the first one's answer.
    bool store();
    // Closes both; the output is stored as far as it got, without tags,
    // unless it would replace an earlier file: then it is dropped (false).
    bool keepPartial();
    // Closes both; the output is dropped unstored, so that whatever stood
    // under its name stays as it was.
    void abandon();
    // A failed output: over an earlier file it is dropped, else it stays,
    // showing how far it got.
    void endFailed();

private:
    void openReader();
    bool closeBoth(bool tagged);

    components::IAudioFile &reader_;
    components::IAudioFile &writer_;
    components::IAudioInformation &information_;
    QString source_;
    QString outputPath_;
    bool sourceOpen_ = false;
    bool outputOpen_ = false;
    bool replacesFile_ = false;
    bool stored_ = false;
};
