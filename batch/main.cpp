// sonvera-batch: the conversion jobs without a window.
#include "batch/batchhost.h"
#include "batch/batchoptions.h"
#include "batch/batchreport.h"

#include "components/audio/factory.h"
#include "engine/frontend.h"
#include "engine/globals.h"
#include "engine/jobworker.h"
#include "engine/sourceset.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "settings/inifile.h"
#include "settings/loudnesschoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// These are the exit statuses that batchUsage lists. A stop by signal returns 128+N instead.
constexpr int ExitFinished = 0;
constexpr int ExitIncomplete = 1;
constexpr int ExitUsage = 2;

// The stop signal last received (SIGINT, SIGTERM or SIGHUP); 0 before any.
std::atomic<int> stopSignal{0};

// As shells report a process that a signal ended: 130 after Ctrl-C.
int signalExitStatus(int signal)
{
    // For example, SIGTERM (15) gives 143 and SIGHUP (1) gives 129.
    return 128 + signal;
}

void printError(const QString &text)
{
    std::fputs((platform::printable(text) + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

// The options' loudness mode, what they leave open from the settings file.
std::optional<settings::LoudnessChoice> loudnessOverride(const BatchOptions &options)
{
    // With neither option given, there is no override, and the JobContext carries nullopt.
    if (!options.loudnessTarget && !options.truePeakCeiling)
        return std::nullopt;
    // The job's stored choice is read first, so an option given alone keeps the other value from
    // the settings. For example, only "--loudness -16" gives target -16 with the stored ceiling.
    // runBatch sets the --settings path before this runs.
    settings::LoudnessChoice choice =
        settings::readLoudnessChoice(settings::TIniFile(), engine::jobKindInfo(options.jobKind).keys->loudness);
    // Either option turns loudness mode on for this run, even when the settings have it off.
    choice.loudness = true;
    choice.target = options.loudnessTarget.value_or(choice.target);
    choice.ceiling = options.truePeakCeiling.value_or(choice.ceiling);
    return choice;
}

// The writer is built with the information object, which is declared earlier. Members are
// destroyed in reverse order, so information outlives the writer.
struct Components {
    std::unique_ptr<components::IAudioInformation> information = components::createAudioInformation();
    std::unique_ptr<components::IAudioFile> reader = components::createAudioFile();
    std::unique_ptr<components::IAudioFile> writer = components::createAudioFile(information.get());
    std::unique_ptr<components::IAudioTransform> transform = components::createAudioTransform();
    std::unique_ptr<components::ILoudnessMeter> meter = components::createLoudnessMeter();
};

// Ctrl-C's Stop: the batch's lines, at once.
class StopFront : public engine::IStopFront {
public:
    explicit StopFront(IJobHost &host) : host_(host) {}
    void showOverlays(const OverlayState &state) override { host_.resetOverlays(state.names, state.calls); }
    void markRowStopped(int row) override
    {
        if (row < host_.rowCount()) // past the last row the batch is ending anyway
            host_.setRowState(row, engine::StateStopped);
    }
    void setProgress(int percent) override { host_.setProgress(percent); }
    void launch(const QString &commandLine, int showCode) override { host_.launch(commandLine, showCode); }

private:
    IJobHost &host_;
};

// Qt holds names as Unicode: bytes that are not UTF-8 arrive as U+FFFD and
// no longer name the file.
QString missingMessage(const QString &file)
{
    if (file.contains(QChar::ReplacementCharacter))
        return file + QStringLiteral(" cannot be opened: its name is not valid UTF-8; rename the file");
    return file + QStringLiteral(" does not exist");
}

// Runs the listed rows and gives how each ended; *stoppedBy is the signal
// that stopped it, else 0.
std::vector<BatchHost::Outcome> runRows(const BatchOptions &options, Components &parts,
                                        std::vector<engine::ListRow> rows, int *stoppedBy)
{
    // The host owns the rows and records how each one ends, and its outcomes are returned at the
    // end.
    BatchHost host(std::move(rows), options);
    const JobContext context{&host,
                             parts.reader.get(),
                             parts.writer.get(),
                             parts.transform.get(),
                             parts.information.get(),
                             parts.meter.get(),
                             loudnessOverride(options)};
    std::unique_ptr<JobWorker> worker = engine::createWorker(options.jobKind, context);
    engine::BatchRun run;
    // Both callbacks capture worker by reference, so run.end() must come before worker is
    // destroyed at the end of this function.
    run.start(options.jobKind, {[&] { worker->requestStop(); }, [&] { return worker->currentRow(); }});
    // When the worker thread finishes, the event loop quits, so the exec call below returns.
    QObject::connect(worker.get(), &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);

    StopFront stopFront(host);
    QTimer signalPoll;
    int stopper = 0;
    // platform::catchStopSignals is given stopSignal to record the signal in. This timer, running
    // every 50 ms on the main thread, is what stops the batch. Setting stopper makes only the
    // first signal act, and a signal that comes when the worker or run is no longer running is
    // ignored.
    QObject::connect(&signalPoll, &QTimer::timeout, [&] {
        const int signal = stopSignal.load();
        if (signal == 0 || stopper != 0 || !worker->isRunning() || !run.running())
            return;
        stopper = signal;
        engine::stopBatch(run, stopFront);
        // A question waiting for Enter gets No at once, as do any later questions, so the stop is
        // not held up.
        host.endQuestions();
    });
    signalPoll.start(50);
    platform::catchStopSignals(stopSignal);

    worker->start();
    QCoreApplication::exec();
    // The loop quits on the finished signal, but waiting here makes sure the thread has fully
    // exited before run.end() and before the outcomes are read.
    worker->wait();
    run.end();
    *stoppedBy = worker->stopRequested() ? stopper : 0;
    return host.outcomes();
}

ReportFile::State reportState(const BatchHost::Outcome &outcome)
{
    if (outcome.state == engine::StateFinish)
        return ReportFile::State::Finished;
    if (outcome.state == engine::StateFailed)
        return ReportFile::State::Failed;
    if (outcome.state == engine::StateStopped)
        return ReportFile::State::Stopped;
    // A row with none of the three end words is Skipped if the worker began it, or NotConverted if
    // the batch ended before reaching it.
    return outcome.reached ? ReportFile::State::Skipped : ReportFile::State::NotConverted;
}

// Every file named, in the order named: a listed one as its row ended, any
// other with the message that left it out.
std::vector<ReportFile> reportFiles(const BatchOptions &options, const std::vector<BatchHost::Outcome> &outcomes)
{
    // Reads the job's output folder from the same settings file, so that each listed file's output
    // path can be named.
    const QString directory = settings::TIniFile().read(engine::jobKindInfo(options.jobKind).keys->dir);
    // Each outcome is matched at most once. A file named twice takes the next unused row with that
    // source, and if none is left it is reported as skipped below.
    std::vector<bool> taken(outcomes.size(), false);
    std::vector<ReportFile> files;
    for (const QString &file : options.files) {
        size_t row = 0;
        while (row < outcomes.size() && (taken[row] || outcomes[row].source != file))
            ++row;
        if (row == outcomes.size()) {
            // A file with no row is described as it was when left out: an existing one gets the
            // job's invalid-file message, and a missing one gets missingMessage.
            const QString reason = QFileInfo::exists(file) ? engine::invalidFileMessage(options.jobKind, file)
                                                           : missingMessage(file);
            files.push_back({file, QString(), ReportFile::State::Skipped, reason, 0, std::nullopt});
            continue;
        }
        taken[row] = true;
        const BatchHost::Outcome &o = outcomes[row];
        files.push_back({file, engine::outputPath(options.jobKind, directory, file), reportState(o), o.reason,
                         o.seconds, o.loudness});
    }
    return files;
}

// Why the report cannot go where the options name it: it is written as an
// output is, never over a device, a FIFO or a folder, nor over a source.
QString reportFault(const BatchOptions &options)
{
    const QString &report = options.reportFile;
    const QFileInfo info(report);
    if (!info.absoluteDir().exists())
        return QStringLiteral("no folder for the report ") + report;
    // A symlink is allowed, because the output replaces the link itself. Any other existing thing
    // that is not a regular file is refused.
    if (info.exists() && !info.isSymLink() && !info.isFile())
        return QStringLiteral("the report ") + report + QStringLiteral(" would replace something that is not a file");
    // The report must not land on any file the batch reads. This is checked through the same
    // SourceSet the error message refers to.
    if (engine::SourceSet(options.files).reaches(report))
        return QStringLiteral("the report ") + report + QStringLiteral(" would replace a file of the batch");
    return {};
}

int runBatch(const BatchOptions &options)
{
    // This is set before any settings are read: loudnessOverride and reportFiles both read
    // TIniFile later in this run.
    if (!options.settingsFile.isEmpty())
        settings::TIniFile::setDefaultPath(options.settingsFile);
    Components parts;
    parts.reader->SetWmaFormatEnabled(true);
    parts.writer->SetWmaFormatEnabled(true);

    bool allValid = true;
    QStringList existing;
    // Missing files are reported and dropped here, but they still count in leftOut and appear in
    // the report.
    for (const QString &file : options.files) {
        if (QFileInfo::exists(file)) {
            existing << file;
        } else {
            printError(missingMessage(file));
            allValid = false;
        }
    }
    // The first callback ignores each listed row. The second prints each rejection and marks the
    // batch as not all valid.
    std::vector<engine::ListRow> rows =
        engine::examineChosenFiles(*parts.reader, existing, options.jobKind,
                                   {[](const engine::ListRow &) {}, [&](const QString &message) {
                                        printError(message);
                                        allValid = false;
                                    }});
    int stoppedBy = 0;
    const std::vector<BatchHost::Outcome> outcomes =
        rows.empty() ? std::vector<BatchHost::Outcome>{} : runRows(options, parts, std::move(rows), &stoppedBy);

    QStringList states;
    int reached = 0;
    for (const BatchHost::Outcome &o : outcomes) {
        states << o.state;
        reached += o.reached ? 1 : 0;
    }
    // For example, 5 files named and 3 rows listed give 2 left out.
    const int leftOut = int(options.files.size() - qsizetype(outcomes.size()));
    std::fputs((engine::summaryText(engine::summarize(states, reached, leftOut)) + QLatin1Char('\n')).toLocal8Bit().constData(),
               stdout);
    // The summary is flushed before the report is written, so it appears ahead of any report error
    // printed to stderr.
    std::fflush(stdout);

    bool reported = true;
    if (!options.reportFile.isEmpty()) {
        const QString error = writeReport(options.reportFile, reportJson(options.jobKind, reportFiles(options, outcomes)));
        if (!error.isEmpty()) {
            printError(QStringLiteral("sonvera-batch: cannot write the report ") + options.reportFile + QStringLiteral(": ") + error);
            reported = false;
        }
    }
    // The empty check is needed because all_of is true on an empty range.
    const bool allFinished = !outcomes.empty() && std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) {
        return o.state == engine::StateFinish;
    });
    // A signal's status takes precedence over 0 and 1, even if every file finished. The report has
    // still been written by this point.
    if (stoppedBy != 0)
        return signalExitStatus(stoppedBy);
    return allValid && allFinished && reported ? ExitFinished : ExitIncomplete;
}

} // namespace

