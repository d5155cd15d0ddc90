/*
 * Tests how the skin is chosen and stored. At build the window reads the stored skin setting and
 * either loads the matching file or reports a missing one; the Others actions let the user pick a
 * skin file, which is stored if the fake engine accepts it; the skin submenus check the entry for
 * the skin in use as they open. Settings are written and read through config, and FakeSkin records
 * each engine call in order as Remove, Load and Apply.
 */
#include "settings/inifile.h"
#include "skin/skinselect.h"
#include "tests/app/window_fixture.h"

#include <QMenu>

namespace {

using SkinTest = WindowTest;

TEST_F(SkinTest, AMissingStoredSkinIsReportedAndTheWindowStaysBare)
{
    // Numbered skin 2 is stored, but no such file exists in the test's settings folder.
    config.writeSettings("[basic]\nskin=2\n");
    build();
    ASSERT_EQ(startupBoxes.size(), 1u);
    EXPECT_EQ(startupBoxes[0].text, QStringLiteral("Skin file ") + skin::numberedSkinFile(2) + QStringLiteral(" does not exists!"));
    EXPECT_EQ(startupBoxes[0].caption, QStringLiteral("Error"));
    // With the file missing the engine is never called, not even to remove the current skin.
    EXPECT_TRUE(skin->calls.isEmpty());
    EXPECT_TRUE(skin::numberedSkinFile(2).endsWith(QStringLiteral("skins/skin2.skn")));
}

TEST_F(SkinTest, StoredOtherFileLoadsWhileItExistsElseSkinOne)
{
    const QString chosen = source(QStringLiteral("mine.skn"));
    // skin=0 selects the file named under "skin name" instead of a numbered skin.
    const QByteArray stored = "[basic]\nskin=0\nskin name=" + chosen.toUtf8() + "\n";
    config.writeSettings(stored);
    build();
    EXPECT_TRUE(startupBoxes.empty());
    EXPECT_EQ(skin->calls, (QStringList{"Remove", "Load " + chosen, "Apply za3dividizuv"}));
    // Loading the stored skin writes nothing back.
    EXPECT_EQ(config.readSettings(), stored);

    // With the named file gone, the next start falls back to numbered skin 1, and the box names
    // that file.
    QFile::remove(chosen);
    build();
    ASSERT_EQ(startupBoxes.size(), 1u);
    EXPECT_TRUE(startupBoxes[0].text.contains(skin::numberedSkinFile(1)));
}

TEST_F(SkinTest, OthersCancelledChangesNothing)
{
    // No file is queued, so the chooser cancels: nothing is loaded and no settings file is
    // written.
    action(QStringLiteral("Others1"))->trigger();
    EXPECT_TRUE(skin->calls.isEmpty());
    EXPECT_TRUE(config.readSettings().isEmpty());
}

TEST_F(SkinTest, OthersWithAValidFileStoresIt)
{
    const QString chosen = source(QStringLiteral("fine.skn"));
    files->choices.push_back({chosen});
    action(QStringLiteral("Others2"))->trigger();
    EXPECT_EQ(files->filters, QStringList{QStringLiteral("Skin files(*.skn)|*.skn")});
    EXPECT_EQ(skin->calls, (QStringList{"Remove", "Load " + chosen, "Apply za3dividizuv"}));
    settings::TIniFile ini;
    // The default passed is 1, so reading 0 proves the choice was stored.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("basic"), QStringLiteral("skin"), 1), 0);
    EXPECT_EQ(ini.ReadString(QStringLiteral("basic"), QStringLiteral("skin name"), QString()), chosen);
}

TEST_F(SkinTest, OthersWithoutTheFormReloadsTheStoredSkinAndWritesNothing)
{
    config.writeSettings("[basic]\nskin=6\n");
    const QString bad = source(QStringLiteral("bad.skn"));
    // The fake engine rejects this file, so Apply fails after it has been loaded.
    skin->invalidFiles = {bad};
    files->choices.push_back({bad});
    action(QStringLiteral("Others1"))->trigger();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("This skin is invalid."));
    EXPECT_EQ(boxes->shown[0].caption, QStringLiteral("Information"));
    // After the failed load the stored numbered skin 6 is loaded again, and the setting stays as
    // it was.
    EXPECT_EQ(skin->calls, (QStringList{"Remove", "Load " + bad, "Apply za3dividizuv", "Remove",
                                        "Load " + skin::numberedSkinFile(6), "Apply za3dividizuv"}));
    EXPECT_EQ(config.readSettings(), QByteArray("[basic]\nskin=6\n"));
}

// The skin submenu marks the skin in use, in both menus, as it opens.
TEST_F(SkinTest, TheSkinMenusCheckTheSkinInUse)
{
    const auto checked = [this](const char *menuName) {
        auto *menu = window->findChild<QMenu *>(QLatin1String(menuName));
        EXPECT_NE(menu, nullptr);
        // The check marks are set while the menu opens, so the signal is emitted by hand before
        // reading them.
        emit menu->aboutToShow();
        QStringList names;
        for (QAction *item : menu->actions())
            if (item->isChecked())
                names << item->objectName();
        return names;
    };
    // Without a settings file skin 1 is in use; once another skin is chosen, each of the two menus
    // checks its own entry for it.
    EXPECT_EQ(checked("Selectskin2"), QStringList{QStringLiteral("Skin11")}) << "skin 1 without a settings file";
    action(QStringLiteral("Skin42"))->trigger();
    EXPECT_EQ(checked("Selectskin2"), QStringList{QStringLiteral("Skin41")});
    EXPECT_EQ(checked("Selectskin3"), QStringList{QStringLiteral("Skin42")});

    const QString chosen = source(QStringLiteral("fine.skn"));
    files->choices.push_back({chosen});
    action(QStringLiteral("Others1"))->trigger();
    // Choosing through one menu's Others entry checks the Others entry in the other menu too.
    EXPECT_EQ(checked("Selectskin3"), QStringList{QStringLiteral("Others2")});

    // And it is drawn: the check mark's blue at the right end of the item.
    auto *menu = window->findChild<QMenu *>(QStringLiteral("Selectskin3"));
    menu->popup(QPoint(0, 0));
    const QRect item = menu->actionGeometry(action(QStringLiteral("Others2")));
    // Only a 24-pixel strip at the right end of the item is searched, where the check mark is
    // drawn.
    const QImage image = menu->grab(QRect(item.right() - 24, item.top(), 24, item.height())).toImage();
    bool blue = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blue = blue || image.pixelColor(x, y) == QColor(0, 44, 200);
    EXPECT_TRUE(blue);
    menu->hide();
}

} // namespace
