/*
 * Tests how a running job's worker reaches the window through its IJobHost: row states, progress,
 * yes/no questions, messages, overlay resets and launches. Each test scripts a FakeWorker (script
 * runs as the job itself, afterStop runs once Stop has been clicked), starts a job through the
 * fixture's startJob, then waits for the worker thread to end and checks what the window and the
 * fakes recorded. Other tests cover Stop: changes still in flight after it, a new job clicked
 * right after it, a second click while one waits, and closing the window during an open question.
 */
#include "engine/overlays.h"
#include "tests/app/window_fixture.h"

#include <QProgressBar>
#include <QTimer>

namespace {

class JobHostTest : public WindowTest {
protected:
    // Every state word the list showed, in order.
    QStringList watchStates()
    {
        // Must be called before the job starts, since only changes made after the connection are
        // seen; the words collect in the states member, which the tests read, and the returned
        // list is always empty.
        QObject::connect(window->suilv_main, &QTreeWidget::itemChanged, window.get(),
                         [this](QTreeWidgetItem *item, int column) {
                             // Column 5 holds the row's state word, so edits to the other columns
                             // are not recorded.
                             if (column == 5)
                                 states << item->text(5);
                         });
        return {};
    }
    QStringList states;
};

TEST_F(JobHostTest, WorkerChangesArriveInOrderAndQuestionsWaitForTheAnswer)
{
    // Clears the skin's records, so the later visibility check sees only what this job caused.
    applySkin();
    watchStates();
    // The one question the script asks gets a yes, which the worker must receive as its askYesNo
    // result.
    boxes->answers = {true};
    // Atomic because the script writes it on the worker's thread while the test reads it on the
    // main thread.
    std::atomic<bool> answer{false};
    workers->script = [&answer](FakeWorker &w) {
        IJobHost &host = *w.context.host;
        host.setRowState(0, QStringLiteral("Converting"));
        // Fifty progress updates between the row changes; the final setProgress(0) must still win,
        // so the bar reads 0 at the end.
        for (int p = 1; p <= 50; ++p)
            host.setProgress(p);
        // Blocks the worker until the box on the window's thread is answered.
        answer = host.askYesNo(QStringLiteral("x.wav is already exist.Overwrite?"), QStringLiteral("ERROR"));
        host.showMessage(QStringLiteral("Failed to open file y"), QStringLiteral("ERROR!"));
        host.setRowState(0, QStringLiteral("finish"));
        host.setRowState(1, QStringLiteral("failed"));
        host.setProgress(0);
        // The four overlay changes a finished to-WAV job makes; the expected visibility list below
        // is exactly these.
        const OverlayState end = jobEndOverlays(engine::JobKind::ToWav);
        host.resetOverlays(end.names, end.calls);
        host.launch(QStringLiteral("explorer /x"), 3);
        // The same flag TearDown sets on workers still alive before it destroys the window.
        w.released = true;
    };
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a.mp3")), source(QStringLiteral("b.mp3"))});
    // Cleared right after the start so the comparison below holds only the overlay changes sent by
    // the worker, not those the start made.
    skin->visibility.clear();
    ASSERT_TRUE(waitForWorkerEnd());

    EXPECT_TRUE(answer);
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].caption, QStringLiteral("ERROR"));
    EXPECT_TRUE(boxes->shown[0].question);
    EXPECT_EQ(boxes->shown[1].caption, QStringLiteral("ERROR!"));
    for (const auto &box : boxes->shown)
        EXPECT_EQ(box.thread, window->thread());
    // The row states arrive in the worker's order even with progress updates and two boxes between
    // them.
    EXPECT_EQ(states, (QStringList{"Converting", "finish", "failed"}));
    EXPECT_EQ(window->suiprb_main->value(), 0);
    EXPECT_EQ(skin->visibility, (QStringList{"towav_click hidden", "stop_disable shown", "normalize_disable hidden",
                                             "tomp3_disable hidden"}));
    EXPECT_EQ(launches, (std::vector<Launch>{{QStringLiteral("explorer /x"), 3}}));
}

