/*
 * Tests the main window built by the WindowTest fixture: its frameless size, list columns and
 * progress bar, the menu contents, dialog modality, keyboard travel through a loaded skin, and
 * what closing, errors and keys show or launch. The fixture's recorders are read back here: boxes
 * keeps each message box shown and hands out queued answers, files gives queued choices to file
 * dialogs and keeps their filters, workers keeps created jobs, and launches keeps started
 * programs. Tests that need a painted skin set realSkin, call build() again, then load a skin file
 * through the Others1 action. The globals IsConverting and ClosingOnError steer the close path and
 * report on it.
 */
#include "app/about.h"
#include "app/application.h"
#include "app/menus.h"
#include "platform/paths.h"
#include "tests/app/window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QProgressBar>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

namespace {

using WindowLayout = WindowTest;

TEST_F(WindowLayout, BorderlessWindowWithListAndBarAtTheirBounds)
{
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->size(), QSize(455, 341));
    EXPECT_EQ(window->suilv_main->geometry(), QRect(15, 65, 427, 209));
    EXPECT_EQ(window->suiprb_main->geometry(), QRect(16, 274, 426, 12));
    EXPECT_EQ(window->suiprb_main->maximum(), 100);
    EXPECT_EQ(ProgramVersion, QStringLiteral(SONVERA_VERSION));
    EXPECT_TRUE(reader->wmaEnabled);
    EXPECT_TRUE(writer->wmaEnabled);
    const QStringList captions{"File name", "Full path", "Size", "Sample rate", "Channel", "State"};
    // The given widths where the captions and sizes fit them; what a wider
    // Size or Sample rate takes comes out of Full path, down to its caption.
    const int widths[] = {90, 80, 50, 70, 60, 70};
    QHeaderView *header = window->suilv_main->header();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(window->suilv_main->headerItem()->text(i), captions[i]);
        if (i != 1 && i != 2) {
            // Every column except Full path and Size must be exactly its given width, or its
            // caption's size hint where that is larger; a hint of 95 for File name would make that
            // column 95, not 90.
            EXPECT_EQ(header->sectionSize(i), std::max(widths[i], header->sectionSizeHint(i))) << i;
        }
    }
    // Full path gives up width to a widened Size or Sample rate column, so it is only bounded: at
    // most its 80, and at least 50 or its caption hint.
    EXPECT_LE(header->sectionSize(1), 80);
    EXPECT_GE(header->sectionSize(1), std::max(50, header->sectionSizeHint(1)));
    // A column keeps within its limits.
    header->resizeSection(0, 400);
    // Asking for 400 leaves the section at 200, so the header caps File name at 200.
    EXPECT_EQ(header->sectionSize(0), 200);
}

// The captions show whole, and the Size column its widest text, also in the
// larger fonts of a desktop at 150 % and 200 %.
TEST_F(WindowLayout, ColumnsFitTheirCaptionsAtEveryScale)
{
    QHeaderView *header = window->suilv_main->header();
    const QFont normal = window->font();
    for (const double scale : {1.0, 1.5, 2.0}) {
        QFont font = normal;
        // Scaling the point size by 1.5 and 2 gives the larger fonts, and each setFont must make
        // the header re-fit every column.
        font.setPointSizeF(normal.pointSizeF() * scale);
        window->setFont(font);
        // "999.9 MB" is the widest text the Size column is checked against, and the column must be
        // strictly wider than it at each scale.
        const int widest = window->suilv_main->fontMetrics().horizontalAdvance(QStringLiteral("999.9 MB"));
        for (int i = 0; i < 6; ++i)
            EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << "column " << i << " at " << scale;
        EXPECT_GT(header->sectionSize(2), widest) << scale;
    }
    // Puts the original font back so the window leaves this test as it entered.
    window->setFont(normal);
}

