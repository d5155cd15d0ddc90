#pragma once
#include "engine/jobcontext.h"
#include "engine/jobkind.h"
#include "engine/jobsettings.h"

#include <QString>
#include <QThread>
#include <atomic>

namespace settings {
class TIniFile;
}
class RowSession;

// A job's worker: the row loop and the block pipeline shared by the three jobs.
// What differs by kind is in the job-kind table; each job (the TThread* classes)
// adds its format and output steps and its "normalise this block?" decision.
//
// A worker never deletes itself. Its owner keeps it in a QPointer and deletes it
// through finished -> deleteLater; the batch tool waits for it and lets it go
// out of scope.
class JobWorker : public QThread {
    Q_OBJECT
public:
    // Any thread. The worker sees it at the top of each row and block and asks
    // nothing more, writes no further row state and no progress; it closes the
    // row's files itself: an output that would replace an earlier file is
    // dropped, any other is left the valid, shorter file it is.
    void requestStop() { stop_.store(true); }
    bool stopRequested() const { return stop_.load(); }

    // Any thread: the row being worked on; 0 before the first, the row count after the last.
    int currentRow() const { return row_.load(); }

    engine::JobKind kind() const { return info_.kind; }

protected:
    // How a job's output step ended; a failure carries the message it showed.
    struct OutputStep {
        enum Result { Created, Failed, EndBatch } result;
        QString reason;
    };

    JobWorker(const JobContext &context, engine::JobKind kind, QObject *parent);

    // Before the output path is tested; the reader is open without error.
    virtual void formatStep(settings::TIniFile &ini);
    // Creates the output (the row reads "Converting").
    virtual OutputStep outputStep(settings::TIniFile &ini, RowSession &files, const QString &outputPath) = 0;
    // Asked anew for every block.
    virtual bool normalizeThisBlock(settings::TIniFile &ini) = 0;
    // Job-start settings beyond the shared four (the encode job's switch).
    virtual void loadJobSettings(settings::TIniFile &ini);

    const JobContext &context() const { return context_; }
    // CreateFile on the writer; on failure the job's message.
    OutputStep createOutput(RowSession &files, const QString &outputPath);
    // Shows a row's message box and gives its text, the row's reason.
    QString showFailure(const QString &text, const QString &title);

    void run() override;

private:
    class Batch;
    // The create-failure message of this job, shown with the output path
    // and, when one is known, the reason.
    QString reportCreateFailure(const QString &outputPath, const QString &reason);

    JobContext context_;
    const engine::JobKindInfo &info_;
    std::atomic<bool> stop_{false};
    std::atomic<int> row_{0};
};
