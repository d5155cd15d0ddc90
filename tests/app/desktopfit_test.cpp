// Drops on the window, the batch summary, help at the dialog's section and the
// message when the desktop cannot open something.
#include "app/about.h"
#include "app/application.h"
#include "platform/launch.h"
#include "settings/mp3settings.h"
#include "settings/selectdir.h"
#include "settings/wavsetting.h"
#include "support/files.h"
#include "tests/app/window_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Points of the buttons of skin 1, in window coordinates.
const QPoint NormalizeButton(80, 314), ToWavButton(198, 314), ToMp3Button(297, 314), StopButton(396, 314);
// A point over the list, away from every job button, where a drop opens the menu instead of
// starting a job.
const QPoint OverTheList(150, 150);

// The real window with the real skin 1, shown.
class Drops : public WindowTest {
protected:
    // Builds the window with the real skin and loads skin 1 through the Others1 action, which
    // takes the scripted skin file from the chooser. The filters and boxes from that step are then
    // cleared, so each test sees only its own dialogs and messages.
    void SetUp() override
    {
        WindowTest::SetUp();
        realSkin = true;
        build();
        files->choices.push_back({QStringLiteral(SONVERA_BINARY_DIR "/skins/skin1.skn")});
        action(QStringLiteral("Others1"))->trigger();
        files->filters.clear();
        boxes->shown.clear();
        window->show();
        // Waits until the window is exposed so that drops and clicks land on real geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // Closes the drop menu, which the menu test leaves open, before the base teardown.
        window->pm_drop->close();
        WindowTest::TearDown();
    }

    // Whether the window accepted the drag's enter event and its drop event; a refusal at enter is
    // what keeps a drop from happening at all.
    struct Answer {
        bool enterAccepted;
        bool dropAccepted;
    };

    // A drag of these files entering the window and dropped at a point.
    Answer drop(const QPoint &at, const QStringList &paths)
    {
        // The mime data outlives both events, which only point to it, and the processEvents call
        // below.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        // The enter event goes first, as in a real drag; the window may refuse at this point, and
        // the drop is sent anyway so the test can check that it is refused too.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        QCoreApplication::processEvents(); // the job starts after the drop has ended
        return {enter.isAccepted(), dropped.isAccepted()};
    }

    QStringList listedPaths()
    {
        // Column 1 of each row, as rowText gives it, which the tests compare with the source
        // paths.
        QStringList paths;
        for (int row = 0; row < window->suilv_main->topLevelItemCount(); ++row)
            paths << rowText(row, 1);
        return paths;
    }
};

// name labels the test, at is where the drop lands, kind is the expected job and file is the
// extension of both sources.
struct ButtonCase {
    const char *name;
    QPoint at;
    engine::JobKind kind;
    const char *file;
};

// Lets gtest print a case by its name.
std::ostream &operator<<(std::ostream &os, const ButtonCase &c)
{
    return os << c.name;
}

class DropOnAButton : public Drops, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(DropOnAButton, StartsThatJobWithTheFilesAndNoDialog)
{
    // b is dropped before a, yet the job's rows are expected as a then b.
    const QString first = source(QStringLiteral("b.") + QLatin1String(GetParam().file));
    const QString second = source(QStringLiteral("a.") + QLatin1String(GetParam().file));
    const Answer answer = drop(GetParam().at, {first, second});
    EXPECT_TRUE(answer.enterAccepted);
    EXPECT_TRUE(answer.dropAccepted);
    ASSERT_EQ(workers->created.size(), 1u);
    EXPECT_EQ(workers->created[0].kind, GetParam().kind);
    EXPECT_EQ(workers->created[0].rows, (QStringList{second, first}));
    // No file filter was used, so no file dialog opened, and the drop menu stayed closed.
    EXPECT_TRUE(files->filters.isEmpty());
    EXPECT_FALSE(window->pm_drop->isVisible());
}