TEST_F(WindowLayout, MenusHoldTheirItemsInOrder)
{
    // Each action becomes objectName=text, with a trailing * when it has an icon, so one
    // comparison checks names, captions, order and icons together.
    const auto texts = [](QMenu *menu) {
        QStringList list;
        for (QAction *a : menu->actions())
            list << a->objectName() + QLatin1Char('=') + a->text() + (a->icon().isNull() ? "" : "*");
        return list;
    };
    EXPECT_EQ(texts(window->pm_help),
              (QStringList{"Content1=Content*", "Website2=Web site*", "About1=About"}));
    // Only the first two entries of the settings and right-click menus are pinned; entries after
    // them are not checked.
    EXPECT_EQ(texts(window->pm_setting).mid(0, 2), (QStringList{"WAVsettings1=WAV settings*", "MP3settings2=MP3 settings"}));
    EXPECT_EQ(texts(window->pm_right).mid(0, 2), (QStringList{"WAVsettings2=WAV settings*", "MP3settings3=MP3 settings"}));
    auto *skins = window->findChild<QMenu *>(QStringLiteral("Selectskin3"));
    // ASSERT ends the test before texts() could be called on a null menu.
    ASSERT_TRUE(skins);
    EXPECT_EQ(texts(skins), (QStringList{"Skin12=Gray*", "Skin22=Absinth*", "Skin32=Blue*", "Skin42=Greeness*",
                                         "Skin52=Redward*", "Skin62=Cinnabar*", "Others2=Others"}));
    EXPECT_FALSE(skins->icon().isNull());
}

TEST_F(WindowLayout, SettingsOpenModallyAndAboutStaysModeless)
{
    QDialog mp3, wav;
    Tfm_about about;
    window->setDialogs(&mp3, &wav, &about);
    QWidget *modal = nullptr;
    // The zero-delay timer fires inside the modal dialog's own event loop, so it sees which widget
    // is active modal and then rejects it, letting trigger() return.
    QTimer::singleShot(0, [&] {
        modal = QApplication::activeModalWidget();
        wav.reject();
    });
    action(QStringLiteral("WAVsettings2"))->trigger();
    EXPECT_EQ(modal, &wav);
    // About must come back at once and stay up, shown but not modal.
    action(QStringLiteral("About1"))->trigger();
    EXPECT_TRUE(about.isVisible());
    EXPECT_FALSE(about.isModal());
}

TEST_F(WindowLayout, ARightClickOnTheSkinOpensTheRightMenu)
{
    // The real skin is needed so the window paints it; the skin file queued next answers the file
    // dialog that Others1 opens.
    realSkin = true;
    build();
    files->choices.push_back({QStringLiteral(SONVERA_BINARY_DIR "/skins/skin1.skn")});
    action(QStringLiteral("Others1"))->trigger();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The point (200, 20) lies above the list, which starts at y 65, so the click lands on the
    // skin.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, QPoint(200, 20));
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->pm_right->isVisible(); }));
    window->pm_right->close();
}

TEST_F(WindowLayout, TabLeadsFromTheListThroughTheSkinButtonsAndEnterPresses)
{
    realSkin = true;
    build();
    files->choices.push_back({QStringLiteral(SONVERA_BINARY_DIR "/skins/skin1.skn")});
    action(QStringLiteral("Others1"))->trigger();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->suilv_main->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->suilv_main, Qt::Key_Tab);
    // Tab leaves the list for a single skin view widget; its buttons are reached through the
    // accessibility focus child, named by ringed().
    QWidget *skinView = QApplication::focusWidget();
    ASSERT_NE(skinView, window->suilv_main);
    const auto ringed = [skinView] {
        const QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(skinView)->focusChild();
        return focused ? focused->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(ringed(), QStringLiteral("Help contents"));
    // Seven Tabs lead from Help contents to To WAV.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(skinView, Qt::Key_Tab);
    ASSERT_EQ(ringed(), QStringLiteral("To WAV"));
    // The queued a.mp3 answers the open dialog that pressing To WAV shows, so exactly one worker
    // is created and the dialog's filter includes *.mp3.
    files->choices.push_back({source(QStringLiteral("a.mp3"))});
    QTest::keyClick(skinView, Qt::Key_Return);
    ASSERT_EQ(workers->created.size(), 1u);
    EXPECT_TRUE(files->filters.last().contains(QStringLiteral("*.mp3")));
    // The ring stays where it was; Stop is two buttons on.
    EXPECT_EQ(QApplication::focusWidget(), skinView);
    QTest::keyClick(skinView, Qt::Key_Tab);
    QTest::keyClick(skinView, Qt::Key_Tab);
    ASSERT_EQ(ringed(), QStringLiteral("Stop"));
    // Space presses Stop, and the State column of row 0 then reads stopped.
    QTest::keyClick(skinView, Qt::Key_Space);
    EXPECT_EQ(rowText(0, 5), QStringLiteral("stopped"));
    // Past Stop, the list again.
    QTest::keyClick(skinView, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->suilv_main);
}