int main(int argc, char **argv)
{
    platform::returnLargeBuffersToTheSystem();
    platform::ignoreBrokenPipe();
    QCoreApplication app(argc, argv);
    QString error;
    // Drops the program name.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // --help and --version are recognised only as the sole argument. Next to other arguments they
    // reach the parser, which rejects them as an unknown command or option.
    if (arguments.size() == 1 && (arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h"))) {
        std::fputs(batchUsage().toLocal8Bit().constData(), stdout);
        return ExitFinished;
    }
    if (arguments.size() == 1 && arguments.first() == QLatin1String("--version")) {
        std::fputs("sonvera-batch " SONVERA_VERSION "\n", stdout);
        return ExitFinished;
    }
    const std::optional<BatchOptions> options = parseBatchArguments(arguments, &error);
    if (!options) {
        // One line that says what is wrong; the whole usage is a --help away.
        printError(QStringLiteral("sonvera-batch: ") + error + QStringLiteral(" (try sonvera-batch --help)"));
        return ExitUsage;
    }
    // A settings file the user named must be the one used, never the defaults.
    if (!options->settingsFile.isEmpty()) {
        const QFileInfo settings(options->settingsFile);
        // The named file must exist as a readable file now, before anything runs, so a bad path
        // ends with a usage error.
        if (!settings.isFile() || !settings.isReadable()) {
            printError(QStringLiteral("sonvera-batch: cannot read the settings file ") + options->settingsFile);
            return ExitUsage;
        }
    }
    // Found out now, not after the whole batch.
    if (!options->reportFile.isEmpty()) {
        // This checks the folder, the kind of target and any overlap with the sources before any
        // file is converted.
        const QString fault = reportFault(*options);
        if (!fault.isEmpty()) {
            printError(QStringLiteral("sonvera-batch: ") + fault);
            return ExitUsage;
        }
    }
    return runBatch(*options);
}
