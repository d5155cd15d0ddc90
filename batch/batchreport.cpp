/*
 * Builds the --report JSON and stores it. reportJson writes one object per file in the order
 * given, with a count under each state word, the job's button name and the file list at the top
 * level. writeReport passes the bytes to OutputFile, which is opened, appended to and committed in
 * that order.
 */
#include "batch/batchreport.h"

#include "components/audio/writer/outputfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// The state words of the document, which are also its counts' names.
const char *stateWord(ReportFile::State state)
{
    switch (state) {
    case ReportFile::State::Finished: return "finished";
    case ReportFile::State::Failed: return "failed";
    case ReportFile::State::Stopped: return "stopped";
    case ReportFile::State::NotConverted: return "not converted";
    // Skipped falls through to the shared return, so a value outside the enum also ends as
    // "skipped".
    case ReportFile::State::Skipped: break;
    }
    return "skipped";
}

QJsonValue textOrNull(const QString &text)
{
    // An empty string here means there is none, for example no output for a file never listed, so
    // it becomes JSON null rather than "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

double hundredths(double value)
{
    // For example, -14.237 becomes -14.24 and 3.005 becomes about 3.01.
    return std::round(value * 100) / 100;
}

// Numbers for scripts: null loudness for a silent source, null for a file
// not measured.
QJsonValue loudnessOrNull(const std::optional<IJobHost::LoudnessReport> &report)
{
    if (!report)
        return QJsonValue::Null;
    // JSON cannot hold an infinite or NaN loudness, so a non-finite one becomes null, while gain
    // and peakLimited are still written.
    return QJsonObject{{QStringLiteral("lufs"), std::isfinite(report->loudness) ? QJsonValue(hundredths(report->loudness))
                                                                                 : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("gain"), hundredths(report->gain)},
                       {QStringLiteral("peakLimited"), report->peakLimited}};
}

} // namespace

QByteArray reportJson(engine::JobKind kind, const std::vector<ReportFile> &files)
{
    QJsonArray list;
    // All five counts start at zero, so each key appears even when no file ended in that state.
    QJsonObject counts{{QStringLiteral("finished"), 0}, {QStringLiteral("failed"), 0},
                       {QStringLiteral("stopped"), 0}, {QStringLiteral("skipped"), 0},
                       {QStringLiteral("not converted"), 0}};
    for (const ReportFile &file : files) {
        const QString state = QString::fromLatin1(stateWord(file.state));
        // state is always one of the five names above, so this only ever increments an existing
        // key.
        counts[state] = counts[state].toInt() + 1;
        // The seconds are rounded to milliseconds, so 3.14159 becomes 3.142.
        list.append(QJsonObject{{QStringLiteral("source"), file.source},
                                {QStringLiteral("output"), textOrNull(file.output)},
                                {QStringLiteral("state"), state},
                                {QStringLiteral("reason"), textOrNull(file.reason)},
                                {QStringLiteral("seconds"), std::round(file.seconds * 1000) / 1000},
                                {QStringLiteral("loudness"), loudnessOrNull(file.loudness)}});
    }
    // The counts become the document's top-level keys, next to "job" and "files".
    QJsonObject document = counts;
    document[QStringLiteral("job")] = QString::fromLatin1(engine::jobKindInfo(kind).button);
    document[QStringLiteral("files")] = list;
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// As an output is stored: whole or not at all, a link at the name replaced
// itself rather than written through.
QString writeReport(const QString &path, const QByteArray &document)
{
    components::OutputFile file(path);
    // Short-circuiting means a failed open skips the append and commit, and a failed append skips
    // the commit. Nothing is committed unless every step succeeded.
    if (!file.open() || !file.append(document.constData(), std::size_t(document.size())) || !file.commit())
        return file.errorText();
    return QString();
}
