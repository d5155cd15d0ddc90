#pragma once
#include "components/audio/iaudiofile.h"
#include "engine/jobkind.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The batch list as the launch commands make it, shared by the window and the
// batch tool so that both list exactly the same files with the same texts.
namespace engine {

// One row: the caption and the five sub-items.
struct ListRow {
    QString fileName;       // caption: the name without directory
    QString fullPath;       // as chosen
    QString sizeText;       // "3.5 MB"
    QString sampleRateText; // "44100Hz"
    QString channelText;    // "mono", "stereo"
    QString state;          // "unconvert" when listed
};

// The state words of the State column.
inline const QString StateUnconvert = QStringLiteral("unconvert");
inline const QString StateConverting = QStringLiteral("Converting");
inline const QString StateFinish = QStringLiteral("finish");
inline const QString StateFailed = QStringLiteral("failed");
inline const QString StateStopped = QStringLiteral("stopped");

// The size as a file manager writes it: "13.7 MB", "999 bytes".
QString sizeText(qint64 bytes);
QString sampleRateText(int frequency);
QString channelText(int channels);

// The message for a file the reader refuses: "song.wav is not a valid WAV file!".
QString invalidFileMessage(JobKind kind, const QString &path);

// Tests one chosen file with the reader (OpenFile, ErrorCode, Frequency,
// Channels, CloseFile). Empty when the reader refuses it, or when the file
// cannot even be opened to take its size; the caller shows invalidFileMessage().
std::optional<ListRow> examineFile(components::IAudioFile &reader, const QString &path);

// By caption, locale-aware, ascending; equal captions keep their order.
void sortRows(std::vector<ListRow> &rows);

// The output of a source in a directory: the source's name without its last
// extension, then the job's ending.
QString outputPath(JobKind kind, const QString &directory, const QString &sourcePath);

// What a batch came to. Every file chosen counts once: a row by its state
// word, a file left out of the list as skipped.
struct BatchSummary {
    int finished = 0;
    int failed = 0;
    int stopped = 0;
    int skipped = 0;      // left out of the list, or reached and left as it was (output kept, source moved)
    int notConverted = 0; // never reached: the batch ended before it
};
// states: the rows' words in order; the worker reached the first rowsReached
// of them; leftOut files never became rows.
BatchSummary summarize(const QStringList &states, int rowsReached, int leftOut);
// "2 finished, 1 failed, 0 stopped", then ", 3 skipped" and ", 1 not converted" when not 0
QString summaryText(const BatchSummary &summary);

} // namespace engine
