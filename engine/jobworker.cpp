#include "engine/jobworker.h"

#include "engine/blockpipeline.h"
#include "engine/filelist.h"
#include "engine/globals.h"
#include "engine/loudnessgain.h"
#include "engine/overlays.h"
#include "platform/files.h"
#include "platform/launch.h"
#include "platform/paths.h"
#include "settings/inifile.h"

#include <QFileInfo>
#include <optional>

namespace {

// How a row ended; anything but Next also ends the batch.
enum class RowEnd { Next, Stopped, SourceMoved, Unsupported };

// Writing the output would truncate the source while it is read.
bool sameFile(const QString &source, const QString &output)
{
    const QString canonical = QFileInfo(output).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(source).canonicalFilePath();
}

// Decided per row from the row's own name; only the lower-case ending counts.
bool isWmaSource(const QString &sourcePath)
{
    return platform::fileNameOf(sourcePath).endsWith(QLatin1String(".wma"), Qt::CaseSensitive);
}

} // namespace

// Passes everything on to the host and keeps the last message shown or
// question asked, which is a failed row's reason.
class JobWorker::MessageMemo : public IJobHost {
public:
    explicit MessageMemo(IJobHost &host) : host_(host) {}

    // The reason of a row that failed now; a new row starts with none.
    QString lastMessage() const { return last_; }
    void forget() { last_.clear(); }

    int rowCount() override { return host_.rowCount(); }
    QString rowSourcePath(int row) override { return host_.rowSourcePath(row); }
    void setRowState(int row, const QString &state) override { host_.setRowState(row, state); }
    void setRowFailed(int row, const QString &reason) override { host_.setRowFailed(row, reason); }
    void setProgress(int percent) override { host_.setProgress(percent); }
    void setAnalysisProgress(int percent) override { host_.setAnalysisProgress(percent); }
    void reportLoudness(int row, const LoudnessReport &report) override { host_.reportLoudness(row, report); }
    void resetOverlays(const QStringList &names, const std::vector<OverlayCall> &calls) override
    {
        host_.resetOverlays(names, calls);
    }
    void showMessage(const QString &text, const QString &title) override
    {
        last_ = text;
        host_.showMessage(text, title);
    }
    bool askYesNo(const QString &text, const QString &title) override
    {
        last_ = text;
        return host_.askYesNo(text, title);
    }
    void launch(const QString &commandLine, int showCode) override { host_.launch(commandLine, showCode); }

private:
    IJobHost &host_;
    QString last_; // worker thread only
};

// One batch: the settings object, the job settings and the row loop.
class JobWorker::Batch {
public:
    explicit Batch(JobWorker &worker) : w_(worker), host_(*worker.context_.host), memo_(*worker.memo_) {}

    void run();

private:
    void loadSettings();
    RowEnd rowLoop();
    RowEnd convertRow(int row);
    RowEnd convertFile(int row, const QString &source, const QString &outputPath);
    std::optional<RowEnd> refuseOutput(int row, const QString &source, const QString &outputPath);
    RowEnd moveAudio(int row, const QString &source, const QString &outputPath);
    settings::LoudnessChoice loudnessChoice() const;
    std::optional<engine::LoudnessGain> measureLoudness(int row, const QString &source,
                                                        const settings::LoudnessChoice &choice);
    RowEnd finishFile(int row, const QString &outputPath, PipelineEnd end, bool stored);
    QString outputDirectory(bool createAlways);
    void endBatch();
    // False when the writer could not finish and store the output.
    bool closeBoth();
    // A failed row's output: over an earlier file it is dropped, so that file
    // stays as it was; else it stays, showing how far it got.
    void endFailedOutput();
    // Row states stay Stop's once it was requested.
    void setRowState(int row, const QString &state);
    // "failed", with the message shown for the row as its reason.
    void failRow(int row, const QString &reason);
    void failAfterThrow(const QString &what);

    JobWorker &w_;
    IJobHost &host_;
    MessageMemo &memo_;
    const engine::JobKindInfo &t_ = w_.info_;
    components::IAudioFile &reader_ = *w_.context_.reader;
    components::IAudioFile &writer_ = *w_.context_.writer;
    settings::TIniFile ini_;
    JobSettings settings_;
    int rows_ = 0;
    RowEnd end_ = RowEnd::Next;
    bool replacesFile_ = false; // the current output's name holds an earlier file
};

