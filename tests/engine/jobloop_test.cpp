/*
 * Runs whole batches of each job through a real worker wired to FakeRig's scripted components and
 * recording host. Each test then checks the calls in the shared log, the rows' states and reasons,
 * and the files left on disk. The JobLoop fixture keeps its settings in a temporary config, writes
 * the sources beside it and points both option sections at out/. run builds the worker and starts
 * a BatchRun whose stop and current-row callbacks reach that worker. FrontEndStop then drives the
 * worker from the test's thread, so a host callback can ask for Stop at a chosen moment.
 * Parameterised suites vary output names, settings keys and loudness choices.
 */
#include "engine/frontend.h"
#include "engine/globals.h"
#include "engine/jobworker.h"
#include "fakes.h"
#include "settings/inifile.h"
#include "support/files.h"
#include "support/temp_config.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <QFileInfo>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <memory>

namespace {

using Lines = std::vector<std::string>;

// This is the last overlays line of an idle ToWav job: its own entry ends in _click and the other
// three end in _disable. The MP3 and Normalize lines below follow the same pattern.
const std::string WavIdle = "overlays normalize_disable,towav_click,tomp3_disable,stop_disable :"
                            " towav_click=0 stop_disable=1 normalize_disable=0 tomp3_disable=0";
const std::string Mp3Idle = "overlays normalize_disable,towav_disable,tomp3_click,stop_disable :"
                            " tomp3_click=0 stop_disable=1 towav_disable=0 normalize_disable=0";
const std::string NormalizeIdle = "overlays normalize_click,towav_disable,tomp3_disable,stop_disable :"
                                  " normalize_click=0 stop_disable=1 tomp3_disable=0 towav_disable=0";

// A batch over source files in a temporary folder, converted into out/.
class JobLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both job sections write into out/ and have fades switched off, so a default run logs no
        // fade step.
        out = config.dir() + QStringLiteral("/out");
        QDir().mkpath(out);
        settings::TIniFile ini;
        ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Dir"), out);
        ini.WriteString(QStringLiteral("Mp3Option"), QStringLiteral("Dir"), out);
        ini.WriteBool(QStringLiteral("WavOption"), QStringLiteral("Fade"), false);
        ini.WriteBool(QStringLiteral("Mp3Option"), QStringLiteral("Fade"), false);
    }

    // A listed source at 44.1 kHz; exists on disk unless told otherwise.
    QString addSource(const QString &name, bool onDisk = true, int seconds = 1)
    {
        const QString path = config.dir() + QLatin1Char('/') + name;
        if (onDisk) {
            EXPECT_TRUE(writeFile(path, "source " + name.toUtf8()));
        }
        // The script holds the length in frames at 44100 per second and the duration in
        // milliseconds. A file left off disk is still listed, which is how the tests make a moved
        // source.
        SourceScript s;
        s.length = 44100 * seconds;
        s.duration = 1000 * seconds;
        rig.reader.sources[path] = s;
        rig.host.addRow(path);
        return path;
    }

    void run(engine::JobKind kind)
    {
        // A fresh worker is made for each run and kept in the fixture, so the stop and current-row
        // callbacks handed to the batch can reach it.
        worker = engine::createWorker(kind, rig.context);
        engine::BatchRun batch;
        batch.start(kind, {[this] { worker->requestStop(); }, [this] { return worker->currentRow(); }});
        // FrontEndStop starts the worker and, when the worker asks, hands Stop to stopFront on
        // this thread; 20 s is the limit for the whole batch.
        ASSERT_TRUE(stop.runWorker(*worker, batch, stopFront, 20000));
        batch.end();
        // Once the batch has ended, neither the global converting flag nor the job's own running
        // flag may still be set.
        EXPECT_FALSE(IsConverting.load());
        EXPECT_FALSE(engine::jobKindInfo(kind).running->load());
    }

    // Stop, when the progress of a file reaches percent.
    void stopAt(int percent)
    {
        // Only the first progress value at or above percent hands over Stop, because later calls
        // to fromWorker do nothing; meanwhile the worker waits until Stop has been given.
        rig.host.onProgress = [this, percent](int p) {
            if (p >= percent)
                stop.fromWorker();
        };
    }

    QString state(int row) const { return rig.host.states.at(size_t(row)); }
    // This is the line the host logs when the worker opens out/ at the end of a batch.
    std::string launchLine() const { return "launch explorer " + out.toStdString() + " 3"; }

    // Its folder holds the sources and out/.
    TempConfig config;
    QString out;
    FakeRig rig;
    // It is given to runWorker, so whatever Stop itself shows lands here and stays out of the
    // worker's log.
    RecordingStopFront stopFront{rig.host};
    FrontEndStop stop;
    std::unique_ptr<JobWorker> worker;
};

TEST_F(JobLoop, OneFileRunsEveryStepInOrder)
{
    const QString a = addSource(QStringLiteral("a.mp3"));
    run(engine::JobKind::ToWav);
    const std::string wav = (out + QStringLiteral("/a.wav")).toStdString();
    // The source lasts 1 s (44100 frames), so a single read of 88200 frames takes all of it. The
    // tags are stored while the output is still open, and they are written only after it is closed
    // and before the row is finished.
    EXPECT_EQ(rig.log.lines(),
              (Lines{"readtags " + a.toStdString(), "reader open " + a.toStdString(), "reader configure 0 3",
                     "writer waveformat 44100 2 16", "state 0 Converting",
                     "writer create " + wav, "writer inputformat 44100 2", "progress 0", "reader read 88200",
                     "writer write 88200", "progress 100", "reader close", "tagonstore " + wav, "writer close",
                     "progress 0", "writetags " + wav, "state 0 finish", WavIdle, launchLine()}));
}

TEST_F(JobLoop, EmptyListClearsFlagsResetsOverlaysAndOpensFolder)
{
    run(engine::JobKind::ToMp3);
    // With no rows, the worker still resets the overlays, sets progress to zero and opens the
    // output folder.
    EXPECT_EQ(rig.log.lines(), (Lines{Mp3Idle, "progress 0", launchLine()}));
}

