/*
 * Builds the main window over fakes for the app tests. MainParts takes each fake by unique_ptr, so
 * the window owns it while take leaves a raw pointer in the fixture for the tests to script and
 * read; those pointers are only good while that window lives. build can run again inside a test,
 * destroying the old window and fakes and making new ones. SetUp and TearDown reset the process
 * flags and the launcher around each test, and the helpers make source files, queue choices and
 * click, and wait for workers to end.
 */
#pragma once
#include "app/appglobals.h"
#include "app/mainform.h"
#include "app/menus.h"
#include "engine/globals.h"
#include "platform/launch.h"
#include "support/temp_config.h"
#include "tests/app/fakes.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// One recorded launch; equality lets a whole list of launches be compared at once.
struct Launch {
    QString commandLine;
    int showCode;
    bool operator==(const Launch &o) const { return commandLine == o.commandLine && showCode == o.showCode; }
};

// These flags are process-wide, so they are reset both before and after each test to keep a job's
// state from reaching the next test.
inline void resetProcessValues()
{
    IsConverting = false;
    JobKind = engine::JobKind::None;
    NormalizeRunning = ToWavRunning = ToMp3Running = false;
    ClosingOnError = false;
}

// A main window over fakes: scripted boxes and files, recorded launches,
// a fake skin engine and fake workers, in a private settings folder.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProcessValues();
        // openerFound is read at each launch, so a test may change it after SetUp.
        platform::setLauncher([this](const QString &line, int show) {
            launches.push_back({line, show});
            return openerFound;
        });
        build();
    }

    // A new window over new fakes, as at program start.
    void build()
    {
        // The old window goes first: it owns the previous fakes, whose raw pointers are about to
        // be replaced.
        window.reset();
        MainParts parts;
        parts.audioFileRead = take(reader);
        parts.audioFileWrite = take(writer);
        parts.audioTransform = std::make_unique<NoTransform>();
        parts.audioInformation = std::make_unique<NoInformation>();
        // With the real engine the skin pointer stays null, so applySkin and startJob must not be
        // used.
        if (realSkin) {
            skin = nullptr;
            parts.skin = components::createSkinEngine();
        } else {
            parts.skin = take(skin);
        }
        parts.messages = take(boxes);
        parts.files = take(files);
        parts.workers = take(workers);
        window = std::make_unique<Tfm_main>(std::move(parts));
        // Boxes shown while the window was built are moved aside, so boxes->shown holds only what
        // the test causes.
        startupBoxes = std::move(boxes->shown);
        boxes->shown.clear();
    }

    void TearDown() override
    {
        // Workers still alive are released before the window is destroyed; with no window the
        // workers pointer is not used at all.
        for (const auto &made : window ? workers->created : std::vector<FakeWorkers::Created>{})
            if (made.worker)
                static_cast<FakeWorker *>(made.worker.data())->released = true;
        window.reset();
        platform::setLauncher({});
        resetProcessValues();
    }

    template <typename T>
    std::unique_ptr<T> take(T *&raw)
    {
        auto owned = std::make_unique<T>();
        raw = owned.get();
        return owned;
    }

    // A file of that size, known to the fake reader when valid.
    QString source(const QString &name, qint64 bytes = 1000, bool valid = true, int frequency = 44100, int channels = 2)
    {
        // Files live in a temporary folder; resize gives them the asked size, and only valid ones
        // are registered with the reader, with their frequency and channels.
        const QString path = media.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(bytes);
        if (valid)
            reader->sources.insert(path, {frequency, channels});
        return path;
    }

    QAction *action(const QString &name) { return window->findChild<QAction *>(name); }

    // Numbered skin 1 applied, every record so far forgotten.
    void applySkin()
    {
        action(QStringLiteral("Skin11"))->trigger();
        skin->calls.clear();
        skin->visibility.clear();
        boxes->shown.clear();
    }

    void startJob(const QString &button, const QStringList &chosen)
    {
        // The choice is queued before the click, so the dialog the click opens takes it.
        files->choices.push_back(chosen);
        skin->click(button);
    }

    bool waitForWorkerEnd()
    {
        // Every worker has ended once each QPointer is null; qWaitFor gives false if that does not
        // happen within its timeout.
        return QTest::qWaitFor([this] {
            return std::all_of(workers->created.begin(), workers->created.end(),
                               [](const auto &made) { return made.worker.isNull(); });
        });
    }

    QString rowText(int row, int column) { return window->suilv_main->topLevelItem(row)->text(column); }

    TempConfig config;
    QTemporaryDir media;
    ListingAudioFile *reader = nullptr;
    ListingAudioFile *writer = nullptr;
    FakeSkin *skin = nullptr;
    ScriptedBoxes *boxes = nullptr;
    ChosenFiles *files = nullptr;
    FakeWorkers *workers = nullptr;
    std::unique_ptr<Tfm_main> window;
    std::vector<Launch> launches;
    bool openerFound = true; // what the recorded launches report
    std::vector<ScriptedBoxes::Box> startupBoxes;
    bool realSkin = false; // the skin engine instead of the fake one
};
