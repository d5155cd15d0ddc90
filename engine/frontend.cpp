/*
 * Implements what the window and the batch tool share around a batch. The chosen paths are tested
 * one by one with the reader and reported in the order chosen, while the returned rows come back
 * sorted by caption. Dropped paths are first narrowed to what the job's dialog filter would give.
 * The worker is built for the job's kind, and Stop updates the front end without waiting for the
 * worker.
 */
#include "engine/frontend.h"

#include "engine/jobworker.h"
#include "engine/threadmp3normalize.h"
#include "engine/threadmp3towav.h"
#include "engine/threadwavtomp3.h"
#include "platform/launch.h"
#include "settings/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace engine {

std::vector<ListRow> examineChosenFiles(components::IAudioFile &reader, const QStringList &files, JobKind kind,
                                        const ExamineReport &report)
{
    std::vector<ListRow> rows;
    for (const QString &path : files) {
        const std::optional<ListRow> row = examineFile(reader, path);
        if (row) {
            rows.push_back(*row);
            report.listed(*row);
        } else {
            report.invalid(invalidFileMessage(kind, path));
        }
    }
    // Sorting comes after every report, so the callbacks see the chosen order while the caller
    // gets the rows by caption.
    sortRows(rows);
    return rows;
}

namespace {

// The patterns of a "description|pattern|..." dialog filter.
QStringList filterPatterns(JobKind kind)
{
    // The filter alternates description and pattern. For "mp3 files(*.mp3)|*.mp3|ogg
    // files(*.ogg)|*.ogg", the parts at indices 1 and 3 give "*.mp3" and "*.ogg".
    const QStringList parts = QString::fromUtf8(jobKindInfo(kind).fileFilter).split(QLatin1Char('|'));
    QStringList patterns;
    for (qsizetype i = 1; i < parts.size(); i += 2)
        patterns << parts[i];
    return patterns;
}

} // namespace

QStringList droppedFiles(JobKind kind, const QStringList &paths, const std::function<void(const QString &)> &invalid)
{
    const QStringList patterns = filterPatterns(kind);
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir folder(path);
            // Only the folder's own files are listed, not its subfolders, sorted by name. A folder
            // with no match adds nothing and reports nothing.
            for (const QString &name : folder.entryList(patterns, QDir::Files, QDir::Name))
                files << folder.filePath(name);
        } else if (QDir::match(patterns, info.fileName())) {
            files << path;
        } else {
            invalid(invalidFileMessage(kind, path));
        }
    }
    return files;
}

std::unique_ptr<JobWorker> createWorker(JobKind kind, const JobContext &context)
{
    switch (kind) {
    case JobKind::Normalize: return std::make_unique<TThreadMP3Normalize>(context);
    case JobKind::ToWav: return std::make_unique<TThreadMp3toWav>(context);
    // ToMp3 and None both fall through to the WAV-to-MP3 worker.
    case JobKind::ToMp3:
    case JobKind::None: break;
    }
    return std::make_unique<TThreadWavtoMp3>(context);
}

void stopBatch(BatchRun &run, IStopFront &front)
{
    if (!run.running())
        return;
    const JobKind kind = run.kind();
    // The overlays switch to idle before the stop request, and the row is marked stopped right
    // after it. Later state changes from the worker cannot overwrite that mark.
    front.showOverlays(jobEndOverlays(kind));
    run.requestStop();
    front.markRowStopped(run.currentRow());
    front.setProgress(0);
    // The output folder is read from the settings file anew, not taken from the batch.
    const QString directory = settings::TIniFile().read(jobKindInfo(kind).keys->dir);
    front.launch(QStringLiteral("explorer ") + directory, platform::ShowMaximized);
}

} // namespace engine
