#include "engine/rowsession.h"

#include <QtGlobal>

RowSession::RowSession(components::IAudioFile &reader, components::IAudioFile &writer,
                       components::IAudioInformation &information)
    : reader_(reader), writer_(writer), information_(information)
{
}

// Only an exception leaves files open this far: they end as a failed
// output's, and a component that throws again must not end the program.
RowSession::~RowSession()
{
    try {
        endFailed();
    } catch (...) {
    }
}

bool RowSession::openSource(const QString &source)
{
    source_ = source;
    openReader();
    sourceOpen_ = reader_.ErrorCode() == 0;
    if (!sourceOpen_)
        reader_.CloseFile();
    return sourceOpen_;
}

void RowSession::reopenSource()
{
    reader_.CloseFile();
    openReader();
}

void RowSession::openReader()
{
    reader_.OpenFile(source_, 0, 1);
    reader_.ConfigureReader(0, 3);
}

bool RowSession::createOutput(const QString &outputPath, QString *whyNot)
{
    // The writer takes its input format from the open source.
    Q_ASSERT_X(sourceOpen_ && !outputOpen_, "RowSession::createOutput", "no open source, or an output already");
    outputPath_ = outputPath;
    writer_.CreateFile(outputPath, 0);
    outputOpen_ = writer_.ErrorCode() == 0;
    if (!outputOpen_) {
        // Taken before the close, which succeeds and clears it.
        *whyNot = writer_.ErrorText();
        writer_.CloseFile();
    }
    return outputOpen_;
}

bool RowSession::store()
{
    return closeBoth(true);
}

bool RowSession::keepPartial()
{
    // A stopped output never costs the user a complete earlier file.
    if (replacesFile_) {
        abandon();
        return false;
    }
    return closeBoth(false);
}

bool RowSession::closeBoth(bool tagged)
{
    if (sourceOpen_)
        reader_.CloseFile();
    sourceOpen_ = false;
    if (outputOpen_) {
        if (tagged)
            information_.TagOnStore(outputPath_);
        writer_.CloseFile();
        stored_ = writer_.ErrorCode() == 0;
    }
    outputOpen_ = false;
    return stored_;
}

void RowSession::abandon()
{
    if (sourceOpen_)
        reader_.CloseFile();
    sourceOpen_ = false;
    if (outputOpen_)
        writer_.AbandonFile();
    outputOpen_ = false;
}

void RowSession::endFailed()
{
    if (replacesFile_)
        abandon();
    else
        keepPartial();
}