// Each button gets a source extension that its job accepts.
INSTANTIATE_TEST_SUITE_P(Buttons, DropOnAButton,
                         ::testing::Values(ButtonCase{"normalize", NormalizeButton, engine::JobKind::Normalize, "mp3"},
                                           ButtonCase{"towav", ToWavButton, engine::JobKind::ToWav, "ogg"},
                                           ButtonCase{"tomp3", ToMp3Button, engine::JobKind::ToMp3, "wav"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder gives its own files of the job's kinds; a file of another kind, or
// one the reader refuses, gets the job's message, as from the dialog.
TEST_F(Drops, FilesAndFoldersGoThroughTheDialogsChecks)
{
    // in holds c.OGG, b.mp3 and skipped.wav, and in/sub holds deeper.mp3. Only b.mp3 and c.OGG are
    // expected in the job, so from a folder only its own files count, the extension is matched
    // regardless of case, and a WAV is left out of ToWav.
    QDir(media.path()).mkpath(QStringLiteral("in/sub"));
    const QString upper = source(QStringLiteral("in/c.OGG"));
    const QString mp3 = source(QStringLiteral("in/b.mp3"));
    source(QStringLiteral("in/skipped.wav"));
    source(QStringLiteral("in/sub/deeper.mp3"));
    const QString wav = source(QStringLiteral("x.wav"));
    // bad.mp3 has a valid extension but is made with false, and it is expected to get the same
    // message as x.wav.
    const QString refused = source(QStringLiteral("bad.mp3"), 1000, false);
    drop(ToWavButton, {media.filePath(QStringLiteral("in")), wav, refused});

    ASSERT_EQ(workers->created.size(), 1u);
    EXPECT_EQ(workers->created[0].rows, (QStringList{mp3, upper}));
    EXPECT_EQ(listedPaths(), (QStringList{mp3, upper}));
    // One box for each refused dropped file, in drop order; skipped.wav inside the folder is left
    // out with no box.
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("x.wav is not a valid file!"));
    EXPECT_EQ(boxes->shown[1].text, QStringLiteral("bad.mp3 is not a valid file!"));
    for (const auto &box : boxes->shown)
        EXPECT_EQ(box.caption, QStringLiteral("Information"));
}

TEST_F(Drops, OnlyRefusedFilesStartNothing)
{
    // An MP3 dropped on the MP3 button gets the WAV message, and no worker is made.
    drop(ToMp3Button, {source(QStringLiteral("song.mp3"))});
    EXPECT_TRUE(workers->created.empty());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("song.mp3 is not a valid WAV file!"));
}

TEST_F(Drops, ElsewhereTheMenuOfTheThreeJobsOpensAtTheDrop)
{
    const QString wav = source(QStringLiteral("a.wav"));
    const Answer answer = drop(OverTheList, {wav});
    // The drop is accepted but starts nothing; the menu opens at the global position of the drop
    // point.
    EXPECT_TRUE(answer.dropAccepted);
    EXPECT_TRUE(workers->created.empty());
    ASSERT_TRUE(window->pm_drop->isVisible());
    EXPECT_EQ(window->pm_drop->pos(), window->mapToGlobal(OverTheList));
    QStringList captions;
    for (QAction *item : window->pm_drop->actions())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{"Normalize MP3", "To WAV", "To MP3"}));

    // The menu item starts its job with the file that was dropped.
    action(QStringLiteral("DropToMp3"))->trigger();
    ASSERT_EQ(workers->created.size(), 1u);
    EXPECT_EQ(workers->created[0].kind, engine::JobKind::ToMp3);
    EXPECT_EQ(workers->created[0].rows, QStringList{wav});
}