TEST_F(JobHostTest, ChangesInFlightAtStopKeepTheStoppedRow)
{
    // Runs after Stop: row 0 already says stopped and must keep it, row 1's failed still lands,
    // and the 70 sent to the bar does not stay.
    workers->afterStop = [](FakeWorker &w) {
        w.context.host->setRowState(0, QStringLiteral("Converting"));
        w.context.host->setProgress(70);
        w.context.host->setRowState(1, QStringLiteral("failed"));
    };
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a.mp3")), source(QStringLiteral("b.mp3"))});
    skin->click(QStringLiteral("stop"));
    ASSERT_TRUE(waitForWorkerEnd());
    EXPECT_EQ(rowText(0, 5), QStringLiteral("stopped"));
    EXPECT_EQ(rowText(1, 5), QStringLiteral("failed"));
    EXPECT_EQ(window->suiprb_main->value(), 0);
}

TEST_F(JobHostTest, ANewJobRightAfterStopWaitsForTheStoppedWorker)
{
    applySkin();
    // The 50 ms sleep keeps the stopped worker alive while the next job is clicked, and its late
    // row change and end overlays arrive after that click.
    workers->afterStop = [](FakeWorker &w) {
        QThread::msleep(50);
        w.context.host->setRowState(1, QStringLiteral("late"));
        const OverlayState end = jobEndOverlays(engine::JobKind::ToWav);
        w.context.host->resetOverlays(end.names, end.calls);
    };
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a1.mp3")), source(QStringLiteral("a2.mp3"))});
    skin->click(QStringLiteral("stop"));
    skin->visibility.clear();
    // Returns before the second worker exists, so the test checks there is still one worker and
    // then waits for the second.
    startJob(QStringLiteral("tomp3"), {source(QStringLiteral("b1.wav")), source(QStringLiteral("b2.wav"))});
    // The command returned at once: it waits as a pending job, not in a loop.
    EXPECT_EQ(workers->created.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([this] { return workers->created.size() == 2; }));

    // The second worker was created only after the first one had ended.
    EXPECT_TRUE(workers->created[1].previousEnded);
    EXPECT_EQ(rowText(1, 0), QStringLiteral("b2.wav"));
    // Row 1 belongs to the new job and still says unconvert, so the stopped worker's late write to
    // row 1 did not land on it.
    EXPECT_EQ(rowText(1, 5), QStringLiteral("unconvert"));
    // The stopped worker's end came first; the new job's running state last.
    EXPECT_EQ(skin->visibility.mid(4), (QStringList{"stop_disable hidden", "tomp3_click shown", "normalize_disable shown",
                                                    "towav_disable shown"}));
}

// Without overlays the job buttons stay clickable after Stop: a second job
// click while the first waits for the stopped worker is ignored.
TEST_F(JobHostTest, AJobClickWhileAnotherWaitsForTheStoppedWorkerIsIgnored)
{
    // The 100 ms sleep keeps the stopped worker running while both later clicks happen.
    workers->afterStop = [](FakeWorker &) { QThread::msleep(100); };
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a1.mp3"))});
    skin->click(QStringLiteral("stop"));
    // Fires 20 ms on, while the to-MP3 job below is still pending behind the stopped worker, so
    // this normalize click must be ignored.
    QTimer::singleShot(20, window.get(), [this] {
        startJob(QStringLiteral("normalize"), {source(QStringLiteral("c1.mp3"))});
    });
    startJob(QStringLiteral("tomp3"), {source(QStringLiteral("b1.wav")), source(QStringLiteral("b2.wav"))});
    ASSERT_TRUE(QTest::qWaitFor([this] { return workers->created.size() == 2; }));
    QTest::qWait(50); // the ignored click's moment has passed

    // Still two workers: the ignored click created none.
    ASSERT_EQ(workers->created.size(), 2u);
    EXPECT_TRUE(workers->created[1].previousEnded);
    EXPECT_EQ(workers->created[1].kind, engine::JobKind::ToMp3);
    // The list holds the to-MP3 job's two files, not the ignored click's one.
    EXPECT_EQ(window->suilv_main->topLevelItemCount(), 2);
    EXPECT_EQ(rowText(0, 0), QStringLiteral("b1.wav"));
}

TEST_F(JobHostTest, ClosingDuringAQuestionDoesNotHang)
{
    workers->script = [](FakeWorker &w) {
        // Keeps asking until Stop is requested, so a question box is almost surely open when the
        // window goes away.
        while (!w.stopRequested)
            w.context.host->askYesNo(QStringLiteral("Continue?"), QStringLiteral("ERROR!"));
    };
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a.mp3"))});
    QTest::qWait(20);
    const QPointer<QThread> worker = workers->created[0].worker;
    // Destroying the window must end the worker thread, whose QPointer then turns null.
    window.reset();
    EXPECT_TRUE(worker.isNull());
}

} // namespace
