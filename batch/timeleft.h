#pragma once
#include <QtGlobal>
#include <optional>

// The time left for the file under way: in loudness mode its measuring pass
// and its conversion as one piece of work, the pass weighted by the share of
// the time it took of the last file that had one. The estimate is the time
// so far scaled by the work still to do; shown in seconds it never rises: an
// estimate above the last one shown gives way to that one, counted down.
class TimeLeft {
public:
    // A new file begins; elapsed times count from here.
    void startFile();
    // The measuring pass is done at elapsedMs; the conversion follows.
    void analysisEnded(qint64 elapsedMs);
    // The file had a measuring pass, which has ended.
    bool pastAnalysis() const { return analysisMs_ >= 0; }
    // Seconds left at elapsedMs, after percent of the current phase; none
    // before any work is done.
    std::optional<qint64> secondsLeft(bool analysing, int percent, qint64 elapsedMs);

    // What the pass is taken to cost of a file before one has been measured:
    // low, so that the first estimate errs long and then falls.
    static constexpr double FirstAnalysisShare = 0.1;

private:
    double fileFraction(bool analysing, int percent) const;

    double analysisShare_ = FirstAnalysisShare;
    qint64 analysisMs_ = -1; // the file's pass ended then; -1 while it had none
    std::optional<double> shown_; // seconds
    qint64 shownAtMs_ = 0;
};
