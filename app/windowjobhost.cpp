/*
 * Carries a running job's calls from the worker thread to the main window. Display updates are
 * queued onto the host's own thread in the order the worker made them, and questions block the
 * worker through a blocking queued call until they are answered. The row list is the copy handed
 * over at construction, so it is read without crossing threads. After markStopped, late updates
 * for that row and all progress are dropped; after detach, nothing reaches the window and
 * questions return No.
 */
#include "app/windowjobhost.h"

#include "app/mainform.h"
#include "app/messageboxes.h"

#include <QThread>

WindowJobHost::WindowJobHost(Tfm_main &window, QStringList sourcePaths)
    : window_(window), sourcePaths_(std::move(sourcePaths))
{
}

int WindowJobHost::rowCount()
{
    return int(sourcePaths_.size());
}

QString WindowJobHost::rowSourcePath(int row)
{
    // A row outside the copied list gives an empty path.
    return row >= 0 && row < sourcePaths_.size() ? sourcePaths_[row] : QString();
}

// The window's messages say which file they concern themselves; the row
// counts for the summary and the list follows it.
void WindowJobHost::beginRow(int row)
{
    post([this, row] { window_.rowBegun(row); });
}

void WindowJobHost::setRowState(int row, const QString &state)
{
    post([this, row, state] {
        // Only the row marked by markStopped is filtered; other rows still update.
        if (row != stoppedRow_)
            window_.setRowState(row, state);
    });
}

void WindowJobHost::setRowFailed(int row, const QString &reason)
{
    post([this, row, reason] {
        if (row != stoppedRow_)
            window_.setRowFailed(row, reason);
    });
}

void WindowJobHost::setProgress(int percent)
{
    post([this, percent] {
        // stoppedRow_ stays -1 until markStopped, and after that no progress reaches the bar.
        if (stoppedRow_ < 0)
            window_.setProgress(percent);
    });
}

void WindowJobHost::setAnalysisProgress(int percent)
{
    post([this, percent] {
        if (stoppedRow_ < 0)
            window_.setAnalysisProgress(percent);
    });
}

void WindowJobHost::reportLoudness(int row, const LoudnessReport &report)
{
    // Only the summary text is copied into the queued call.
    post([this, row, summary = report.summary] { window_.setRowLoudness(row, summary); });
}

void WindowJobHost::resetOverlays(const QStringList &findButNames, const std::vector<OverlayCall> &calls)
{
    post([this, state = OverlayState{findButNames, calls}] { window_.showOverlays(state); });
}

void WindowJobHost::showMessage(const QString &text, const QString &title)
{
    // Capturing by reference is enough because callAndWait returns only after the call has run, or
    // without running it.
    callAndWait([&] { window_.messageBoxes().message(text, title, IMessageBoxes::Icon::None); });
}

bool WindowJobHost::askYesNo(const QString &text, const QString &title)
{
    // Starts as No, so a detached host answers No.
    bool yes = false;
    callAndWait([&] { yes = window_.messageBoxes().question(text, title, IMessageBoxes::Icon::None); });
    return yes;
}

void WindowJobHost::launch(const QString &commandLine, int showCode)
{
    post([this, commandLine, showCode] { window_.launchOrTell(commandLine, showCode); });
}

void WindowJobHost::markStopped(int row)
{
    stoppedRow_ = row;
}

void WindowJobHost::detach()
{
    detached_ = true;
}

void WindowJobHost::post(std::function<void()> change)
{
    // Queued changes come from the worker; the window makes its own directly,
    // and one queued from its own thread could overtake them.
    Q_ASSERT_X(QThread::currentThread() != thread(), "WindowJobHost::post", "called on the window thread");
    // Once detached, nothing new is queued.
    if (detached_)
        return;
    QMetaObject::invokeMethod(this, [this, change = std::move(change)] {
        // Checked again when the call runs, because detach may come after the call was queued.
        if (!detached_)
            change();
    }, Qt::QueuedConnection);
}

void WindowJobHost::callAndWait(const std::function<void()> &call)
{
    if (detached_)
        return;
    const auto guarded = [this, &call] {
        Q_ASSERT_X(QThread::currentThread() == thread(), "WindowJobHost::callAndWait", "a box off the window thread");
        if (!detached_)
            call();
    };
    // On the host's own thread the call runs directly, since a blocking queued call to one's own
    // thread would never return.
    if (QThread::currentThread() == thread())
        guarded();
    else
        QMetaObject::invokeMethod(this, guarded, Qt::BlockingQueuedConnection);
}
