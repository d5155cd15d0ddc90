#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// Everything a conversion worker reaches outside itself. Called on the worker's
// thread; the window's implementation hands each change to the window thread in
// order, and the batch tool prints it.
class IJobHost {
public:
    struct OverlayCall {
        QString name; // one of the four names given to findBut
        bool visible;
    };

    virtual ~IJobHost() = default;

    // The batch list: rows taken at launch, their source paths and state words.
    virtual int rowCount() = 0;
    virtual QString rowSourcePath(int row) = 0;
    // The worker starts on this row: the messages and questions that follow,
    // up to the next beginRow, concern it.
    virtual void beginRow(int row) = 0;
    virtual void setRowState(int row, const QString &state) = 0;
    // The row reads "failed"; the reason is the message that explained it.
    virtual void setRowFailed(int row, const QString &reason) = 0;
    // Progress of the current file, 0 to 100.
    virtual void setProgress(int percent) = 0;
    // Progress of the measuring pass that comes before a file is converted in
    // loudness mode, 0 to 100, shown as "Analysing 40%"; the next setProgress
    // shows plain progress again.
    virtual void setAnalysisProgress(int percent) = 0;
    // What loudness mode measured in a row's source and the gain it chose.
    struct LoudnessReport {
        double loudness;  // LUFS; -inf for a silent source
        double gain;      // dB
        bool peakLimited; // the ceiling held the gain below target - loudness
        QString summary;  // "-23.4 LUFS, gain +5.4 dB (peak-limited to -1.0 dBTP)"
    };
    virtual void reportLoudness(int row, const LoudnessReport &report) = 0;
    // findBut with the four names (normalize, to-WAV, to-MP3, stop), then the
    // visibility calls in their order.
    virtual void resetOverlays(const QStringList &findButNames, const std::vector<OverlayCall> &calls) = 0;
    // A message box with an OK button; returns once it is dismissed.
    virtual void showMessage(const QString &text, const QString &title) = 0;
    // A Yes/No question; blocks the worker until answered. True for Yes.
    virtual bool askYesNo(const QString &text, const QString &title) = 0;
    // Starts a command line (the output folder at the end of a batch).
    virtual void launch(const QString &commandLine, int showCode) = 0;
};
