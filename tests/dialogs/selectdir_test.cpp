/*
 * Tests that one folder chooser, shared by the MP3 and WAV settings dialogs, reports a folder only
 * to the dialog whose showing ended with OK, and that Cancel or a title-bar close reports none.
 * Each test gets a temporary settings file and a temporary folder tree holding music/out, and
 * hooks the same chooser into both dialogs before showing them. A test hands its chooser actions
 * to whenModal before it clicks the dialog button that opens the chooser. It then checks the
 * chooser's selected_dir and the folder field of the dialog that opened it.
 */
#include "settings/selectdir.h"

#include "dialog_support.h"
#include "settings/mp3settings.h"
#include "settings/wavsetting.h"

#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class Chooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(folders.path()).mkpath(QStringLiteral("music/out"));
        mp3.setDirectoryChooser(&chooser);
        wav.setDirectoryChooser(&chooser);
        mp3.show();
        wav.show();
    }
    // Paths are compared in native form, so on Windows the expectation for "music/out" uses
    // backslashes, as the chooser and the dialogs' fields do.
    QString folder(const char *name) const { return QDir::toNativeSeparators(folders.filePath(QString::fromLatin1(name))); }

    TempConfig config;
    QTemporaryDir folders;
    // Members are destroyed in reverse order, so the chooser outlives mp3 and wav, which were
    // handed its address in SetUp.
    Tfm_Selectdirectory chooser;
    Tfm_mp3settings mp3;
    Tfm_wavsettings wav;
};

TEST_F(Chooser, OkWithoutASelectionReportsNoFolder)
{
    const QString before = mp3.suied_directory->text();
    // OK is pressed with nothing selected, so the chooser has no folder to report.
    whenModal([this] { chooser.suibtn_ok->click(); });
    mp3.suibtn_electdirectory->click();
    EXPECT_TRUE(chooser.selected_dir.isEmpty());
    // With no folder reported, the MP3 dialog's field keeps the text it had before the chooser
    // opened.
    EXPECT_EQ(mp3.suied_directory->text(), before);
}

TEST_F(Chooser, ReportsTheChosenFolderOnlyToTheDialogThatOkdIt)
{
    const QString wavBefore = wav.suiedt_output_dir->text();
    whenModal([this] {
        chooser.selectFolder(folder("music/out"));
        chooser.suibtn_ok->click();
    });
    mp3.suibtn_electdirectory->click();
    // The folder chosen with OK lands in the field of the MP3 dialog, the one that opened the
    // chooser this time.
    EXPECT_EQ(mp3.suied_directory->text(), folder("music/out"));

    // The second showing still has the folder selected; cancelling reports none.
    whenModal([this] {
        EXPECT_EQ(chooser.selectedFolder(), folder("music/out"));
        chooser.suiBtn_cancel->click();
    });
    wav.suibtn_wavdir->click();
    EXPECT_TRUE(chooser.selected_dir.isEmpty());
    EXPECT_EQ(wav.suiedt_output_dir->text(), wavBefore);
}

TEST_F(Chooser, ClosingFromTheTitleBarReportsNoFolder)
{
    // A folder is selected before the chooser is shown, so the test checks that closing it
    // discards that selection too.
    chooser.selectFolder(folder("music"));
    const QString before = wav.suiedt_output_dir->text();
    whenModal([this] { chooser.close(); });
    wav.suibtn_wavdir->click();
    EXPECT_TRUE(chooser.selected_dir.isEmpty());
    EXPECT_EQ(wav.suiedt_output_dir->text(), before);
}

TEST_F(Chooser, ARightClickSelectsTheFolderUnderThePointer)
{
    chooser.show();
    chooser.selectFolder(folder("music/out"));
    QTreeView *tree = chooser.stview_selectdir;
    // After music/out is selected, the current row is "out", and its parent row is "music".
    const QModelIndex music = tree->currentIndex().parent();
    // A right-click at the centre of the "music" row must move the selection there, as a
    // left-click would.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(music).center());
    EXPECT_EQ(chooser.selectedFolder(), folder("music"));
}

// A hidden chooser keeps no folder tree, so nothing watches the user's
// folders; shown again it opens at the chosen folder, far down a long list.
TEST_F(Chooser, WatchesOnlyWhileShownAndReopensAtTheChosenFolder)
{
    // Padding with arg(i, 2, 10, '0') names the folders f00 to f79, so f79 sorts last, far below
    // the first screen of rows.
    for (int i = 0; i < 80; ++i)
        QDir(folders.path()).mkpath(QStringLiteral("f%1/inner").arg(i, 2, 10, QLatin1Char('0')));
    whenModal([this] {
        // While the chooser is shown, it owns a file-system model that watches the folders.
        EXPECT_NE(chooser.findChild<QFileSystemModel *>(), nullptr);
        chooser.selectFolder(folder("f79/inner"));
        chooser.suibtn_ok->click();
    });
    mp3.suibtn_electdirectory->click();
    // Once OK has hidden the chooser, no model is left to watch the folders.
    EXPECT_EQ(chooser.findChild<QFileSystemModel *>(), nullptr);

    bool inView = false;
    whenModal([this, &inView] {
        QTreeView *tree = chooser.stview_selectdir;
        // The rows appear only after the tree has been read again, so this polls for up to 5000 ms
        // until the centre of the current row lies inside the viewport.
        inView = QTest::qWaitFor([tree] {
            const QRect row = tree->visualRect(tree->currentIndex());
            return row.isValid() && tree->viewport()->rect().contains(row.center());
        }, 5000);
        EXPECT_EQ(chooser.selectedFolder(), folder("f79/inner"));
        chooser.suiBtn_cancel->click();
    });
    wav.suibtn_wavdir->click();
    // inView is checked only after the modal showing has returned, because it was set inside that
    // showing.
    EXPECT_TRUE(inView);
}

} // namespace
