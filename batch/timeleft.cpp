/*
 * Keeps one time-left estimate for a file across its measuring pass and its conversion. Progress
 * in either phase is mapped to a fraction of the whole file, using a pass share learned from the
 * last file that had a pass. The estimate scales the elapsed time by the work left, and it is
 * capped by the last shown value counted down. startFile resets each file's state, while the share
 * carries over between files.
 */
#include "batch/timeleft.h"

#include <algorithm>
#include <cmath>

void TimeLeft::startFile()
{
    // -1 marks a file with no pass so far. analysisShare_ is kept, so the next file is weighted by
    // the last measured one.
    analysisMs_ = -1;
    shown_.reset();
    shownAtMs_ = 0;
}

void TimeLeft::analysisEnded(qint64 elapsedMs)
{
    analysisMs_ = elapsedMs;
}

double TimeLeft::fileFraction(bool analysing, int percent) const
{
    // With a share of 0.1: analysing at 50% gives 0.05, converting at 50% after a pass gives 0.1 +
    // 0.9 × 0.5 = 0.55, and converting without a pass gives 0.5.
    const double phase = std::clamp(percent, 0, 100) / 100.0;
    if (analysing)
        return analysisShare_ * phase;
    if (analysisMs_ < 0)
        return phase;
    return analysisShare_ + (1 - analysisShare_) * phase;
}

std::optional<qint64> TimeLeft::secondsLeft(bool analysing, int percent, qint64 elapsedMs)
{
    const double done = fileFraction(analysing, percent);
    // With nothing done yet, this repeats the last shown value, or none before the first one.
    if (done <= 0)
        return shown_ ? std::optional<qint64>(std::llround(*shown_)) : std::nullopt;
    // The next file's pass is weighted by what this one's cost.
    if (!analysing && percent >= 100 && analysisMs_ >= 0 && elapsedMs > 0)
        analysisShare_ = std::clamp(double(analysisMs_) / double(elapsedMs), 0.01, 0.99);
    // For example, 10 s elapsed at 0.25 done gives 10 × 0.75 / 0.25 = 30 s left.
    double left = double(elapsedMs) / 1000 * (1 - done) / done;
    if (shown_)
        left = std::min(left, std::max(0.0, *shown_ - double(elapsedMs - shownAtMs_) / 1000));
    shown_ = left;
    shownAtMs_ = elapsedMs;
    return std::llround(left);
}