void JobWorker::Batch::run()
{
    IsConverting.store(true);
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

// A component that fails by throwing ends the batch like any other end.
void JobWorker::Batch::failAfterThrow(const QString &what)
{
    if (CurrentIndex.load() < rows_)
        failRow(CurrentIndex.load(), QStringLiteral("An audio component failed: ") + what);
    try {
        endFailedOutput();
    } catch (...) {
    }
}

void JobWorker::Batch::loadSettings()
{
    const settings::JobKeys &keys = *t_.keys;
    settings_.fadeEnabled = ini_.read(keys.fade);
    settings_.normalizeSize = ini_.read(keys.normalizeSize);
    settings_.fadeInSeconds = ini_.read(keys.fadeIn);
    settings_.fadeOutSeconds = ini_.read(keys.fadeOut);
    w_.loadJobSettings(ini_);
}

// Next when every row was worked on.
RowEnd JobWorker::Batch::rowLoop()
{
    rows_ = host_.rowCount();
    for (CurrentIndex.store(0); CurrentIndex.load() < rows_; ++CurrentIndex) {
        if (w_.stopRequested())
            return RowEnd::Stopped;
        const RowEnd end = convertRow(CurrentIndex.load());
        if (end != RowEnd::Next)
            return end;
    }
    return RowEnd::Next;
}

RowEnd JobWorker::Batch::convertRow(int row)
{
    memo_.forget();
    const QString source = host_.rowSourcePath(row);
    QString directory;
    if (t_.directoryBeforeSourceTest)
        directory = outputDirectory(false);
    if (!platform::fileExists(source)) {
        if (w_.stopRequested())
            return RowEnd::Stopped;
        host_.showMessage(platform::fileNameOf(source) + QStringLiteral(" has been moved"), QStringLiteral("Velmora"));
        return RowEnd::SourceMoved;
    }
    w_.context_.information->ReadTags(source);
    reader_.OpenFile(source, 0, 1);
    reader_.ConfigureReader(0, 3);
    if (reader_.ErrorCode() != 0) {
        reader_.CloseFile();
        if (w_.stopRequested())
            return RowEnd::Stopped;
        host_.showMessage(QStringLiteral("Failed to open file ") + source, QStringLiteral("ERROR!"));
        failRow(row, memo_.lastMessage());
        return RowEnd::Next;
    }
    w_.formatStep(ini_);
    if (!t_.directoryBeforeSourceTest)
        directory = outputDirectory(true);
    const QString outputPath = engine::outputPath(t_.kind, directory, source);
    return convertFile(row, source, outputPath);
}

// Empty when the output may be written; else how the row ends (reader closed).
std::optional<RowEnd> JobWorker::Batch::refuseOutput(int row, const QString &source, const QString &outputPath)
{
    if (sameFile(source, outputPath)) {
        w_.reportCreateFailure(outputPath);
        reader_.CloseFile();
        failRow(row, memo_.lastMessage());
        return RowEnd::Next;
    }
    if (platform::fileExists(outputPath)) {
        if (w_.stopRequested()) {
            reader_.CloseFile();
            return RowEnd::Stopped;
        }
        if (!host_.askYesNo(outputPath + QStringLiteral(" is already exist.Overwrite?"), QStringLiteral("ERROR"))) {
            reader_.CloseFile();
            return RowEnd::Next;
        }
        replacesFile_ = true;
        if (platform::isReadOnly(outputPath))
            platform::clearReadOnly(outputPath);
    }
    if (w_.stopRequested()) {
        reader_.CloseFile();
        return RowEnd::Stopped;
    }
    return std::nullopt;
}

RowEnd JobWorker::Batch::convertFile(int row, const QString &source, const QString &outputPath)
{
    replacesFile_ = false;
    if (const auto refused = refuseOutput(row, source, outputPath))
        return *refused;
    setRowState(row, engine::StateConverting);

    switch (w_.outputStep(ini_, outputPath)) {
    case OutputStep::Created:
        break;
    case OutputStep::Failed:
        failRow(row, memo_.lastMessage());
        return RowEnd::Next;
    case OutputStep::EndBatch:
        failRow(row, memo_.lastMessage());
        return RowEnd::Unsupported;
    }
    return moveAudio(row, source, outputPath);
}

// From the created output's input format to the row's end.
RowEnd JobWorker::Batch::moveAudio(int row, const QString &source, const QString &outputPath)
{
    writer_.SetInputFormat(reader_.OutFrequency(), reader_.OutChannels());
    if (writer_.ErrorCode() != 0) {
        // The writer cannot take this audio, so no output of it can be made.
        reader_.CloseFile();
        writer_.AbandonFile();
        return finishFile(row, outputPath, PipelineEnd::Done, false);
    }
    BlockPipeline pipeline(w_.context_, settings_,
                           {[this] { return w_.stopRequested(); }, [this] { return w_.normalizeThisBlock(ini_); }});
    // The job's rule says whether the file is normalised; the mode says how.
    const settings::LoudnessChoice choice = loudnessChoice();
    if (choice.loudness) {
        // Off at the start, there is nothing measured: blocks switched on later keep their level.
        double decibels = 0;
        if (w_.normalizeThisBlock(ini_)) {
            const std::optional<engine::LoudnessGain> gain = measureLoudness(row, source, choice);
            if (!gain)
                return finishFile(row, outputPath, PipelineEnd::Stopped, closeBoth());
            decibels = gain->decibels;
        }
        pipeline.useConstantGain(decibels);
    }
    const PipelineEnd end = pipeline.run(isWmaSource(source));
    // A stop has closed both files itself, leaving the shorter output.
    if (end == PipelineEnd::Declined && !w_.stopRequested()) {
        endFailedOutput();
        return finishFile(row, outputPath, end, false);
    }
    const bool stored = closeBoth() && !pipeline.outputLost();
    return finishFile(row, outputPath, end, stored);
}

// Read at the start of each file, unless the run fixed it.
settings::LoudnessChoice JobWorker::Batch::loudnessChoice() const
{
    if (w_.context_.loudnessOverride)
        return *w_.context_.loudnessOverride;
    return settings::readLoudnessChoice(ini_, t_.keys->loudness);
}

// The measuring pass over the whole source; the reader is then opened again
// at its start. Empty when Stop came first.
std::optional<engine::LoudnessGain> JobWorker::Batch::measureLoudness(int row, const QString &source,
                                                                      const settings::LoudnessChoice &choice)
{
    const engine::SourceAccess access{reader_, writer_, [this] { return w_.stopRequested(); },
                                      [this](int percent) {
                                          if (!w_.stopRequested())
                                              host_.setAnalysisProgress(percent);
                                      }};
    const std::optional<components::Loudness> measured = engine::measureSource(access, *w_.context_.meter);
    if (!measured)
        return std::nullopt;
    const engine::LoudnessGain gain = engine::chooseLoudnessGain(*measured, choice);
    host_.reportLoudness(row, {gain.measured.integrated, gain.decibels, gain.peakLimited,
                               engine::loudnessSummary(gain, choice)});
    reader_.CloseFile();
    reader_.OpenFile(source, 0, 1);
    reader_.ConfigureReader(0, 3);
    return gain;
}

// After both files are closed: tags and "finish" only for a complete, stored output.
RowEnd JobWorker::Batch::finishFile(int row, const QString &outputPath, PipelineEnd end, bool stored)
{
    if (w_.stopRequested())
        return RowEnd::Stopped;
    if (t_.progressZeroPerFile)
        host_.setProgress(0);
    if (end == PipelineEnd::Declined) {
        // The output is incomplete: no tags, and the row says so.
        failRow(row, memo_.lastMessage());
        return RowEnd::Next;
    }
    if (!stored) {
        // The writer could not finish the file: there is no output to call done.
        w_.reportCreateFailure(outputPath);
        failRow(row, memo_.lastMessage());
        return RowEnd::Next;
    }
    w_.context_.information->WriteTags(outputPath);
    setRowState(row, engine::StateFinish);
    return RowEnd::Next;
}

// The job's output directory, read anew; made (one level) when missing.
QString JobWorker::Batch::outputDirectory(bool createAlways)
{
    const QString directory = ini_.read(t_.keys->dir);
    if (createAlways || !platform::directoryExists(directory))
        platform::createDirectory(directory);
    return directory;
}

void JobWorker::Batch::endBatch()
{
    const OverlayState idle = jobEndOverlays(t_.kind);
    host_.resetOverlays(idle.names, idle.calls);

    IsConverting.store(false);
    t_.running->store(false);
    if (!t_.progressZeroPerFile)
        host_.setProgress(0);
    const QString directory = ini_.read(t_.keys->dir);
    // After a stop, Stop opens the folder itself; an unsupported format opens none.
    if (!w_.stopRequested() && end_ != RowEnd::Unsupported)
        host_.launch(QStringLiteral("explorer ") + directory, platform::ShowMaximized);
}

bool JobWorker::Batch::closeBoth()
{
    reader_.CloseFile();
    writer_.CloseFile();
    return writer_.ErrorCode() == 0;
}

void JobWorker::Batch::endFailedOutput()
{
    reader_.CloseFile();
    if (replacesFile_)
        writer_.AbandonFile();
    else
        writer_.CloseFile();
}

void JobWorker::Batch::setRowState(int row, const QString &state)
{
    if (!w_.stopRequested())
        host_.setRowState(row, state);
}

void JobWorker::Batch::failRow(int row, const QString &reason)
{
    if (!w_.stopRequested())
        host_.setRowFailed(row, reason);
}

JobWorker::JobWorker(const JobContext &context, engine::JobKind kind, QObject *parent)
    : QThread(parent), memo_(std::make_unique<MessageMemo>(*context.host)), context_(context),
      info_(engine::jobKindInfo(kind))
{
    context_.host = memo_.get();
}

JobWorker::~JobWorker() = default;

void JobWorker::formatStep(settings::TIniFile &)
{
}

void JobWorker::loadJobSettings(settings::TIniFile &)
{
}

void JobWorker::reportCreateFailure(const QString &outputPath)
{
    context_.host->showMessage(QString::fromUtf8(info_.createFailure) + outputPath, QStringLiteral("ERROR!"));
}

JobWorker::OutputStep JobWorker::createOutput(const QString &outputPath)
{
    context_.writer->CreateFile(outputPath, 0);
    if (context_.writer->ErrorCode() == 0)
        return OutputStep::Created;
    reportCreateFailure(outputPath);
    context_.reader->CloseFile();
    context_.writer->CloseFile();
    return OutputStep::Failed;
}

void JobWorker::run()
{
    Batch(*this).run();
}
