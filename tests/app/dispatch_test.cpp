/*
 * Tests what each named skin object does when clicked, as a list of effects: launches, file-dialog
 * filters, message boxes, open menus and minimizing. Parameterized cases pair an object name with
 * its expected effects, joined by semicolons; unknown or disabled names expect none. The overlay
 * cases start a job, change the skin during it and then press stop, checking the order of the
 * visibility calls each step makes on the skin's objects. The stop cases cover a stop before the
 * worker has begun, a skin change while idle, and a skin that is missing or lacks an overlay.
 */
#include "app/appglobals.h"
#include "platform/paths.h"
#include "skin/skinselect.h"
#include "tests/app/window_fixture.h"

#include <QMenu>
#include <QProgressBar>

namespace {

// What a click did, as one text per effect.
class Dispatch : public WindowTest, public ::testing::WithParamInterface<std::pair<const char *, QString>> {
protected:
    // Effects come in a fixed order: launches, then dialogs, boxes, open menus and the minimized
    // state. For a dialog only the second '|' field of its filter is kept, so a filter whose
    // second field is *.mp3 gives "dialog *.mp3". Menu positions are taken relative to the window,
    // so they do not depend on where the window was moved.
    QStringList effects()
    {
        QStringList list;
        for (const Launch &l : launches)
            list << QStringLiteral("launch %1 %2").arg(l.commandLine).arg(l.showCode);
        for (const QString &filter : files->filters)
            list << QStringLiteral("dialog ") + filter.section(QLatin1Char('|'), 1, 1);
        for (const auto &box : boxes->shown)
            list << QStringLiteral("box ") + box.text;
        for (QMenu *menu : {window->pm_setting, window->pm_help})
            if (menu->isVisible())
                list << QStringLiteral("menu %1 at %2,%3").arg(menu->objectName()).arg(menu->x() - window->x()).arg(menu->y() - window->y());
        if (window->isMinimized())
            list << QStringLiteral("minimized");
        return list;
    }