TEST_F(JobLoop, MovedSourceEndsTheBatch)
{
    addSource(QStringLiteral("a.mp3"));
    // b.mp3 is listed but not on disk. The worker finds it gone on reaching row 1, so c is never
    // opened and both rows stay unconvert.
    addSource(QStringLiteral("b.mp3"), false);
    addSource(QStringLiteral("c.mp3"));
    run(engine::JobKind::Normalize);
    EXPECT_EQ(state(0), "finish");
    EXPECT_EQ(state(1), "unconvert");
    EXPECT_EQ(state(2), "unconvert");
    // The message quotes only b's file name, under the title the worker gives.
    EXPECT_EQ(rig.log.with("message "), Lines{"Velmora|b.mp3 has been moved"});
    EXPECT_EQ(rig.log.with("reader open ").size(), 1u);
    EXPECT_TRUE(rig.log.contains(NormalizeIdle));
    EXPECT_TRUE(rig.log.contains(launchLine()));
}

TEST_F(JobLoop, OverwriteNoKeepsRowAndFile)
{
    addSource(QStringLiteral("a.mp3"));
    addSource(QStringLiteral("b.mp3"));
    const QString existing = out + QStringLiteral("/a.wav");
    ASSERT_TRUE(writeFile(existing, "old"));
    // answers stays empty, so the overwrite question gets No. The old file keeps its bytes, row 0
    // stays unconvert and the batch goes on to b.
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("ask "), Lines{"ERROR|" + existing.toStdString() + " is already exist.Overwrite?"});
    EXPECT_EQ(readFile(existing), "old");
    EXPECT_EQ(state(0), "unconvert");
    EXPECT_EQ(state(1), "finish");
}

// The engine changes no file's mode: the name may be one of several hard
// links, and the writer gives the replacing file its own.
TEST_F(JobLoop, OverwriteYesReplacesAReadOnlyFileWithoutChangingItsMode)
{
    addSource(QStringLiteral("a.mp3"));
    const QString existing = out + QStringLiteral("/a.mp3");
    ASSERT_TRUE(writeFile(existing, "old"));
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther;
    QFile::setPermissions(existing, readOnly);
    // QFile's User bits describe the running user's access, which depends on who runs the test;
    // masking them out leaves only the owner, group and other bits to compare.
    const auto modeBits = [&] { return QFile::permissions(existing) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser); };
    // One Yes answers the overwrite question for a's output, which the fake writer then fills with
    // its own text.
    rig.host.answers = {true};
    run(engine::JobKind::ToMp3);
    EXPECT_EQ(readFile(existing), "new output");
    EXPECT_EQ(modeBits(), readOnly);
    EXPECT_EQ(state(0), "finish");
}

TEST_F(JobLoop, SourceThatCannotBeOpenedFails)
{
    const QString a = addSource(QStringLiteral("a.mp3"));
    addSource(QStringLiteral("b.mp3"));
    // Only a's script fails to open; that row fails with the reason it gives, and b still
    // finishes.
    rig.reader.sources[a].openFails = true;
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("message "), Lines{"ERROR!|Failed to open file " + a.toStdString()});
    EXPECT_EQ(rig.host.reasons, (std::map<int, QString>{{0, QStringLiteral("Failed to open file ") + a}}));
    EXPECT_EQ(state(0), "failed");
    EXPECT_EQ(state(1), "finish");
}

struct NameCase {
    const char *name;
    engine::JobKind kind;
    const char *output;
};

std::ostream &operator<<(std::ostream &os, const NameCase &c)
{
    return os << c.name;
}

class OutputNames : public JobLoop, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OutputNames, LastExtensionReplacedByTheJobsEnding)
{
    // take.1.mp3 loses only its last extension, while noext has none and simply gets the job's
    // ending appended.
    addSource(QStringLiteral("take.1.mp3"));
    addSource(QStringLiteral("noext"));
    run(GetParam().kind);
    const std::string ending = GetParam().output;
    EXPECT_EQ(rig.log.with("writer create "),
              (Lines{out.toStdString() + "/take.1" + ending, out.toStdString() + "/noext" + ending}));
}

