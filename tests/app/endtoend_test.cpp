/*
 * Runs a real ToWav batch through the real window, worker and audio components, replacing only the
 * skin, message boxes and file chooser. The converted WAV files must match their sources'
 * durations. The launcher is captured so that the output folder is recorded instead of opened.
 */
#include "components/audio/factory.h"
#include "tests/app/window_fixture.h"

#include <QDir>
#include <QProgressBar>
#include <QSignalSpy>

namespace {

// The source's duration as the real reader gives it; -1 when it cannot open it.
int durationOf(const QString &path)
{
    const auto reader = components::createAudioFile();
    reader->OpenFile(path, 0, 1);
    // Gives -1 when the reader reports an error code; the file is closed in either case.
    const int duration = reader->ErrorCode() == 0 ? reader->Duration() : -1;
    reader->CloseFile();
    return duration;
}

TEST(EndToEnd, ToWavBatchThroughTheRealWindowWorkerAndComponents)
{
    // Clears process-wide values before and after the test, so the test neither depends on nor
    // leaks global state.
    resetProcessValues();
    TempConfig config;
    QTemporaryDir out;
    config.writeSettings("[WavOption]\nDir=" + out.path().toUtf8() + "\n");
    std::vector<Launch> launches;
    // Records each launch and reports success instead of opening anything.
    platform::setLauncher([&](const QString &line, int show) {
        launches.push_back({line, show});
        return true;
    });

    MainParts parts = realMainParts();
    auto *skin = new FakeSkin;
    auto *boxes = new ScriptedBoxes;
    auto *files = new ChosenFiles;
    // The parts take ownership of the fakes; the raw pointers are kept only to script and inspect
    // them.
    parts.skin.reset(skin);
    parts.messages.reset(boxes);
    parts.files.reset(files);
    Tfm_main window(std::move(parts));
    // Drops any boxes shown while the window was being built.
    boxes->shown.clear();

    const QString mono = testMedia(QStringLiteral("mono22_tagless.mp3"));
    const QString stereo = testMedia(QStringLiteral("cbr_tagless.mp3"));
    // One dialog choice holds both files; the list is expected to show cbr_tagless.mp3 first,
    // although it was chosen second.
    files->choices.push_back({mono, stereo});
    QSignalSpy ended(&window, &Tfm_main::workerEnded);
    skin->click(QStringLiteral("towav"));
    // Allows up to two minutes for the real conversion to finish.
    ASSERT_TRUE(ended.wait(120000));

    EXPECT_TRUE(boxes->shown.empty());
    ASSERT_EQ(window.suilv_main->topLevelItemCount(), 2);
    EXPECT_EQ(window.suilv_main->topLevelItem(0)->text(0), QStringLiteral("cbr_tagless.mp3"));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(window.suilv_main->topLevelItem(row)->text(5), QStringLiteral("finish"));
    EXPECT_EQ(window.suiprb_main->value(), 0);
    EXPECT_FALSE(IsConverting);
    EXPECT_FALSE(ToWavRunning);
    for (const QString &source : {mono, stereo}) {
        // The output is named by the source's complete base name plus .wav, inside the configured
        // folder.
        const QString wav = QDir(out.path()).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".wav"));
        const int expected = durationOf(source);
        ASSERT_GT(expected, 0);
        // The durations may differ by up to 100 in Duration's units.
        EXPECT_NEAR(durationOf(wav), expected, 100) << wav.toStdString();
    }
    EXPECT_EQ(launches, (std::vector<Launch>{{QStringLiteral("explorer ") + out.path(), 3}}));
    platform::setLauncher({});
    resetProcessValues();
}

} // namespace
