/*
 * Hosts a job run from the command line. Under lock_ it keeps each row and its record (time spent
 * converting, failure reason, loudness), because the worker calls it from its own thread. It
 * prints every state change, and shows progress as a redrawn bar with the time left on a terminal,
 * or as one line per tenth otherwise. Questions are answered from the options or read from
 * standard input. printLine clears any bar before writing, and outcomes() sums up each row once
 * the run is over.
 */
#include "batch/batchhost.h"

#include "platform/console.h"
#include "platform/launch.h"

#include <QTextStream>
#include <algorithm>
#include <string>

namespace {

// For example, 50 % fills 15 of the 30 places with '#' and 15 with '-'.
constexpr int BarWidth = 30;

QString clockText(qint64 seconds)
{
    // Minutes are not capped: 125 seconds reads "2:05" and 3700 reads "61:40".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

BatchHost::BatchHost(std::vector<engine::ListRow> rows, const BatchOptions &options)
    : rows_(std::move(rows)), records_(rows_.size()), options_(options), terminal_(platform::stdoutIsTerminal())
{
}

int BatchHost::rowCount()
{
    QMutexLocker guard(&lock_);
    return int(rows_.size());
}

QString BatchHost::rowSourcePath(int row)
{
    QMutexLocker guard(&lock_);
    // at() throws for a row outside the list.
    return rows_.at(size_t(row)).fullPath;
}

void BatchHost::beginRow(int row)
{
    QMutexLocker guard(&lock_);
    // row_ names the file for progress lines and kept reasons. rowsReached_ never drops, so
    // beginRow(4) after beginRow(0) gives 5.
    row_ = row;
    rowsReached_ = std::max(rowsReached_, row + 1);
}

void BatchHost::setRowState(int row, const QString &state)
{
    QMutexLocker guard(&lock_);
    engine::ListRow &r = rows_.at(size_t(row));
    RowRecord &record = records_.at(size_t(row));
    r.state = state;
    // The timer starts at Converting, and any later state stores the seconds since then, for
    // example 2500 ms as 2.5. A state with no Converting before it leaves seconds as they were.
    if (state == engine::StateConverting)
        record.converting.start();
    else if (record.converting.isValid())
        record.seconds = double(record.converting.elapsed()) / 1000;
    printLine(stdout, r.fileName + QStringLiteral(": ") + state);
}

void BatchHost::setRowFailed(int row, const QString &reason)
{
    {
        QMutexLocker guard(&lock_);
        records_.at(size_t(row)).reason = reason;
    }
    setRowState(row, engine::StateFailed);
}

void BatchHost::setProgress(int percent)
{
    QMutexLocker guard(&lock_);
    if (analysing_) {
        // The conversion's own bar starts afresh after the measuring pass;
        // the time left goes on for the whole file.
        analysing_ = false;
        lastTenth_ = -1;
        timeLeft_.analysisEnded(fileTimer_.elapsed());
    }
    // An empty label marks conversion progress.
    showProgress(percent, QString());
}

void BatchHost::setAnalysisProgress(int percent)
{
    QMutexLocker guard(&lock_);
    if (!analysing_) {
        analysing_ = true;
        // Entering the measuring pass restarts the per-tenth lines.
        lastTenth_ = -1;
    }
    showProgress(percent, QStringLiteral("Analysing "));
}

void BatchHost::reportLoudness(int row, const LoudnessReport &report)
{
    QMutexLocker guard(&lock_);
    records_.at(size_t(row)).loudness = report;
    printLine(stdout, rows_.at(size_t(row)).fileName + QStringLiteral(": ") + report.summary);
}

// Caller holds lock_.
void BatchHost::showProgress(int percent, const QString &label)
{
    // A file starts at 0 (its measuring pass, or its conversion without one).
    if (!fileTimer_.isValid() || (percent == 0 && (analysing_ || !timeLeft_.pastAnalysis()))) {
        fileTimer_.start();
        timeLeft_.startFile();
    }
    if (terminal_) {
        // 0 comes between files and at the end: no bar until a block is done.
        if (percent > 0)
            drawBar(percent, label);
        return;
    }
    // In a script, a line per tenth is enough.
    const int tenth = percent / 10;
    // A 0 sets the last tenth to 0, so 0 itself never prints. For example, from -1 the values 3,
    // 8, 13 and 17 print 3 and 13.
    if (percent == 0)
        lastTenth_ = 0;
    if (tenth == lastTenth_)
        return;
    lastTenth_ = tenth;
    // Reads like "a.wav: Analysing 40%", or "a.wav: 40%" during conversion.
    printLine(stdout, QStringLiteral("%1: %2%3%").arg(rows_.at(size_t(row_)).fileName, label).arg(percent));
}

void BatchHost::resetOverlays(const QStringList &, const std::vector<OverlayCall> &)
{
    // No buttons to cover.
}

void BatchHost::showMessage(const QString &text, const QString &title)
{
    QMutexLocker guard(&lock_);
    // The message becomes the current row's reason, so outcomes() can report it.
    keepAsReason(text);
    printLine(stderr, title + QStringLiteral(": ") + text);
}

void BatchHost::keepAsReason(const QString &message)
{
    // Only a row_ below the record count gets the reason.
    if (row_ < int(records_.size()))
        records_[size_t(row_)].reason = message;
}

bool BatchHost::askYesNo(const QString &text, const QString &title)
{
    QMutexLocker guard(&lock_);
    // Only a No leaves a row as it was; a Yes is overwritten by the row's end.
    keepAsReason(text + QStringLiteral(" No"));
    const QString question = title + QStringLiteral(": ") + text;
    switch (options_.answer) {
    case BatchOptions::Answer::Yes:
        printLine(stderr, question + QStringLiteral(" yes"));
        return true;
    case BatchOptions::Answer::No:
        printLine(stderr, question + QStringLiteral(" no"));
        return false;
    case BatchOptions::Answer::Ask:
        break;
    }
    // Under Ask, a standard input that is not a terminal answers No without waiting.
    if (!platform::stdinIsTerminal()) {
        printLine(stderr, question + QStringLiteral(" no (no terminal to ask)"));
        return false;
    }
    printLine(stderr, question + QStringLiteral(" [y/N]"));
    guard.unlock(); // a Ctrl-C meanwhile must reach the rows
    return readAnswer();
}

bool BatchHost::readAnswer()
{
    const std::optional<std::string> answer = platform::readLineUnless(questionsEnded_);
    // When no line is returned, the answer is No.
    if (!answer)
        return false;
    const QString word = QString::fromStdString(*answer).trimmed().toLower();
    // Only "y" or "yes", in any case and with spaces trimmed, counts as Yes, so an empty line
    // gives the default No.
    return word == QLatin1String("y") || word == QLatin1String("yes");
}

void BatchHost::endQuestions()
{
    questionsEnded_ = true;
}

void BatchHost::launch(const QString &commandLine, int showCode)
{
    // Nothing is launched unless openFolder is set, and the lock is taken only to print a failure.
    if (options_.openFolder && !platform::launch(commandLine, showCode)) {
        QMutexLocker guard(&lock_);
        printLine(stderr, platform::launchFailureMessage(commandLine));
    }
}

std::vector<BatchHost::Outcome> BatchHost::outcomes() const
{
    QMutexLocker guard(&lock_);
    std::vector<Outcome> out;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const RowRecord &record = records_[i];
        const QString &state = rows_[i].state;
        QString reason = record.reason;
        // Finished and stopped rows carry no reason and failed rows keep theirs. Other rows keep
        // any reason they have, such as a No answer, or else say the batch ended first.
        if (state == engine::StateFinish || state == engine::StateStopped)
            reason.clear();
        else if (state != engine::StateFailed && reason.isEmpty())
            reason = QStringLiteral("the batch ended before this file");
        // The last field tells whether the worker ever reached the row.
        out.push_back({rows_[i].fullPath, state, reason, record.seconds, record.loudness, int(i) < rowsReached_});
    }
    return out;
}

// Caller holds lock_. A line first takes the place of the bar.
void BatchHost::printLine(std::FILE *stream, const QString &line)
{
    // The bar lives on stdout, so it is erased with a carriage return and clear-line even before a
    // line goes to stderr; otherwise the line would join it.
    if (barShown_) {
        std::fputs("\r\033[K", stdout);
        std::fflush(stdout);
        barShown_ = false;
    }
    std::fputs((platform::printable(line) + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Caller holds lock_.
void BatchHost::drawBar(int percent, const QString &label)
{
    const int filled = percent * BarWidth / 100;
    const std::optional<qint64> seconds = timeLeft_.secondsLeft(analysing_, percent, fileTimer_.elapsed());
    // When timeLeft_ gives no estimate, the time shows as "--:--".
    const QString left = seconds ? clockText(*seconds) : QStringLiteral("--:--");
    // Starting with a carriage return and clear-line redraws the same line. At 40 % while
    // measuring, it reads "a.wav [############------------------] Analysing  40% 1:05 left", with
    // the percent padded to three places.
    const QString bar = QStringLiteral("\r\033[K%1 [%2%3] %4%5% %6 left")
                            .arg(rows_.empty() ? QString() : platform::printable(rows_.at(size_t(row_)).fileName),
                                 QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char('-')), label)
                            .arg(percent, 3)
                            .arg(left);
    std::fputs(bar.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    // Marks the bar as shown so the next printLine erases it first.
    barShown_ = true;
}