// Each case is named after its job.
INSTANTIATE_TEST_SUITE_P(Jobs, OutputNames,
                         ::testing::Values(NameCase{"ToWav", engine::JobKind::ToWav, ".wav"}, NameCase{"ToMp3", engine::JobKind::ToMp3, ".mp3"},
                                           NameCase{"Normalize", engine::JobKind::Normalize, "_NOM.mp3"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(JobLoop, UnsupportedFormatEndsTheBatchAndFailsTheRow)
{
    addSource(QStringLiteral("a.wav"));
    addSource(QStringLiteral("b.wav"));
    addSource(QStringLiteral("c.wav"));
    // A writer that supports no MP3 format stops the whole batch at row 0: no output is created
    // and the folder is not opened.
    rig.writer.formatSupported = false;
    run(engine::JobKind::ToMp3);
    EXPECT_EQ(rig.log.with("message "), Lines{"ERROR|Not support this MP3 format"});
    EXPECT_EQ(rig.host.reasons, (std::map<int, QString>{{0, QStringLiteral("Not support this MP3 format")}}));
    EXPECT_EQ(state(0), "failed");
    EXPECT_EQ(state(1), "unconvert");
    EXPECT_EQ(state(2), "unconvert");
    EXPECT_TRUE(rig.log.with("writer create ").empty());
    EXPECT_TRUE(rig.log.with("launch ").empty());
    const Lines lines = rig.log.lines();
    // The batch ends on the idle overlays followed by a zero progress, with no launch after them.
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{Mp3Idle, "progress 0"}));
}

TEST_F(JobLoop, StopDuringAFileLeavesTheRowStopped)
{
    addSource(QStringLiteral("a.mp3"), true, 10);
    addSource(QStringLiteral("b.mp3"), true, 10);
    // Each 10 s source is read in 2 s blocks, so progress reaches 20 and then 40 after the second
    // read. Stop is given there, and no third block is read.
    stopAt(40);
    run(engine::JobKind::ToWav);
    EXPECT_EQ(state(0), "stopped");
    EXPECT_EQ(state(1), "unconvert");
    EXPECT_TRUE(rig.log.with("writetags ").empty());
    // Stop opens the folder; the worker then opens none.
    EXPECT_TRUE(rig.log.with("launch ").empty());
    // The folder is opened through Stop's front end, with the same command and show code the
    // worker itself would use.
    EXPECT_EQ(stopFront.launched, std::vector<QString>{QStringLiteral("explorer ") + out + QStringLiteral(" 3")});
    EXPECT_EQ(rig.log.with("reader read ").size(), 2u);
    // Even after Stop, the worker's last logged call is the idle overlays.
    EXPECT_EQ(rig.log.lines().back(), WavIdle);
}

TEST_F(JobLoop, SourceAndOutputTheSameFileIsNotTouched)
{
    // The WAV output folder is the folder that holds the sources, so the output name for a.wav is
    // a.wav itself.
    settings::TIniFile().WriteString(QStringLiteral("WavOption"), QStringLiteral("Dir"), config.dir());
    const QString a = addSource(QStringLiteral("a.wav"));
    addSource(QStringLiteral("b.mp3"));
    const QByteArray before = readFile(a);
    run(engine::JobKind::ToWav);
    const QString message = QStringLiteral("Failed to create Wavfile ") + a + QStringLiteral(" (the name is a source file of this batch)");
    EXPECT_EQ(rig.log.with("message "), Lines{"ERROR!|" + message.toStdString()});
    EXPECT_EQ(rig.host.reasons, (std::map<int, QString>{{0, message}}));
    // The single create is b.wav's. a.wav is refused before any question, even though a file
    // already stands under its name.
    EXPECT_EQ(rig.log.with("writer create ").size(), 1u);
    EXPECT_TRUE(rig.log.with("ask ").empty());
    EXPECT_EQ(readFile(a), before);
    EXPECT_EQ(state(0), "failed");
    EXPECT_EQ(state(1), "finish");
}

#ifndef _WIN32
// Whatever an output name reaches, a later source by a link or this row's
// own by a hard link, it is refused without a question and nothing is read.
TEST_F(JobLoop, AnOutputNameReachingASourceThroughALinkFailsTheRow)
{
    addSource(QStringLiteral("a.mp3"));
    const QString b = addSource(QStringLiteral("b.mp3"));
    // a.wav in out/ is a symbolic link to b, a later source, while b.wav is a hard link to b, the
    // output of b's own row.
    ASSERT_TRUE(QFile::link(b, out + QStringLiteral("/a.wav")));
    ASSERT_EQ(::link(QFile::encodeName(b).constData(), QFile::encodeName(out + QStringLiteral("/b.wav")).constData()), 0);
    const QByteArray before = readFile(b);
    // Two Yes answers are ready, yet the test expects neither of them to be asked for.
    rig.host.answers = {true, true};
    run(engine::JobKind::ToWav);
    EXPECT_EQ(state(0), "failed");
    EXPECT_EQ(state(1), "failed");
    EXPECT_TRUE(rig.log.with("ask ").empty());
    EXPECT_TRUE(rig.log.with("writer create ").empty());
    EXPECT_EQ(readFile(b), before);
    for (int row : {0, 1})
        EXPECT_TRUE(rig.host.reasons.at(row).endsWith(QStringLiteral(" (the name is a source file of this batch)")));
}

// A dangling link is a name taken like any other: asked about, and No
// leaves it, creating nothing where it points.
TEST_F(JobLoop, ADanglingLinkAtTheOutputNameIsAskedAbout)
{
    addSource(QStringLiteral("a.mp3"));
    // planted.wav does not exist, so the link at a.wav points nowhere.
    const QString planted = config.dir() + QStringLiteral("/planted.wav");
    const QString link = out + QStringLiteral("/a.wav");
    ASSERT_TRUE(QFile::link(planted, link));
    rig.host.answers = {false};
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("ask "), Lines{"ERROR|" + link.toStdString() + " is already exist.Overwrite?"});
    EXPECT_EQ(state(0), "unconvert");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFile::exists(planted));
}
#endif

// An empty or relative folder would put outputs in the root or wherever the
// program was started: the row fails saying so, and no folder is made.
class UnusableFolder : public JobLoop, public ::testing::WithParamInterface<const char *> {};

TEST_P(UnusableFolder, FailsEachRowSayingWhy)
{
    // The empty value is an unset folder and relative/out is a path that is not absolute; both are
    // written into the WAV section.
    const QString folder = QString::fromUtf8(GetParam());
    settings::TIniFile().WriteString(QStringLiteral("WavOption"), QStringLiteral("Dir"), folder);
    addSource(QStringLiteral("a.mp3"));
    run(engine::JobKind::ToWav);
    EXPECT_EQ(state(0), "failed");
    EXPECT_TRUE(rig.log.with("writer create ").empty());
    EXPECT_TRUE(rig.log.with("launch ").empty());
    const QString reason = rig.host.reasons.at(0);
    EXPECT_TRUE(reason.endsWith(folder.isEmpty() ? QStringLiteral("(no output folder is set)")
                                                 : QStringLiteral("relative/out is not a full path)")))
        << reason.toStdString();
    // The relative path would resolve against the test's current folder, so nothing may have been
    // created there.
    EXPECT_FALSE(QDir(QStringLiteral("relative")).exists());
}

INSTANTIATE_TEST_SUITE_P(JobLoop, UnusableFolder, ::testing::Values("", "relative/out"));

// Stopped while it would replace an earlier file, the output is dropped so
// that the earlier file stays whole; with nothing before, the shorter file
// is kept.
class StopOverEarlier : public JobLoop, public ::testing::WithParamInterface<bool> {};

