/*
 * Helpers for a file list. examineFile builds a row for a readable regular file, with text for its
 * size, sample rate and channels. sortRows orders rows by name, outputPath names a job's output
 * file, and summarize and summaryText count and report the row states after a batch.
 */
#include "engine/filelist.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace engine {

// As the desktop's file manager writes a size: units of 1000, one decimal,
// the unit chosen after rounding so that no "1000.0 kB" appears.
QString sizeText(qint64 bytes)
{
    // Below 1000 the exact count is shown, singular only for exactly 1.
    if (bytes < 1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char *const units[] = {"kB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    // Compares the one-decimal rounded value, so 999,960 bytes (999.96 kB, which would print as
    // 1000.0) moves on to MB and reads 1.0 MB. Past PB the loop stops and the number just grows.
    while (std::round(value * 10) >= 10000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString sampleRateText(int frequency)
{
    return QString::number(frequency) + QStringLiteral("Hz");
}

QString channelText(int channels)
{
    switch (channels) {
    case 1:
        return QStringLiteral("mono");
    case 2:
        return QStringLiteral("stereo");
    default:
        return QString::number(channels) + QStringLiteral(" channels");
    }
}

QString invalidFileMessage(JobKind kind, const QString &path)
{
    return platform::fileNameOf(path) + QString::fromUtf8(jobKindInfo(kind).invalidFileSuffix);
}

std::optional<ListRow> examineFile(components::IAudioFile &reader, const QString &path)
{
    // Opening a FIFO waits for a writer; a device or a socket is no source.
    if (!platform::isRegularFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 bytes = file.size();
    file.close();

    // A failed open still closes the reader before the file is refused, so the same reader can be
    // used for the next file.
    reader.OpenFile(path, 0, 1);
    if (reader.ErrorCode() != 0) {
        reader.CloseFile();
        return std::nullopt;
    }
    ListRow row{platform::fileNameOf(path), path, sizeText(bytes), sampleRateText(reader.Frequency()),
                channelText(reader.Channels()), StateUnconvert};
    reader.CloseFile();
    return row;
}

void sortRows(std::vector<ListRow> &rows)
{
    // Stable, so rows whose names compare equal keep their earlier order.
    std::stable_sort(rows.begin(), rows.end(), [](const ListRow &a, const ListRow &b) {
        return QString::localeAwareCompare(a.fileName, b.fileName) < 0;
    });
}

QString outputPath(JobKind kind, const QString &directory, const QString &sourcePath)
{
    QString name = platform::fileNameOf(sourcePath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the text after the last dot is dropped: a.b.wav becomes a.b, and a name without a dot
    // stays whole before the job's ending is added.
    if (dot >= 0)
        name.truncate(dot);
    return directory + platform::separator() + name + QLatin1String(jobKindInfo(kind).outputEnding);
}

BatchSummary summarize(const QStringList &states, int rowsReached, int leftOut)
{
    BatchSummary summary;
    // Rows left out before the batch count as skipped. Among the listed rows, one without a final
    // state counts as skipped when the batch reached it, and as not converted when it did not.
    summary.skipped = leftOut;
    for (int row = 0; row < states.size(); ++row) {
        const QString &state = states[row];
        if (state == StateFinish)
            ++summary.finished;
        else if (state == StateFailed)
            ++summary.failed;
        else if (state == StateStopped)
            ++summary.stopped;
        else if (row < rowsReached)
            ++summary.skipped;
        else
            ++summary.notConverted;
    }
    return summary;
}

QString summaryText(const BatchSummary &summary)
{
    QString text = QStringLiteral("%1 finished, %2 failed, %3 stopped").arg(summary.finished).arg(summary.failed).arg(summary.stopped);
    // The skipped and not-converted parts appear only when nonzero, as in "3 finished, 0 failed, 0
    // stopped, 1 skipped".
    if (summary.skipped > 0)
        text += QStringLiteral(", %1 skipped").arg(summary.skipped);
    if (summary.notConverted > 0)
        text += QStringLiteral(", %1 not converted").arg(summary.notConverted);
    return text;
}

} // namespace engine
