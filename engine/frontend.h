#pragma once
// What the window and the batch tool do alike around a batch: list the chosen
// files, start the worker and stop it.
#include "components/audio/iaudiofile.h"
#include "engine/batchrun.h"
#include "engine/filelist.h"
#include "engine/jobcontext.h"
#include "engine/jobkind.h"
#include "engine/overlays.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class JobWorker;

namespace engine {

// Where the examined files go, in the order chosen, as soon as each is tested.
struct ExamineReport {
    std::function<void(const ListRow &row)> listed;
    // A file the reader refuses; one that cannot even be read for its size too.
    std::function<void(const QString &message)> invalid;
};

// The rows of the chosen files the reader accepts, sorted by file name.
std::vector<ListRow> examineChosenFiles(components::IAudioFile &reader, const QStringList &files, JobKind kind,
                                        const ExamineReport &report);

// The files dropped on the window for a job, as its file dialog would give
// them: a folder gives its own files that match the job's filter, in name
// order; a file that does not match is left out with the job's invalid-file
// message. The result then goes through examineChosenFiles like a choice.
QStringList droppedFiles(JobKind kind, const QStringList &paths, const std::function<void(const QString &)> &invalid);

// The worker of a job, not yet started.
std::unique_ptr<JobWorker> createWorker(JobKind kind, const JobContext &context);

// What Stop changes in a front end, called on that front end's thread.
class IStopFront {
public:
    virtual ~IStopFront() = default;
    virtual void showOverlays(const OverlayState &state) = 0;
    // The row reads "stopped", and the worker's changes still on their way
    // must not overwrite it. Past the last row it does nothing.
    virtual void markRowStopped(int row) = 0;
    virtual void setProgress(int percent) = 0;
    virtual void launch(const QString &commandLine, int showCode) = 0;
};

// The Stop command: the idle overlays, the worker's stop request, the current
// row "stopped", the bar emptied and the job's output folder opened. The
// worker closes the row's files itself at its next block (the output stays a
// valid, shorter file), so Stop never waits for a block call, an encoder or
// a disk. Does nothing when no batch runs or Stop was asked before.
void stopBatch(BatchRun &run, IStopFront &front);

} // namespace engine