TEST_P(StopOverEarlier, DropsTheOutputOnlyOverAnEarlierFile)
{
    const bool earlier = GetParam();
    if (earlier) {
        // With earlier set, a.wav exists before the run and the single Yes lets the job write over
        // it; without it, the Yes goes unused.
        ASSERT_TRUE(writeFile(out + QStringLiteral("/a.wav"), "old"));
    }
    addSource(QStringLiteral("a.mp3"), true, 10);
    rig.host.answers = {true};
    stopAt(40);
    run(engine::JobKind::ToWav);
    EXPECT_EQ(state(0), "stopped");
    // Abandon drops the output so the earlier file survives, while close keeps the partial file
    // when nothing stood there before.
    EXPECT_EQ(rig.log.with("writer abandon").size(), earlier ? 1u : 0u);
    EXPECT_EQ(rig.log.with("writer close").size(), earlier ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(JobLoop, StopOverEarlier, ::testing::Bool());

// A hand-edited file's normalize size and fades beyond what makes sense are
// taken as the nearest allowed value: never silence, never a fade of a day.
struct ClampCase {
    const char *name;
    int normalizeSize, fadeIn, fadeOut;
    int seconds;                          // of the source
    std::vector<std::string> firstReads;  // frames asked
    const char *normalized;               // percent, or null when not normalised
};

// Failures name each case by its name field.
void PrintTo(const ClampCase &c, std::ostream *os) { *os << c.name; }

class SettingsClamp : public JobLoop, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(SettingsClamp, TakesTheNearestAllowedValue)
{
    const ClampCase &c = GetParam();
    settings::TIniFile ini;
    ini.WriteInteger(QStringLiteral("WavOption"), QStringLiteral("Normalizesize"), c.normalizeSize);
    ini.WriteInteger(QStringLiteral("WavOption"), QStringLiteral("Fade In"), c.fadeIn);
    ini.WriteInteger(QStringLiteral("WavOption"), QStringLiteral("Fade Out"), c.fadeOut);
    ini.WriteBool(QStringLiteral("WavOption"), QStringLiteral("Fade"), true);
    ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Normalize"), c.normalized ? QStringLiteral("yes") : QStringLiteral("no"));
    // Format is set to suited so that only the Normalize key decides normalising; CD quality would
    // normalise anyway.
    ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Format"), QStringLiteral("suited"));
    addSource(QStringLiteral("a.mp3"), true, c.seconds);
    run(engine::JobKind::ToWav);
    const Lines reads = rig.log.with("reader read ");
    ASSERT_GE(reads.size(), c.firstReads.size());
    // Only the first reads are compared. The fade-in block's size shows the fade-in after
    // clamping, while later reads depend on the source length.
    EXPECT_EQ(Lines(reads.begin(), reads.begin() + std::ptrdiff_t(c.firstReads.size())), c.firstReads);
    const Lines normalized = rig.log.with("normalize ");
    if (c.normalized) {
        ASSERT_FALSE(normalized.empty());
        // The percent is matched as a whole word in the first normalize line by padding both with
        // spaces, so 1 cannot match 100.
        EXPECT_NE((normalized.front() + " ").find(std::string(" ") + c.normalized + " "), std::string::npos)
            << normalized.front();
    }
}

// A fade-in of -5 becomes 0, so the first read asks for 0 frames. With a 3700 s source, a fade-out
// of 99999 s is held to an hour, and the reads become the 1 s fade-in followed by 2 s blocks.
INSTANTIATE_TEST_SUITE_P(
    JobLoop, SettingsClamp,
    ::testing::Values(ClampCase{"NormalizeZeroIsOne", 0, 2, 2, 1, {"88200"}, "1"},
                      ClampCase{"NormalizeAboveIsAHundred", 500, 2, 2, 1, {"88200"}, "100"},
                      ClampCase{"NegativeFadeIsNone", 98, -5, 2, 1, {"0"}, "98"},
                      // Unclamped, a fade-out of 99,999 s would make all after the first second its tail.
                      ClampCase{"FadeOutPastAnHourIsAnHour", 98, 1, 99999, 3700, {"44100", "88200", "88200"}, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JobLoop, DeclinedReadErrorFailsTheRowWithoutTags)
{
    const QString a = addSource(QStringLiteral("a.mp3"));
    // Block 0's read sets an error and no answer is scripted, so the Continue question gets No,
    // and the question's own text becomes the row's reason.
    rig.reader.sources[a].readErrors = {0};
    run(engine::JobKind::Normalize);
    EXPECT_EQ(rig.log.with("ask "), Lines{"ERROR!|File read error!Continue?"});
    EXPECT_EQ(rig.host.reasons, (std::map<int, QString>{{0, QStringLiteral("File read error!Continue?")}}));
    EXPECT_EQ(state(0), "failed");
    EXPECT_TRUE(rig.log.with("writetags ").empty());
}

// The writer's reason reaches the message, though the failed output is
// closed after it.
TEST_F(JobLoop, AnOutputThatCannotBeCreatedSaysWhy)
{
    addSource(QStringLiteral("a.mp3"));
    // ErrorText gives errorText only while ErrorCode is set; the message must carry it in brackets
    // after the output's name.
    rig.writer.createFails = true;
    rig.writer.errorText = QStringLiteral("File name too long");
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("message "),
              Lines{"ERROR!|Failed to create Wavfile " + out.toStdString() + "/a.wav (File name too long)"});
    EXPECT_EQ(state(0), "failed");
}

// The writer cannot finish the file: no output, so no "finish" and no tags.
TEST_F(JobLoop, OutputThatCannotBeFinishedFails)
{
    addSource(QStringLiteral("a.mp3"));
    // Only closing fails. Every block is written, yet the row must still fail with the writer's
    // reason.
    rig.writer.closeFails = true;
    rig.writer.errorText = QStringLiteral("No space left on device");
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("message "),
              Lines{"ERROR!|Failed to create Wavfile " + out.toStdString() + "/a.wav (No space left on device)"});
    EXPECT_EQ(state(0), "failed");
    EXPECT_TRUE(rig.log.with("writetags ").empty());
}

// A writer that refuses the source's format (more channels than it takes)
// cannot make an output of it, in any job: the job's create message, "failed",
// no block moved, no question, and nothing stored over the output's name.
TEST_F(JobLoop, InputFormatTheWriterRefusesFailsTheRowInEveryJob)
{
    // Each job gets a source of the kind it takes and expects its own create message, which ends
    // with the job's output path.
    const struct {
        engine::JobKind kind;
        const char *name;
        std::string message;
    } jobs[] = {{engine::JobKind::ToWav, "a.mp3", "Failed to create Wavfile "},
                {engine::JobKind::ToMp3, "b.wav", "Failed to open file"},
                {engine::JobKind::Normalize, "c.mp3", "Failed to create Wavfile "}};
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.name);
        // The rig is reused across jobs, so its rows, states and log are cleared before each run,
        // and row 0 is always the new source.
        rig.host.paths.clear();
        rig.host.states.clear();
        rig.log.entries.clear();
        addSource(QLatin1String(job.name));
        rig.writer.inputFormatFails = true;
        run(job.kind);
        const std::string output = out.toStdString() + "/" + (job.kind == engine::JobKind::ToWav ? "a.wav"
                                                              : job.kind == engine::JobKind::ToMp3 ? "b.mp3"
                                                                                                   : "c_NOM.mp3");
        EXPECT_EQ(rig.log.with("message "), Lines{"ERROR!|" + job.message + output});
        EXPECT_EQ(state(0), "failed");
        EXPECT_TRUE(rig.log.with("reader read ").empty());
        EXPECT_TRUE(rig.log.with("writer write ").empty());
        EXPECT_TRUE(rig.log.with("ask ").empty());
        // The refused output is abandoned rather than closed, so nothing is stored under its name.
        EXPECT_TRUE(rig.log.contains("writer abandon"));
        EXPECT_TRUE(rig.log.with("writetags ").empty());
    }
}