// Covered job buttons refuse drops as they refuse clicks; after Stop they
// take them again.
TEST_F(Drops, DuringABatchADropIsRefused)
{
    const QString mp3 = source(QStringLiteral("a.mp3"));
    // This drop starts a batch that keeps running, because the worker is never released.
    drop(ToWavButton, {mp3});
    ASSERT_EQ(workers->created.size(), 1u);

    const QString wav = source(QStringLiteral("b.wav"));
    // While the batch runs, the job buttons and the list all refuse the enter event, so the drop
    // is refused too and the list keeps only the first file.
    for (const QPoint &at : {ToMp3Button, ToWavButton, OverTheList}) {
        const Answer answer = drop(at, {wav});
        EXPECT_FALSE(answer.enterAccepted);
        EXPECT_FALSE(answer.dropAccepted);
    }
    EXPECT_FALSE(window->pm_drop->isVisible());
    EXPECT_EQ(workers->created.size(), 1u);
    EXPECT_EQ(listedPaths(), QStringList{mp3});

    // A real mouse click on the skin's stop button, not a call to the skin's handler.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, StopButton);
    EXPECT_EQ(rowText(0, 5), QStringLiteral("stopped"));
    EXPECT_TRUE(drop(ToMp3Button, {wav}).dropAccepted);
    // The new job starts once the stopped worker's end has arrived.
    ASSERT_TRUE(QTest::qWaitFor([this] { return workers->created.size() == 2; }));
    // The new worker is made only after the stopped one has finished.
    EXPECT_TRUE(workers->created[1].previousEnded);
    EXPECT_EQ(workers->created[1].rows, QStringList{wav});
}

using Summary = WindowTest;

TEST_F(Summary, TheBarCountsTheBatchAndFailedRowsTellWhy)
{
    // Row 0 ends finished and row 1 failed with a message, row 2 is never touched, and the release
    // lets the thread end.
    workers->script = [](FakeWorker &w) {
        IJobHost &host = *w.context.host;
        host.setRowState(0, QStringLiteral("Converting"));
        host.setRowState(0, QStringLiteral("finish"));
        host.showMessage(QStringLiteral("Failed to open file b"), QStringLiteral("ERROR!"));
        host.setRowFailed(1, QStringLiteral("Failed to open file b"));
        host.setProgress(0);
        w.released = true;
    };
    startJob(QStringLiteral("towav"),
             {source(QStringLiteral("a.mp3")), source(QStringLiteral("b.mp3")), source(QStringLiteral("c.mp3"))});
    ASSERT_TRUE(waitForWorkerEnd());
    QTest::qWait(1); // the end of the worker reaches the window after its changes

    // The worker never reached c.mp3.
    EXPECT_EQ(window->suiprb_main->text(), QStringLiteral("1 finished, 1 failed, 0 stopped, 1 not converted"));
    // The bar's value is the 0 the worker set last.
    EXPECT_EQ(window->suiprb_main->value(), 0);
    QTreeWidgetItem *failed = window->suilv_main->topLevelItem(1);
    EXPECT_EQ(failed->text(5), QStringLiteral("failed"));
    // The reason shows as a tooltip in all six columns of the failed row; the other rows have
    // none.
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(failed->toolTip(column), QStringLiteral("Failed to open file b"));
    EXPECT_TRUE(window->suilv_main->topLevelItem(0)->toolTip(5).isEmpty());
    EXPECT_TRUE(window->suilv_main->topLevelItem(2)->toolTip(5).isEmpty());

    // It goes with its list, even when the next command lists nothing.
    files->choices.push_back({});
    skin->click(QStringLiteral("tomp3"));
    // The empty choice cancels the file dialog, yet the bar drops the old summary and shows 0%.
    EXPECT_EQ(window->suiprb_main->text(), QStringLiteral("0%"));
}