    // Closes both menus before the base teardown, because the menu cases leave one open.
    void TearDown() override
    {
        window->pm_setting->close();
        window->pm_help->close();
        WindowTest::TearDown();
    }
};

// Where the shipped skins put the two menu buttons.
QRectF shippedBounds(const QString &name)
{
    // Only setting and help_button get bounds; every other name gets an empty rect.
    if (name == QLatin1String("setting"))
        return {15, 34, 52, 22};
    return name == QLatin1String("help_button") ? QRectF(69, 34, 40, 22) : QRectF();
}

TEST_P(Dispatch, ButtonNameRunsItsCommandOnly)
{
    // The window is shown at a fixed place so that menu offsets can be compared. For setting, the
    // bounds 15,34 with height 22 should open pm_setting at 15,56, the left edge just under the
    // button.
    window->move(100, 80);
    window->show();
    const QString name = QString::fromLatin1(GetParam().first);
    skin->click(name, shippedBounds(name));
    EXPECT_EQ(effects().join(QLatin1Char(';')), GetParam().second);
    // Every command has a name for screen readers and tooltips.
    EXPECT_EQ(skin->titles.value(name).isEmpty(), GetParam().second.isEmpty() && name != QLatin1String("stop"));
}

using MenuPlace = Dispatch;

TEST_F(MenuPlace, MenusOpenUnderTheirButtonsWhereverTheSkinPutsThem)
{
    window->move(100, 80);
    window->show();
    skin->click(QStringLiteral("help_button"), QRectF(300, 200, 40, 20));
    // The bounds 300,200 with height 20 put the menu at 300,220, so the menu follows the clicked
    // object's bounds and not a fixed place.
    EXPECT_EQ(effects(), QStringList{QStringLiteral("menu pm_help at 300,220")});
}

// Names are matched exactly: Towav, the disabled overlays and the empty name do nothing. The web
// case expects homePageCommandLine() with show code 5, while help uses 3.
INSTANTIATE_TEST_SUITE_P(
    Names, Dispatch,
    ::testing::Values(std::pair{"help", QStringLiteral("launch hh help\\zo3&rev.chm 3")},
                      std::pair{"normalize", QStringLiteral("dialog *.mp3")},
                      std::pair{"towav", QStringLiteral("dialog *.mp3")},
                      std::pair{"tomp3", QStringLiteral("dialog *.wav")},
                      std::pair{"setting", QStringLiteral("menu pm_setting at 15,56")},
                      std::pair{"help_button", QStringLiteral("menu pm_help at 69,56")},
                      std::pair{"quit", QStringLiteral("box Are you sure to quit?")},
                      std::pair{"minimize", QStringLiteral("minimized")},
                      std::pair{"web", QStringLiteral("launch ") + homePageCommandLine() + QStringLiteral(" 5")},
                      // No job runs: stop has nothing to stop.
                      std::pair{"stop", QString()}, std::pair{"towav_disable", QString()},
                      std::pair{"stop_disable", QString()}, std::pair{"Towav", QString()},
                      std::pair{"", QString()}));

// One job button: the kind it must set in JobKind, the visibility logs expected at start, after a
// skin change during the job and after stop, and the folder that stop opens with explorer.
struct JobCase {
    const char *button;
    engine::JobKind kind;
    QStringList start, restore, end;
    const char *outputDir;
};

class Overlays : public WindowTest, public ::testing::WithParamInterface<JobCase> {};

TEST_P(Overlays, StartSkinChangeAndStopEachSetTheirCallsInOrder)
{
    // Both output folders are written first, so stop must pick the one that matches the job,
    // /out/mp3 or /out/wav.
    const JobCase &job = GetParam();
    config.writeSettings("[Mp3Option]\nDir=/out/mp3\n[WavOption]\nDir=/out/wav\n");
    applySkin();
    startJob(QString::fromLatin1(job.button), {source(QStringLiteral("a.x")), source(QStringLiteral("b.x"))});
    EXPECT_EQ(skin->visibility, job.start);
    EXPECT_EQ(JobKind, job.kind);

    // During a job the skin change must remove the skin, load numbered skin 3 and apply it, and
    // only then put back the overlays of the running job.
    skin->visibility.clear();
    IsConverting = true;
    action(QStringLiteral("Skin32"))->trigger();
    EXPECT_EQ(skin->calls, (QStringList{"Remove", "Load " + skin::numberedSkinFile(3), "Apply za3dividizuv"}));
    EXPECT_EQ(skin->visibility, job.restore);

    skin->visibility.clear();
    // currentRow reads this field, so stop should mark row 1 stopped and row 0, the row before it,
    // unconvert.
    static_cast<FakeWorker *>(workers->created[0].worker.data())->row = 1;
    window->setProgress(40);
    // The reader's call count is taken just before stop so the test can show that stop made no
    // reader calls of its own.
    const qsizetype readerCalls = reader->calls.size();
    skin->click(QStringLiteral("stop"));
    EXPECT_EQ(skin->visibility, job.end);
    EXPECT_EQ(rowText(1, 5), QStringLiteral("stopped"));
    EXPECT_EQ(rowText(0, 5), QStringLiteral("unconvert"));
    EXPECT_EQ(window->suiprb_main->value(), 0);
    EXPECT_FALSE(IsConverting);
    // The worker closes the row's files itself: Stop never waits for them.
    EXPECT_EQ(reader->calls.size(), readerCalls);
    EXPECT_EQ(writer->closeCount(), 0);
    EXPECT_TRUE(static_cast<FakeWorker *>(workers->created[0].worker.data())->stopRequested);
    EXPECT_EQ(launches, (std::vector<Launch>{{QStringLiteral("explorer ") + job.outputDir, 3}}));

    // A second click on the uncovered stop does nothing more.
    skin->click(QStringLiteral("stop"));
    // The first stop already opened the output folder; a second click must not launch it again.
    EXPECT_EQ(launches.size(), 1u);
}

// The start log hides stop_disable, shows the job's own click overlay and covers the other two
// buttons. The end log reverses each of these, in a different order.
INSTANTIATE_TEST_SUITE_P(
    Jobs, Overlays,
    ::testing::Values(
        JobCase{"normalize", engine::JobKind::Normalize,
                {"stop_disable hidden", "normalize_click shown", "towav_disable shown", "tomp3_disable shown"},
                {"normalize_click shown", "stop_disable hidden", "towav_disable shown", "tomp3_disable shown"},
                {"normalize_click hidden", "stop_disable shown", "tomp3_disable hidden", "towav_disable hidden"},
                "/out/mp3"},
        JobCase{"towav", engine::JobKind::ToWav,
                {"stop_disable hidden", "towav_click shown", "tomp3_disable shown", "normalize_disable shown"},
                {"towav_click shown", "stop_disable hidden", "tomp3_disable shown", "normalize_disable shown"},
                {"towav_click hidden", "stop_disable shown", "normalize_disable hidden", "tomp3_disable hidden"},
                "/out/wav"},
        JobCase{"tomp3", engine::JobKind::ToMp3,
                {"stop_disable hidden", "tomp3_click shown", "normalize_disable shown", "towav_disable shown"},
                {"tomp3_click shown", "stop_disable hidden", "normalize_disable shown", "towav_disable shown"},
                {"tomp3_click hidden", "stop_disable shown", "towav_disable hidden", "normalize_disable hidden"},
                "/out/mp3"}));

using StopTest = WindowTest;

TEST_F(StopTest, StopBeforeTheWorkerBeganMarksTheFirstRowAndOpensTheDefaultFolder)
{
    // The worker has not begun a row, so row 0 is marked stopped. No output folder is configured,
    // so the default one is opened.
    startJob(QStringLiteral("towav"), {source(QStringLiteral("a.mp3")), source(QStringLiteral("b.mp3"))});
    skin->click(QStringLiteral("stop"));
    EXPECT_EQ(rowText(0, 5), QStringLiteral("stopped"));
    EXPECT_EQ(launches, (std::vector<Launch>{{QStringLiteral("explorer ") + platform::defaultOutputDirectory(), 3}}));
}

TEST_F(StopTest, ASkinChangeWhileIdleTouchesNoOverlay)
{
    // With no job running, the skin change must make no visibility calls, though it still saves
    // skin=3.
    applySkin();
    action(QStringLiteral("Skin31"))->trigger();
    EXPECT_TRUE(skin->visibility.isEmpty());
    EXPECT_TRUE(config.readSettings().contains("skin=3"));
}

TEST_F(StopTest, NoSkinOrAMissingOverlayIsHarmless)
{
    // No skin has been applied, so stop has no objects to change.
    startJob(QStringLiteral("tomp3"), {source(QStringLiteral("a.wav"))});
    skin->click(QStringLiteral("stop"));
    EXPECT_TRUE(skin->visibility.isEmpty());
    ASSERT_TRUE(waitForWorkerEnd());

    applySkin();
    // With towav_click missing, its entry is left out of the log and the other overlays are still
    // set.
    skin->missingObjects = {QStringLiteral("towav_click")};
    startJob(QStringLiteral("towav"), {source(QStringLiteral("b.mp3"))});
    EXPECT_EQ(skin->visibility, (QStringList{"stop_disable hidden", "tomp3_disable shown", "normalize_disable shown"}));
}

} // namespace