// A failed row drops its output when an earlier file stood under the name
// (Yes to overwrite), so that file stays; with none, the partial file stays.
TEST_F(JobLoop, DeclinedDamageDropsTheOutputOnlyOverAnEarlierFile)
{
    const struct {
        const char *name;
        bool readError;
        bool earlierFile;
        const char *writerEnd;
    } cases[] = {{"read_over", true, true, "writer abandon"},
                 {"write_over", false, true, "writer abandon"},
                 {"read_new", true, false, "writer close"},
                 {"write_new", false, false, "writer close"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rig.host.paths.clear();
        rig.host.states.clear();
        rig.log.entries.clear();
        const QString source = addSource(QLatin1String(c.name) + QStringLiteral(".mp3"), true, 10);
        const QString output = out + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".wav");
        if (c.earlierFile)
            writeFile(output, "earlier output");
        // The damaged block is always block 1, as a read error on the source or a write error on
        // the output.
        rig.reader.sources[source].readErrors = c.readError ? std::set<int>{1} : std::set<int>{};
        rig.writer.writeErrors = c.readError ? std::set<int>{} : std::set<int>{1};
        // With an earlier file, the first Yes answers the overwrite question and the No answers
        // Continue; without one, that No is the only answer.
        rig.host.answers = c.earlierFile ? std::deque<bool>{true, false} : std::deque<bool>{false};
        run(engine::JobKind::ToWav);
        EXPECT_EQ(state(0), "failed");
        // Nothing closes the output between the No and the row's end.
        const Lines lines = rig.log.lines();
        const auto no = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string &l) { return l.find("Continue?") != std::string::npos; });
        ASSERT_NE(no, lines.end());
        // The search starts at the first line holding Continue?, and the first writer call after
        // it is the one compared.
        const auto end = std::find_if(no, lines.end(), [](const std::string &l) { return l.rfind("writer ", 0) == 0; });
        ASSERT_NE(end, lines.end());
        EXPECT_EQ(*end, c.writerEnd);
        EXPECT_TRUE(rig.log.with("writetags ").empty());
    }
}

TEST_F(JobLoop, ThrowingComponentFailsTheRowAndEndsIdle)
{
    const QString a = addSource(QStringLiteral("a.mp3"));
    addSource(QStringLiteral("b.mp3"));
    // The reader throws on a's first read. The row fails with the component message, the batch
    // stops before b, and the reader ends up closed.
    rig.reader.sources[a].throwOnRead = 0;
    run(engine::JobKind::ToWav);
    EXPECT_EQ(state(0), "failed");
    ASSERT_EQ(rig.host.reasons.size(), 1u);
    EXPECT_TRUE(rig.host.reasons[0].startsWith(QStringLiteral("An audio component failed: ")));
    EXPECT_EQ(state(1), "unconvert");
    EXPECT_TRUE(rig.reader.closed);
    EXPECT_TRUE(rig.log.contains(WavIdle));
}

// Frames per second of a WMA source come from the reader, decided per row by
// the row's own lower-case ending.
TEST_F(JobLoop, WmaBlocksDecidedPerRow)
{
    // Both sources report 22050 Hz out and a length of 88200 frames. a.WMA's ending is not lower
    // case, so it takes one 88200-frame read; b.wma's 2 s blocks at 22050 Hz are 44100 frames
    // each, so it takes two reads.
    for (const char *name : {"a.WMA", "b.wma"}) {
        SourceScript &s = rig.reader.sources[addSource(QLatin1String(name))];
        s.outFrequency = 22050;
        s.length = 88200;
        s.duration = 2000;
    }
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("reader read "), (Lines{"88200", "44100", "44100"}));
}

struct EncoderCase {
    const char *name;
    engine::JobKind kind;
    const char *settings;
    Lines calls; // encoder calls and the format test, in order
};

std::ostream &operator<<(std::ostream &os, const EncoderCase &c)
{
    return os << c.name;
}

class EncoderSettings : public JobLoop, public ::testing::WithParamInterface<EncoderCase> {};

