// sonvera-batch: the conversion jobs without a window.
#include "batch/batchhost.h"
#include "batch/batchoptions.h"

#include "components/audio/factory.h"
#include "engine/frontend.h"
#include "engine/globals.h"
#include "engine/jobworker.h"
#include "settings/inifile.h"
#include "settings/loudnesschoice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr int ExitFinished = 0;
constexpr int ExitIncomplete = 1;
constexpr int ExitUsage = 2;

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void onInterrupt(int)
{
    interrupted.store(true);
}

void printError(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

// The options' loudness mode, what they leave open from the settings file.
std::optional<settings::LoudnessChoice> loudnessOverride(const BatchOptions &options)
{
    if (!options.loudnessTarget && !options.truePeakCeiling)
        return std::nullopt;
    settings::LoudnessChoice choice =
        settings::readLoudnessChoice(settings::TIniFile(), engine::jobKindInfo(options.jobKind).keys->loudness);
    choice.loudness = true;
    choice.target = options.loudnessTarget.value_or(choice.target);
    choice.ceiling = options.truePeakCeiling.value_or(choice.ceiling);
    return choice;
}

struct Components {
    std::unique_ptr<components::IAudioFile> reader = components::createAudioFile();
    std::unique_ptr<components::IAudioFile> writer = components::createAudioFile();
    std::unique_ptr<components::IAudioTransform> transform = components::createAudioTransform();
    std::unique_ptr<components::IAudioInformation> information = components::createAudioInformation();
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

int runBatch(const BatchOptions &options)
{
    if (!options.settingsFile.isEmpty())
        settings::TIniFile::setDefaultPath(options.settingsFile);
    Components parts;
    parts.reader->SetWmaFormatEnabled(true);
    parts.writer->SetWmaFormatEnabled(true);

    bool allValid = true;
    QStringList existing;
    for (const QString &file : options.files) {
        if (QFileInfo::exists(file)) {
            existing << file;
        } else {
            printError(file + QStringLiteral(" does not exist"));
            allValid = false;
        }
    }
    std::vector<engine::ListRow> rows =
        engine::examineChosenFiles(*parts.reader, existing, options.jobKind,
                                   {[](const engine::ListRow &) {}, [&](const QString &message) {
                                        printError(message);
                                        allValid = false;
                                    }});
    if (rows.empty())
        return ExitIncomplete;

    BatchHost host(std::move(rows), options);
    const JobContext context{&host,
                             parts.reader.get(),
                             parts.writer.get(),
                             parts.transform.get(),
                             parts.information.get(),
                             parts.meter.get(),
                             loudnessOverride(options)};
    engine::markJobStarted(options.jobKind);
    std::unique_ptr<JobWorker> worker = engine::createWorker(options.jobKind, context);
    QObject::connect(worker.get(), &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);

    StopFront stopFront(host);
    QTimer interruptPoll;
    QObject::connect(&interruptPoll, &QTimer::timeout, [&] {
        if (!interrupted.exchange(false) || !worker->isRunning() || worker->stopRequested())
            return;
        engine::stopBatch(options.jobKind, stopFront, context, [&] { worker->requestStop(); });
        host.endQuestions();
    });
    interruptPoll.start(50);
    std::signal(SIGINT, onInterrupt);

    worker->start();
    QCoreApplication::exec();
    worker->wait();
    const bool stopped = worker->stopRequested();
    return allValid && !stopped && host.allFinished() ? ExitFinished : ExitIncomplete;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 1 && (arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h"))) {
        std::fputs(batchUsage().toLocal8Bit().constData(), stdout);
        return ExitFinished;
    }
    const std::optional<BatchOptions> options = parseBatchArguments(arguments, &error);
    if (!options) {
        printError(QStringLiteral("sonvera-batch: ") + error);
        std::fputs(batchUsage().toLocal8Bit().constData(), stderr);
        return ExitUsage;
    }
    // A settings file the user named must be the one used, never the defaults.
    if (!options->settingsFile.isEmpty()) {
        const QFileInfo settings(options->settingsFile);
        if (!settings.isFile() || !settings.isReadable()) {
            printError(QStringLiteral("sonvera-batch: cannot read the settings file ") + options->settingsFile);
            return ExitUsage;
        }
    }
    return runBatch(*options);
}
