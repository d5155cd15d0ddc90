#include "engine/jobworker.h"

#include "engine/blockpipeline.h"
#include "engine/filelist.h"
#include "engine/loudnessgain.h"
#include "engine/overlays.h"
#include "engine/rowsession.h"
#include "engine/sourceset.h"
#include "platform/files.h"
#include "platform/launch.h"
#include "platform/paths.h"
#include "settings/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

// How a row ended. The last three also end the batch.
enum class RowEnd { Finished, Failed, Skipped, Stopped, SourceMoved, Unsupported };

struct RowOutcome {
    RowEnd end;
    QString reason; // of a failed row: the message that explained it
};

bool endsBatch(RowEnd end)
{
    return end == RowEnd::Stopped || end == RowEnd::SourceMoved || end == RowEnd::Unsupported;
}

// Why a folder cannot take outputs: a relative one would resolve against
// whatever the working folder happens to be, an empty one against the root.
QString folderFault(const QString &directory)
{
    if (directory.isEmpty())
        return QStringLiteral("no output folder is set");
    if (QDir::isRelativePath(directory))
        return QStringLiteral("the output folder ") + directory + QStringLiteral(" is not a full path");
    return {};
}

// Decided per row from the row's own name; only the lower-case ending counts.
bool isWmaSource(const QString &sourcePath)
{
    return platform::fileNameOf(sourcePath).endsWith(QLatin1String(".wma"), Qt::CaseSensitive);
}

} // namespace

// One batch: the settings object, the job settings and the row loop.
class JobWorker::Batch {
public:
    explicit Batch(JobWorker &worker) : w_(worker), host_(*worker.context_.host) {}

    void run();

private:
    void loadSettings();
    RowEnd rowLoop();
    RowOutcome convertRow(int row);
    RowOutcome convertFile(int row, RowSession &files, const QString &source, const QString &directory);
    std::optional<RowOutcome> refuseOutput(RowSession &files, const QString &directory, const QString &outputPath);
    RowOutcome moveAudio(int row, RowSession &files, const QString &source, const QString &outputPath);
    settings::LoudnessChoice loudnessChoice() const;
    std::optional<engine::LoudnessGain> measureLoudness(int row, RowSession &files,
                                                        const settings::LoudnessChoice &choice);
    RowOutcome finishFile(RowSession &files, const QString &outputPath, PipelineEnd end, const QString &declined);
    RowOutcome endOfFile(const QString &outputPath, bool stored);
    QString outputDirectory(bool createAlways);
    void endRow(int row, const RowOutcome &outcome);
    void endBatch();
    void failAfterThrow(const QString &what);
    bool stopped() const { return w_.stopRequested(); }
    // A loudness mode chosen for the run switches normalization on.
    bool normalizes() { return w_.context_.loudnessOverride || w_.normalizeThisBlock(ini_); }

    JobWorker &w_;
    IJobHost &host_;
    const engine::JobKindInfo &t_ = w_.info_;
    components::IAudioFile &reader_ = *w_.context_.reader;
    components::IAudioFile &writer_ = *w_.context_.writer;
    settings::TIniFile ini_;
    JobSettings settings_;
    int rows_ = 0;
    // Taken when the batch starts: no output may be written over any of them.
    std::optional<engine::SourceSet> sources_;
    RowEnd end_ = RowEnd::Finished;
};