// The list shows the row the batch works on, unless the user has just
// scrolled it himself.
TEST_F(Summary, TheListFollowsTheBatchUnlessTheUserScrolled)
{
    // The list needs real geometry for visualItemRect to place rows.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    workers->script = [](FakeWorker &w) {
        w.context.host->beginRow(50);
        w.released = true;
    };
    QStringList chosen;
    // Zero padding (f00 to f59) keeps alphabetical order the same as numeric order, so row n holds
    // fn even if the list sorts by name.
    for (int i = 0; i < 60; ++i)
        chosen << source(QStringLiteral("f%1.mp3").arg(i, 2, 10, QLatin1Char('0')));
    startJob(QStringLiteral("towav"), chosen);
    ASSERT_TRUE(waitForWorkerEnd());
    QTest::qWait(1);
    QTreeWidget *list = window->suilv_main;
    const auto shown = [list](int row) {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        // A row counts as shown only when it lies wholly inside the viewport.
        return rect.top() >= 0 && rect.bottom() < list->viewport()->height();
    };
    EXPECT_TRUE(shown(50));
    EXPECT_FALSE(shown(0));

    workers->script = [](FakeWorker &w) {
        w.context.host->beginRow(55);
        w.released = true;
    };
    startJob(QStringLiteral("towav"), chosen);
    // The user scrolls to the top after the job starts and before the wait; the begin of row 55
    // must not move the view back.
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_TRUE(waitForWorkerEnd());
    QTest::qWait(1);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(55));
}

TEST_F(Summary, FilesLeftOutAndRowsKeptAsTheyWereCountAsSkipped)
{
    workers->script = [](FakeWorker &w) {
        IJobHost &host = *w.context.host;
        host.beginRow(0);
        host.setRowState(0, QStringLiteral("finish"));
        host.beginRow(1); // its output exists and the user kept it
        w.released = true;
    };
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a.mp3")), source(QStringLiteral("b.mp3")),
                                       source(QStringLiteral("c.mp3"), 1000, false)});
    ASSERT_TRUE(waitForWorkerEnd());
    QTest::qWait(1);
    EXPECT_EQ(window->suiprb_main->text(), QStringLiteral("1 finished, 0 failed, 0 stopped, 2 skipped"));
}

// What a tooltip tells the eye, the cell's description tells a screen reader.
TEST_F(Summary, ScreenReadersHearWhyARowFailedAndWhatWasMeasured)
{
    workers->script = [](FakeWorker &w) {
        IJobHost &host = *w.context.host;
        // The loudness text is expected as the description of row 0's state column.
        host.reportLoudness(0, {-23.4, 5.4, false, QStringLiteral("-23.4 LUFS, gain +5.4 dB")});
        host.setRowState(0, QStringLiteral("finish"));
        host.setRowFailed(1, QStringLiteral("Failed to open file b"));
        w.released = true;
    };
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a.mp3")), source(QStringLiteral("b.mp3"))});
    ASSERT_TRUE(waitForWorkerEnd());
    QTest::qWait(1);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(window->suilv_main);
    // Without a table interface the cells cannot be looked up.
    ASSERT_TRUE(list && list->tableInterface());
    const auto description = [&](int row, int column) {
        QAccessibleInterface *cell = list->tableInterface()->cellAt(row, column);
        // Gives "no cell" for a missing cell, so the comparison fails instead of dereferencing
        // null.
        return cell ? cell->text(QAccessible::Description) : QStringLiteral("no cell");
    };
    EXPECT_EQ(description(0, 5), QStringLiteral("-23.4 LUFS, gain +5.4 dB"));
    EXPECT_EQ(description(1, 0), QStringLiteral("Failed to open file b"));
    EXPECT_EQ(description(1, 5), QStringLiteral("Failed to open file b"));
}

TEST_F(Summary, AStoppedBatchCountsItsStoppedRow)
{
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a.mp3")), source(QStringLiteral("b.mp3"))});
    // Stop comes before the worker does anything, so row 0 counts as stopped and row 1 as not
    // converted. The text is waited for because it arrives after the worker's end.
    skin->click(QStringLiteral("stop"));
    ASSERT_TRUE(waitForWorkerEnd());
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return window->suiprb_main->text() == QStringLiteral("0 finished, 0 failed, 1 stopped, 1 not converted"); }));
}