TEST_P(EncoderSettings, AppliedInOrder)
{
    settings::TIniFile ini;
    // settings holds key=value pairs separated by semicolons, written into the mp3option section;
    // the cases mix the case of the key names.
    const QStringList pairs = QString::fromLatin1(GetParam().settings).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs)
        ini.WriteString(QStringLiteral("mp3option"), pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    addSource(QStringLiteral("a.wav"));
    run(GetParam().kind);
    Lines calls;
    // Only encoder calls and the writer's format test are kept, in log order.
    for (const std::string &line : rig.log.lines())
        if (line.rfind("encoder ", 0) == 0 || line.rfind("writer supported ", 0) == 0)
            calls.push_back(line);
    EXPECT_EQ(calls, GetParam().calls);
}

// ToMp3 ends with the writer's format test, while Normalize makes no test but sets the encoder
// flag; the Customer quick mode makes no quality call at all.
INSTANTIATE_TEST_SUITE_P(
    Keys, EncoderSettings,
    ::testing::Values(
        EncoderCase{"EncodeDefaults", engine::JobKind::ToMp3, "",
                    {"encoder samplerate 44100", "encoder mode 2", "encoder bitrate 0", "encoder quality 9",
                     "writer supported 44100 0 2"}},
        EncoderCase{"NormalizeDefaults", engine::JobKind::Normalize, "",
                    {"encoder samplerate 44100", "encoder mode 3", "encoder bitrate 0", "encoder flag 1",
                     "encoder quality 9"}},
        EncoderCase{"LowQualityMono", engine::JobKind::ToMp3, "QUICKMODE=Low quality;mode=0;samplerate=22050;bitrate=128",
                    {"encoder samplerate 22050", "encoder mode 1", "encoder bitrate 128", "encoder quality 0",
                     "writer supported 22050 128 1"}},
        EncoderCase{"CustomerMakesNoQualityCall", engine::JobKind::Normalize, "QuickMode=Customer;mode=1",
                    {"encoder samplerate 44100", "encoder mode 2", "encoder bitrate 0", "encoder flag 1"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct WavCase {
    const char *name;
    const char *format;    // nullptr: no key
    const char *normalize; // nullptr: no key
    std::string waveFormat;
    bool normalised;
};

std::ostream &operator<<(std::ostream &os, const WavCase &c)
{
    return os << c.name;
}

class WavFormat : public JobLoop, public ::testing::WithParamInterface<WavCase> {};

TEST_P(WavFormat, FormatAndNormalisation)
{
    settings::TIniFile ini;
    if (GetParam().format)
        ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Format"), QLatin1String(GetParam().format));
    if (GetParam().normalize)
        ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Normalize"), QLatin1String(GetParam().normalize));
    // The reader delivers 22050 Hz mono, so a suited format shows as 22050 1 16 and CD quality as
    // 44100 2 16.
    SourceScript &s = rig.reader.sources[addSource(QStringLiteral("a.ogg"))];
    s.outFrequency = 22050;
    s.outChannels = 1;
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("writer waveformat "), Lines{GetParam().waveFormat});
    EXPECT_EQ(!rig.log.with("normalize ").empty(), GetParam().normalised);
}

// Values match only in the case shown: cd quality counts as suited and Yes does not switch
// normalising on, while no keys at all give the CD format without normalising.
INSTANTIATE_TEST_SUITE_P(Keys, WavFormat,
                         ::testing::Values(WavCase{"CdQualityNormalisesAnyway", "CD quality", "no", "44100 2 16", true},
                                           WavCase{"SuitedKeepsTheReadersFormat", "suited", "no", "22050 1 16", false},
                                           WavCase{"SuitedWithNormalize", "suited", "yes", "22050 1 16", true},
                                           WavCase{"NoKeys", nullptr, nullptr, "44100 2 16", false},
                                           WavCase{"OtherCaseIsSuited", "cd quality", "Yes", "22050 1 16", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(JobLoop, EncodeNormalizeSwitchOffStillFades)
{
    settings::TIniFile ini;
    // The keys are written in lower case and the run still picks them up.
    ini.WriteBool(QStringLiteral("mp3option"), QStringLiteral("normalize"), false);
    ini.WriteBool(QStringLiteral("mp3option"), QStringLiteral("fade"), true);
    addSource(QStringLiteral("a.wav"));
    run(engine::JobKind::ToMp3);
    EXPECT_TRUE(rig.log.with("normalize ").empty());
    EXPECT_FALSE(rig.log.with("fade ").empty());
}

// Read for every block: a setting saved while a file converts applies from the next block.
TEST_F(JobLoop, NormalizeSavedMidFileAppliesFromTheNextBlock)
{
    settings::TIniFile ini;
    ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Format"), QStringLiteral("suited"));
    ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Normalize"), QStringLiteral("no"));
    addSource(QStringLiteral("a.mp3"), true, 10);
    // The 10 s source runs as five 2 s blocks. At 40 the second block has been handled, so the
    // change reaches the last three, and three normalize calls are expected.
    rig.host.onProgress = [&](int percent) {
        if (percent == 40)
            settings::TIniFile().WriteString(QStringLiteral("wavoption"), QStringLiteral("normalize"), QStringLiteral("yes"));
    };
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("normalize ").size(), 3u);
}

// The MP3 jobs attempt the folder but not its parents: every row fails.
TEST_F(JobLoop, MissingOutputParentFailsEachRow)
{
    // The folder sits two levels below a folder that does not exist, so no row's output can be
    // opened.
    const QString dir = config.dir() + QStringLiteral("/none/a");
    settings::TIniFile().WriteString(QStringLiteral("Mp3Option"), QStringLiteral("Dir"), dir);
    addSource(QStringLiteral("song.wav"));
    addSource(QStringLiteral("tune.wav"));
    run(engine::JobKind::ToMp3);
    EXPECT_EQ(rig.log.with("message "), (Lines{"ERROR!|Failed to open file" + dir.toStdString() + "/song.mp3",
                                               "ERROR!|Failed to open file" + dir.toStdString() + "/tune.mp3"}));
    EXPECT_EQ(state(0), "failed");
    EXPECT_EQ(state(1), "failed");
}

// Loudness mode: the whole source is measured, then read again from its
// start and every normalised block gets the one gain; fades still follow it.
class LoudnessJob : public JobLoop {
protected:
    void useLoudness(const char *section, const char *target = "-16", const char *ceiling = "-1")
    {
        // The loudness keys go into the given section, but Normalize yes always goes into
        // WavOption, whatever section is given.
        settings::TIniFile ini;
        ini.WriteString(QLatin1String(section), QStringLiteral("NormalizeMode"), QStringLiteral("loudness"));
        ini.WriteString(QLatin1String(section), QStringLiteral("LoudnessTarget"), QLatin1String(target));
        ini.WriteString(QLatin1String(section), QStringLiteral("TruePeakCeiling"), QLatin1String(ceiling));
        ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Normalize"), QStringLiteral("yes"));
    }
    // The measured source: loudness in LUFS, true peak in dBTP.
    void measured(double lufs, double truePeakDb)
    {
        rig.meter.loudness.integrated = lufs;
        // This turns dBTP into a linear peak, so -20 gives 0.1; the sample peak is set to the same
        // value.
        rig.meter.loudness.truePeak = std::pow(10.0, truePeakDb / 20);
        rig.meter.loudness.samplePeak = rig.meter.loudness.truePeak;
    }
    // A one-second source of more channels for a to-WAV job in loudness mode.
    SourceScript &surroundSource(int channels, std::uint64_t speakers)
    {
        useLoudness("WavOption");
        measured(-30, -20);
        SourceScript &s = rig.reader.sources[addSource(QStringLiteral("a.ogg"))];
        // Reader and output channels match, so only a writer that mixes can change what the meter
        // hears.
        s.channels = s.outChannels = channels;
        s.speakers = speakers;
        return s;
    }
};

TEST_F(LoudnessJob, MeasuresTheWholeSourceThenGivesEveryBlockOneGain)
{
    useLoudness("WavOption");
    settings::TIniFile().WriteBool(QStringLiteral("WavOption"), QStringLiteral("Fade"), true);
    settings::TIniFile().WriteInteger(QStringLiteral("WavOption"), QStringLiteral("Fade In"), 1);
    settings::TIniFile().WriteInteger(QStringLiteral("WavOption"), QStringLiteral("Fade Out"), 2);
    measured(-23.4, -20);
    const std::string a = addSource(QStringLiteral("a.mp3"), true, 50).toStdString();
    run(engine::JobKind::ToWav);
    const Lines lines = rig.log.lines();
    const auto at = [&](const std::string &line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    // The measuring pass reads to the end, then the source is opened again.
    // The sample peak leaves room: no true peak is needed.
    EXPECT_EQ(rig.log.with("meter "), (Lines{"start 44100 2 3 1", "result 2205000"}));
    // The measuring pass reads 20 s blocks: after 20 s of the 50 the value is 40, after 40 s it is
    // 80, and the end gives 100.
    EXPECT_EQ(rig.log.with("analysing "), (Lines{"0", "40", "80", "100"}));
    // The gain is the target minus the measured loudness: -16 - (-23.4) = +7.4 dB. The true peak
    // becomes -20 + 7.4 = -12.6 dBTP, which stays under the -1 ceiling.
    EXPECT_EQ(rig.log.with("loudness "), Lines{"0 -23.4 LUFS, gain +7.4 dB"});
    EXPECT_EQ(rig.log.with("reader open "), (Lines{a, a}));
    // The gain is decided and reported before the conversion's first progress.
    EXPECT_LT(at("loudness 0 -23.4 LUFS, gain +7.4 dB"), at("progress 0"));
    // The fade-in block of 1 second, then blocks of 2: each with the same gain, then the fades.
    const Lines gains = rig.log.with("gain ");
    // A 1 s fade-in block comes first, then 2 s blocks over the 49 s left, so 1 + 25 = 26 blocks.
    ASSERT_EQ(gains.size(), 26u);
    // The first entry is the fade-in block: 88200 for its 1 s of stereo.
    EXPECT_EQ(gains.front(), "88200 7.40");
    for (const std::string &gain : gains)
        EXPECT_EQ(gain.substr(gain.find(' ')), " 7.40");
    EXPECT_TRUE(rig.log.with("normalize ").empty());
    // Within a block, the gain comes before the fade.
    EXPECT_LT(at("gain 88200 7.40"), at("fade 88200 0 100"));
    EXPECT_EQ(state(0), "finish");
}

// One pass measures the loudness and the true peak; the ceiling then holds
// the gain back.
TEST_F(LoudnessJob, OnePassMeasuresTheTruePeakThatLimitsTheGain)
{
    useLoudness("Mp3Option");
    measured(-30, -12);
    const std::string a = addSource(QStringLiteral("a.mp3"), true, 3).toStdString();
    run(engine::JobKind::Normalize);
    EXPECT_EQ(rig.log.with("meter "), (Lines{"start 44100 2 3 1", "result 132300"}));
    EXPECT_EQ(rig.log.with("reader open "), (Lines{a, a}));
    // The 3 s source is 132300 frames, and one 20 s measuring block covers all of it, so only 0
    // and 100 are reported.
    EXPECT_EQ(rig.log.with("analysing "), (Lines{"0", "100"}));
    // The wanted gain is -16 - (-30) = 14 dB, but -12 + 14 would pass the -1 dBTP ceiling, so the
    // gain is held to 11 dB.
    EXPECT_EQ(rig.log.with("loudness "), Lines{"0 -30.0 LUFS, gain +11.0 dB (peak-limited to -1.0 dBTP)"});
    // With no fades, the 3 s convert as a 2 s block and a 1 s block, each with the same gain.
    EXPECT_EQ(rig.log.with("gain "), (Lines{"176400 11.00", "88200 11.00"}));
}

// A surround source is weighed by its speakers, which the first block names.
TEST_F(LoudnessJob, TheMeterLearnsTheSourcesSpeakers)
{
    surroundSource(6, 0x60F); // 5.1 with side surrounds
    run(engine::JobKind::ToWav);
    // The meter gets six channels and the block's speaker mask, logged in hex.
    EXPECT_EQ(rig.log.with("meter "), (Lines{"start 44100 6 60f 1", "result 44100"}));
}

// Twenty-second blocks, but no bigger than 8 MB: 7.1 at 96 kHz in 2.7 s.
TEST_F(LoudnessJob, ManyChannelsAreMeasuredInSmallerBlocks)
{
    SourceScript &s = surroundSource(8, 0x63F);
    // The 6 s source is 576000 frames, so at least three reads are needed, and the first two are
    // held to 262144 frames each instead of 20 s.
    s.frequency = s.outFrequency = 96000;
    s.length = 96000 * 6;
    run(engine::JobKind::ToWav);
    const Lines reads = rig.log.with("reader read ");
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], "262144");
    EXPECT_EQ(reads[1], "262144");
}

// What is measured is what the file will hold: here the writer's stereo mix.
TEST_F(LoudnessJob, TheMeterHearsTheSourceAsTheOutputHoldsIt)
{
    surroundSource(6, 0x3F);
    rig.writer.mixedChannels = 2;
    run(engine::JobKind::ToWav);
    // The writer mixes the six channels to two, so the meter starts with 2 channels and mask 3
    // rather than the source's layout.
    EXPECT_EQ(rig.log.with("meter "), (Lines{"start 44100 2 3 1", "result 44100"}));
}

TEST_F(LoudnessJob, TheJobsRuleStillDecidesWhetherToNormalise)
{
    useLoudness("Mp3Option");
    settings::TIniFile().WriteBool(QStringLiteral("Mp3Option"), QStringLiteral("normalize"), false);
    measured(-30, -20);
    addSource(QStringLiteral("a.wav"));
    run(engine::JobKind::ToMp3);
    // With the MP3 job's normalize off, loudness mode does nothing, and not even the measuring
    // pass runs.
    EXPECT_TRUE(rig.log.with("meter ").empty());
    EXPECT_TRUE(rig.log.with("gain ").empty());
    EXPECT_TRUE(rig.log.with("normalize ").empty());
}

TEST_F(LoudnessJob, SilentSourceKeepsItsLevel)
{
    useLoudness("Mp3Option");
    // measured is never called, so the meter's loudness stays silent and the row finishes without
    // a gain step.
    addSource(QStringLiteral("a.mp3"), true, 3);
    run(engine::JobKind::Normalize);
    EXPECT_EQ(rig.log.with("loudness "), Lines{"0 silent, no gain"});
    EXPECT_TRUE(rig.log.with("gain ").empty());
    EXPECT_TRUE(rig.log.with("normalize ").empty());
    EXPECT_EQ(state(0), "finish");
}

TEST_F(LoudnessJob, KeysAreReadForEachFile)
{
    useLoudness("Mp3Option", "-20");
    measured(-30, -20);
    addSource(QStringLiteral("a.mp3"));
    addSource(QStringLiteral("b.mp3"));
    // Changing the target once row 0 has finished shows that row 1 reads it anew: -20 gives +10
    // dB, then -25 gives +5 dB.
    rig.host.onState = [](int row, const QString &state) {
        if (row == 0 && state == QLatin1String("finish"))
            settings::TIniFile().WriteString(QStringLiteral("mp3option"), QStringLiteral("loudnesstarget"),
                                             QStringLiteral("-25"));
    };
    run(engine::JobKind::Normalize);
    EXPECT_EQ(rig.log.with("loudness "), (Lines{"0 -30.0 LUFS, gain +10.0 dB", "1 -30.0 LUFS, gain +5.0 dB"}));
}

TEST_F(LoudnessJob, TheRunsChoiceOverridesTheSettingsFile)
{
    measured(-30, -3);
    // The override asks for -14 LUFS with a -2 dBTP ceiling. That wants 16 dB, but -3 + 16 passes
    // -2, so the gain is +1.0 dB.
    rig.context.loudnessOverride = settings::LoudnessChoice{true, -14, -2};
    addSource(QStringLiteral("a.mp3"));
    run(engine::JobKind::Normalize);
    EXPECT_EQ(rig.log.with("loudness "), Lines{"0 -30.0 LUFS, gain +1.0 dB (peak-limited to -2.0 dBTP)"});
}

// Chosen for the run, loudness mode normalises even where the settings
// have normalizing off: asking for a loudness is asking to normalise.
TEST_F(LoudnessJob, TheRunsChoiceSwitchesNormalizingOn)
{
    measured(-30, -3);
    settings::TIniFile ini;
    ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Normalize"), QStringLiteral("no"));
    ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Format"), QStringLiteral("suited"));
    rig.context.loudnessOverride = settings::LoudnessChoice{true, -14, -2};
    addSource(QStringLiteral("a.mp3"));
    run(engine::JobKind::ToWav);
    EXPECT_EQ(rig.log.with("loudness "), Lines{"0 -30.0 LUFS, gain +1.0 dB (peak-limited to -2.0 dBTP)"});
    EXPECT_FALSE(rig.log.with("gain ").empty());
}

TEST_F(LoudnessJob, StopWhileMeasuringConvertsNothing)
{
    useLoudness("WavOption");
    measured(-30, -20);
    // The 100 s source is measured in 20 s blocks, so the analysis reaches 20 and then 40, where
    // Stop is given.
    addSource(QStringLiteral("a.mp3"), true, 100);
    addSource(QStringLiteral("b.mp3"));
    rig.host.onAnalysis = [this](int percent) {
        if (percent >= 40)
            stop.fromWorker();
    };
    run(engine::JobKind::ToWav);
    EXPECT_EQ(state(0), "stopped");
    EXPECT_EQ(state(1), "unconvert");
    EXPECT_TRUE(rig.log.with("loudness ").empty());
    EXPECT_TRUE(rig.log.with("writer write ").empty());
    // The source is opened only for measuring; the second opening, for converting, never happens.
    EXPECT_EQ(rig.log.with("reader open ").size(), 1u);
}

} // namespace