void JobWorker::Batch::run()
{
    Q_ASSERT_X(QThread::currentThread() == &w_, "JobWorker", "the batch runs on the worker's own thread");
    try {
        loadSettings();
        end_ = rowLoop();
    } catch (const std::exception &error) {
        failAfterThrow(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        failAfterThrow(QStringLiteral("unknown error"));
    }
    endBatch();
}

// A component that fails by throwing ends the batch like any other end; the
// row's session has abandoned its files on the way out.
void JobWorker::Batch::failAfterThrow(const QString &what)
{
    const int row = w_.currentRow();
    if (row < rows_)
        endRow(row, {RowEnd::Failed, QStringLiteral("An audio component failed: ") + what});
}

void JobWorker::Batch::loadSettings()
{
    const settings::JobKeys &keys = *t_.keys;
    settings_.fadeEnabled = ini_.read(keys.fade);
    // A hand-edited file may hold anything: the nearest value that makes sense.
    settings_.normalizeSize = std::clamp(ini_.read(keys.normalizeSize), MinNormalizeSize, MaxNormalizeSize);
    settings_.fadeInSeconds = std::clamp(ini_.read(keys.fadeIn), 0, MaxFadeSeconds);
    settings_.fadeOutSeconds = std::clamp(ini_.read(keys.fadeOut), 0, MaxFadeSeconds);
    w_.loadJobSettings(ini_);
}

// Finished when every row was worked on.
RowEnd JobWorker::Batch::rowLoop()
{
    rows_ = host_.rowCount();
    QStringList sources;
    for (int row = 0; row < rows_; ++row)
        sources << host_.rowSourcePath(row);
    sources_.emplace(sources);
    for (int row = 0; row < rows_; ++row) {
        w_.row_.store(row);
        if (stopped())
            return RowEnd::Stopped;
        host_.beginRow(row);
        const RowOutcome outcome = convertRow(row);
        endRow(row, outcome);
        if (endsBatch(outcome.end))
            return outcome.end;
    }
    w_.row_.store(rows_);
    return RowEnd::Finished;
}


// Row states stay Stop's once it was requested.
void JobWorker::Batch::endRow(int row, const RowOutcome &outcome)
{
    if (stopped())
        return;
    if (outcome.end == RowEnd::Finished)
        host_.setRowState(row, engine::StateFinish);
    else if (outcome.end == RowEnd::Failed || outcome.end == RowEnd::Unsupported)
        host_.setRowFailed(row, outcome.reason);
}

RowOutcome JobWorker::Batch::convertRow(int row)
{
    const QString source = host_.rowSourcePath(row);
    QString directory;
    if (t_.directoryBeforeSourceTest)
        directory = outputDirectory(false);
    if (!platform::fileExists(source)) {
        if (stopped())
            return {RowEnd::Stopped, {}};
        host_.showMessage(platform::fileNameOf(source) + QStringLiteral(" has been moved"), QStringLiteral("Velmora"));
        return {RowEnd::SourceMoved, {}};
    }
    w_.context_.information->ReadTags(source);
    RowSession files(reader_, writer_, *w_.context_.information);
    if (!files.openSource(source)) {
        if (stopped())
            return {RowEnd::Stopped, {}};
        return {RowEnd::Failed, w_.showFailure(QStringLiteral("Failed to open file ") + source, QStringLiteral("ERROR!"))};
    }
    w_.formatStep(ini_);
    if (!t_.directoryBeforeSourceTest)
        directory = outputDirectory(true);
    return convertFile(row, files, source, directory);
}

// Empty when the output may be written; else how the row ends. Whatever
// stands under the output's name (a link, dangling or not, a device, a
// folder) is asked about, and only ever replaced, never written through.
std::optional<RowOutcome> JobWorker::Batch::refuseOutput(RowSession &files, const QString &directory,
                                                         const QString &outputPath)
{
    if (const QString fault = folderFault(directory); !fault.isEmpty())
        return RowOutcome{RowEnd::Failed, w_.reportCreateFailure(outputPath, fault)};
    // Writing it would lose a source, this row's or a later one's.
    if (sources_->reaches(outputPath))
        return RowOutcome{RowEnd::Failed,
                          w_.reportCreateFailure(outputPath, QStringLiteral("the name is a source file of this batch"))};
    if (platform::nameTaken(outputPath)) {
        if (stopped())
            return RowOutcome{RowEnd::Stopped, {}};
        if (!host_.askYesNo(outputPath + QStringLiteral(" is already exist.Overwrite?"), QStringLiteral("ERROR")))
            return RowOutcome{RowEnd::Skipped, {}};
        files.replacesFile();
    }
    if (stopped())
        return RowOutcome{RowEnd::Stopped, {}};
    return std::nullopt;
}

RowOutcome JobWorker::Batch::convertFile(int row, RowSession &files, const QString &source, const QString &directory)
{
    const QString outputPath = engine::outputPath(t_.kind, directory, source);
    if (const auto refused = refuseOutput(files, directory, outputPath))
        return *refused;
    if (!stopped())
        host_.setRowState(row, engine::StateConverting);

    const OutputStep step = w_.outputStep(ini_, files, outputPath);
    switch (step.result) {
    case OutputStep::Created:
        break;
    case OutputStep::Failed:
        return {RowEnd::Failed, step.reason};
    case OutputStep::EndBatch:
        return {RowEnd::Unsupported, step.reason};
    }
    return moveAudio(row, files, source, outputPath);
}

// From the created output's input format to the row's end.
RowOutcome JobWorker::Batch::moveAudio(int row, RowSession &files, const QString &source, const QString &outputPath)
{
    writer_.SetInputFormat(reader_.OutFrequency(), reader_.OutChannels());
    if (writer_.ErrorCode() != 0) {
        // The writer cannot take this audio, so no output of it can be made.
        files.abandon();
        return endOfFile(outputPath, false);
    }
    BlockPipeline pipeline(w_.context_, settings_, files,
                           {[this] { return stopped(); }, [this] { return normalizes(); }});
    // The job's rule says whether the file is normalised; the mode says how.
    const settings::LoudnessChoice choice = loudnessChoice();
    if (choice.loudness) {
        // Off at the start, there is nothing measured: blocks switched on later keep their level.
        double decibels = 0;
        if (normalizes()) {
            const std::optional<engine::LoudnessGain> gain = measureLoudness(row, files, choice);
            if (!gain)
                return finishFile(files, outputPath, PipelineEnd::Stopped, {});
            decibels = gain->decibels;
        }
        pipeline.useConstantGain(decibels);
    }
    const PipelineEnd end = pipeline.run(isWmaSource(source));
    return finishFile(files, outputPath, end, pipeline.declinedQuestion());
}

// Read at the start of each file, unless the run fixed it.
settings::LoudnessChoice JobWorker::Batch::loudnessChoice() const
{
    if (w_.context_.loudnessOverride)
        return *w_.context_.loudnessOverride;
    return settings::readLoudnessChoice(ini_, t_.keys->loudness);
}

// The measuring pass over the whole source; the source is then read again
// from its start. Empty when Stop came first.
std::optional<engine::LoudnessGain> JobWorker::Batch::measureLoudness(int row, RowSession &files,
                                                                      const settings::LoudnessChoice &choice)
{
    const engine::SourceAccess access{reader_, writer_, [this] { return stopped(); },
                                      [this](int percent) {
                                          if (!stopped())
                                              host_.setAnalysisProgress(percent);
                                      }};
    const std::optional<components::Loudness> measured = engine::measureSource(access, *w_.context_.meter);
    if (!measured)
        return std::nullopt;
    const engine::LoudnessGain gain = engine::chooseLoudnessGain(*measured, choice);
    host_.reportLoudness(row, {gain.measured.integrated, gain.decibels, gain.peakLimited,
                               engine::loudnessSummary(gain, choice)});
    files.reopenSource();
    return gain;
}

// Closes the row's files as the pipeline's end asks: a complete output is
// stored with its tags; a stopped one stays the valid, shorter file it is,
// without them; a declined one is a failed output.
RowOutcome JobWorker::Batch::finishFile(RowSession &files, const QString &outputPath, PipelineEnd end,
                                        const QString &declined)
{
    if (end == PipelineEnd::Declined && !stopped()) {
        files.endFailed();
        if (t_.progressZeroPerFile)
            host_.setProgress(0);
        return {RowEnd::Failed, declined};
    }
    const bool complete = end == PipelineEnd::Done && !stopped();
    return endOfFile(outputPath, complete ? files.store() : files.keepPartial());
}

// After both files are closed: tags and "finish" only for a complete, stored output.
RowOutcome JobWorker::Batch::endOfFile(const QString &outputPath, bool stored)
{
    if (stopped())
        return {RowEnd::Stopped, {}};
    if (t_.progressZeroPerFile)
        host_.setProgress(0);
    // The writer could not finish the file: there is no output to call done.
    if (!stored)
        return {RowEnd::Failed, w_.reportCreateFailure(outputPath, writer_.ErrorText())};
    w_.context_.information->WriteTags(outputPath);
    return {RowEnd::Finished, {}};
}

// The job's output directory, read anew; made (one level) when missing.
QString JobWorker::Batch::outputDirectory(bool createAlways)
{
    const QString directory = ini_.read(t_.keys->dir);
    if (!folderFault(directory).isEmpty())
        return directory;
    if (createAlways || !platform::directoryExists(directory))
        platform::createDirectory(directory);
    return directory;
}

void JobWorker::Batch::endBatch()
{
    const OverlayState idle = jobEndOverlays(t_.kind);
    host_.resetOverlays(idle.names, idle.calls);
    if (!t_.progressZeroPerFile)
        host_.setProgress(0);
    const QString directory = ini_.read(t_.keys->dir);
    // After a stop, Stop opens the folder itself; an unsupported format opens none.
    if (!stopped() && end_ != RowEnd::Unsupported && folderFault(directory).isEmpty())
        host_.launch(QStringLiteral("explorer ") + directory, platform::ShowMaximized);
}

JobWorker::JobWorker(const JobContext &context, engine::JobKind kind, QObject *parent)
    : QThread(parent), context_(context), info_(engine::jobKindInfo(kind))
{
}

void JobWorker::formatStep(settings::TIniFile &)
{
}

void JobWorker::loadJobSettings(settings::TIniFile &)
{
}

QString JobWorker::showFailure(const QString &text, const QString &title)
{
    context_.host->showMessage(text, title);
    return text;
}

// The system's reason follows the job's own words, when there is one.
QString JobWorker::reportCreateFailure(const QString &outputPath, const QString &reason)
{
    QString text = QString::fromUtf8(info_.createFailure) + outputPath;
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return showFailure(text, QStringLiteral("ERROR!"));
}

JobWorker::OutputStep JobWorker::createOutput(RowSession &files, const QString &outputPath)
{
    QString whyNot;
    if (files.createOutput(outputPath, &whyNot))
        return {OutputStep::Created, {}};
    return {OutputStep::Failed, reportCreateFailure(outputPath, whyNot)};
}

void JobWorker::run()
{
    Batch(*this).run();
}