// F1 in a settings dialog, or in a box it opened, opens the manual at the
// dialog's own section; elsewhere at the top.
class HelpSections : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Installed on the application, so key presses in any window reach the hook; it is removed
        // before the base teardown.
        qApp->installEventFilter(&hook);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&hook);
        WindowTest::TearDown();
    }
    // F1 goes to the active window, so the test waits until the dialog is active. The dialog is
    // hidden afterwards so the next one can become active.
    void pressF1In(QWidget &shown)
    {
        shown.show();
        shown.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&shown] { return QApplication::activeWindow() == &shown; }));
        QTest::keyClick(shown.windowHandle(), Qt::Key_F1);
        shown.hide();
    }
    // Passes each key it sees to the window's ApplicationEvents1Key.
    KeyHook hook{[this](int key) { window->ApplicationEvents1Key(key); }};
};

TEST_F(HelpSections, F1OpensTheManualAtTheDialogsSection)
{
    Tfm_mp3settings mp3(window.get());
    Tfm_wavsettings wav(window.get());
    Tfm_Selectdirectory chooser(window.get());
    // boxOfWav is a child of the WAV settings dialog, so F1 in it should open the wavsettings
    // section. The main window gives the manual with no section.
    QDialog boxOfWav(&wav);
    pressF1In(mp3);
    pressF1In(wav);
    pressF1In(chooser);
    pressF1In(boxOfWav);
    pressF1In(*window);

    const QString manual = QStringLiteral("hh help\\zo3&rev.chm");
    EXPECT_EQ(launches, (std::vector<Launch>{{manual + "::/index.html#mp3settings", 3},
                                             {manual + "::/index.html#wavsettings", 3},
                                             {manual + "::/index.html#selectdir", 3},
                                             {manual + "::/index.html#wavsettings", 3},
                                             {manual, 3}}));
    const QByteArray html = readFile(QStringLiteral(SONVERA_SOURCE_DIR "/help/index.html"));
    ASSERT_FALSE(html.isEmpty());
    // Each section must exist as an id in the shipped help page, or the links would open at the
    // top.
    for (const char *section : {"mp3settings", "wavsettings", "selectdir"})
        EXPECT_TRUE(html.contains(QByteArray("id=\"") + section + '"')) << section;
}

// Whatever the window could not get opened, the user is told in a box.
TEST_F(Summary, WithoutAProgramToOpenItTheUserIsTold)
{
    // Every launch now fails: help, web, the about dialog's link and the worker's request to open
    // the folder.
    openerFound = false;
    Tfm_about about;
    QDialog mp3, wav;
    // setDialogs is given the about dialog and plain dialogs for the settings.
    window->setDialogs(&mp3, &wav, &about);
    skin->click(QStringLiteral("help"));
    skin->click(QStringLiteral("web"));
    about.lbl_webClick();
    workers->script = [](FakeWorker &w) {
        w.context.host->launch(QStringLiteral("explorer /out/wav"), 3);
        w.released = true;
    };
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a.mp3"))});
    ASSERT_TRUE(waitForWorkerEnd());
    QTest::qWait(1);

    ASSERT_EQ(launches.size(), 4u);
    ASSERT_EQ(boxes->shown.size(), 4u);
    // Each failure, including the one the worker asked for, gets a Warning box with the failure
    // message, shown on the window's thread.
    for (size_t i = 0; i < launches.size(); ++i) {
        EXPECT_EQ(boxes->shown[i].text, platform::launchFailureMessage(launches[i].commandLine));
        EXPECT_EQ(boxes->shown[i].caption, QStringLiteral("Warning"));
        EXPECT_EQ(boxes->shown[i].thread, window->thread());
    }
}

} // namespace
