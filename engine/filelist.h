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
    QString sizeText;       // "3.34MB"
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

// Size in MB with two decimals and at most five significant digits, then "MB".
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

// What a batch came to, counted from its rows' state words.
struct BatchSummary {
    int finished = 0;
    int failed = 0;
    int stopped = 0;
};
BatchSummary summarize(const QStringList &states);
// "2 finished, 1 failed, 0 stopped"
QString summaryText(const BatchSummary &summary);

} // namespace engine
