#include "engine/frontend.h"

#include "engine/globals.h"
#include "engine/jobworker.h"
#include "engine/threadmp3normalize.h"
#include "engine/threadmp3towav.h"
#include "engine/threadwavtomp3.h"
#include "platform/launch.h"
#include "settings/inifile.h"

#include <optional>

namespace engine {

std::vector<ListRow> examineChosenFiles(components::IAudioFile &reader, const QStringList &files, JobKind kind,
                                        const ExamineReport &report)
{
    std::vector<ListRow> rows;
    for (const QString &path : files) {
        std::optional<ListRow> row;
        try {
            row = examineFile(reader, path);
        } catch (const FileSizeError &) {
        }
        if (row) {
            rows.push_back(*row);
            report.listed(*row);
        } else {
            report.invalid(invalidFileMessage(kind, path));
        }
    }
    sortRows(rows);
    return rows;
}

void markJobStarted(JobKind kind)
{
    jobKindInfo(kind).running->store(true);
    ::JobKind = kind;
}

std::unique_ptr<JobWorker> createWorker(JobKind kind, const JobContext &context)
{
    switch (kind) {
    case JobKind::Normalize: return std::make_unique<TThreadMP3Normalize>(context);
    case JobKind::ToWav: return std::make_unique<TThreadMp3toWav>(context);
    case JobKind::ToMp3:
    case JobKind::None: break;
    }
    return std::make_unique<TThreadWavtoMp3>(context);
}

void stopBatch(JobKind kind, IStopFront &front, const JobContext &context,
               const std::function<void()> &requestWorkerStop)
{
    front.showOverlays(jobEndOverlays(kind));
    requestWorkerStop();
    IsConverting = false;
    front.markRowStopped(CurrentIndex);
    context.reader->CloseFile();
    context.writer->CloseFile();
    front.setProgress(0);
    const QString directory = settings::TIniFile().read(jobKindInfo(kind).keys->dir);
    front.launch(QStringLiteral("explorer ") + directory, platform::ShowMaximized);
}

} // namespace engine
