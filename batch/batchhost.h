#pragma once
#include "batch/batchoptions.h"
#include "engine/filelist.h"
#include "engine/ijobhost.h"
#include "batch/timeleft.h"

#include <QElapsedTimer>
#include <QMutex>
#include <atomic>
#include <cstdio>
#include <optional>
#include <vector>

// The worker's host on a terminal or in a script: row states and messages as
// lines, a progress bar on a terminal, questions answered by flag, on the
// terminal, or No.
class BatchHost : public IJobHost {
public:
    BatchHost(std::vector<engine::ListRow> rows, const BatchOptions &options);

    int rowCount() override;
    QString rowSourcePath(int row) override;
    void beginRow(int row) override;
    void setRowState(int row, const QString &state) override;
    void setRowFailed(int row, const QString &reason) override;
    void setProgress(int percent) override;
    void setAnalysisProgress(int percent) override;
    void reportLoudness(int row, const LoudnessReport &report) override;
    void resetOverlays(const QStringList &findButNames, const std::vector<OverlayCall> &calls) override;
    void showMessage(const QString &text, const QString &title) override;
    bool askYesNo(const QString &text, const QString &title) override;
    void launch(const QString &commandLine, int showCode) override;

    // A question waiting on the terminal, and every later one, is answered No
    // at once: Ctrl-C must not wait for Enter.
    void endQuestions();

    // How a row ended: its state word, the message that explains a row that
    // failed or was left as it was, and the seconds it spent converting.
    struct Outcome {
        QString source;
        QString state;
        QString reason;
        double seconds;
        std::optional<LoudnessReport> loudness; // in loudness mode, once measured
        bool reached;                           // the worker began it; else the batch ended first
    };
    std::vector<Outcome> outcomes() const;

private:
    struct RowRecord {
        QString reason;
        QElapsedTimer converting; // from "Converting" to the row's last word
        double seconds = 0;
        std::optional<LoudnessReport> loudness;
    };

    void printLine(std::FILE *stream, const QString &line);
    void showProgress(int percent, const QString &label);
    // Caller holds lock_. Keeps a message as the reason of the row begun last.
    void keepAsReason(const QString &message);
    void drawBar(int percent, const QString &label);
    bool readAnswer();

    mutable QMutex lock_;
    std::vector<engine::ListRow> rows_;
    std::vector<RowRecord> records_;
    const BatchOptions &options_;
    const bool terminal_;
    bool barShown_ = false;
    int lastTenth_ = -1;
    bool analysing_ = false;
    int row_ = 0; // the worker's, from beginRow
    int rowsReached_ = 0;
    QElapsedTimer fileTimer_; // from the file's first progress, through both passes
    TimeLeft timeLeft_;
    std::atomic<bool> questionsEnded_{false};
};