using Closing = WindowTest;

TEST_F(Closing, DuringAJobOnlyTheStopWarningIsShown)
{
    window->show();
    // With a job running, close() is refused and only the non-question warning appears, with no
    // quit confirmation after it.
    IsConverting = true;
    EXPECT_FALSE(window->close());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("Please stop converter first!"));
    EXPECT_EQ(boxes->shown[0].caption, QStringLiteral("Warning"));
    EXPECT_FALSE(boxes->shown[0].question);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Closing, NoKeepsTheWindowAndALaterCloseAsksAgain)
{
    window->show();
    QSignalSpy closed(window.get(), &Tfm_main::closed);
    // Answers are used in order: the first close gets No, the second Yes, and closed is emitted
    // once, only for the accepted close.
    boxes->answers = {false, true};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close());
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[1].text, QStringLiteral("Are you sure to quit?"));
    EXPECT_EQ(boxes->shown[1].caption, QStringLiteral("Confirm"));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(Closing, AfterAnErrorNothingIsAskedAndYesRestarts)
{
    window->show();
    IsConverting = true;
    boxes->answers = {true};
    // The error box is shown even though a job is running; Yes hides the window and launches the
    // program's own path again.
    window->ApplicationEvents1Exception();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("A system error occurs,click Yes to execute again,click No to exit!"));
    EXPECT_EQ(boxes->shown[0].caption, QStringLiteral("Confirm"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(launches, (std::vector<Launch>{{platform::programPath(), 5}}));
}

TEST_F(Closing, AfterAnErrorNoEndsWithoutRestart)
{
    window->show();
    // No answer is queued here, and the test expects the No path: window hidden, nothing launched,
    // ClosingOnError set.
    window->ApplicationEvents1Exception();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(ClosingOnError);
}

// The batch list's scroll bars are flat: one colour for the track and one for
// the handle, no bevels or gradients.
TEST_F(WindowTest, TheListsScrollBarsAreFlat)
{
    // Sixty rows overflow the list's 209-pixel height, so the vertical scroll bar has to appear.
    for (int i = 0; i < 60; ++i)
        new QTreeWidgetItem(window->suilv_main, {QStringLiteral("file%1.mp3").arg(i)});
    window->show();
    QScrollBar *bar = window->suilv_main->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }));
    const QImage image = bar->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    // Every pixel of the grabbed bar is gathered, and a flat bar allows at most two distinct
    // colours.
    EXPECT_LE(colours.size(), 2) << colours.size() << " colours";
}

// SetUp installs an application-wide filter that passes each key to ApplicationEvents1Key, then
// shows and activates the window. TearDown removes the filter before the fixture's own teardown,
// while the window the hook calls still exists.
class Keys : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        qApp->installEventFilter(&hook);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&hook);
        WindowTest::TearDown();
    }
    KeyHook hook{[this](int key) { window->ApplicationEvents1Key(key); }};
};

TEST_F(Keys, EscapeOnTheMainWindowAsksToQuit)
{
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("Are you sure to quit?"));
}

TEST_F(Keys, InADialogEscapeLeavesTheWindowAndF1OpensHelp)
{
    QDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Escape in another active window must not ask to quit, while F1 there still launches the help
    // viewer.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(boxes->shown.empty());
    QTest::keyClick(dialog.windowHandle(), Qt::Key_F1);
    EXPECT_EQ(launches, (std::vector<Launch>{{QStringLiteral("hh help\\zo3&rev.chm"), 3}}));
}

TEST_F(Keys, F1HeldDownOpensOneHelpViewer)
{
    // One press, five auto-repeat presses and one release: only the first press may launch help.
    QTest::simulateEvent(window->windowHandle(), true, Qt::Key_F1, {}, QString(), false);
    for (int repeat = 0; repeat < 5; ++repeat)
        QTest::simulateEvent(window->windowHandle(), true, Qt::Key_F1, {}, QString(), true);
    QTest::simulateEvent(window->windowHandle(), false, Qt::Key_F1, {}, QString(), false);
    EXPECT_EQ(launches.size(), 1u);
}

} // namespace
