// Engine benchmark driver; bench/engine.sh runs it.
//   engine_bench overhead SOURCE OUTDIR RUNS  job time over the components' own time
//   engine_bench job SOURCE OUTDIR            one to-WAV job (the script measures its memory)
//   engine_bench stop SOURCE OUTDIR           time from a stop to the worker's end, in blocks
#include "components/audio/factory.h"
#include "engine/frontend.h"
#include "engine/globals.h"
#include "engine/jobworker.h"
#include "engine/threadmp3towav.h"
#include "settings/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// Counts blocks; asks nothing.
class QuietHost : public IJobHost {
public:
    explicit QuietHost(QString source) : source_(std::move(source)) {}
    int rowCount() override { return 1; }
    QString rowSourcePath(int) override { return source_; }
    void beginRow(int) override {}
    void setRowState(int, const QString &) override {}
    void setRowFailed(int, const QString &) override {}
    void setProgress(int percent) override
    {
        progress = percent;
        ++calls;
    }
    void setAnalysisProgress(int) override {}
    void reportLoudness(int, const LoudnessReport &) override {}
    // The first of the worker's end-of-batch steps.
    void resetOverlays(const QStringList &, const std::vector<OverlayCall> &) override { ended = clock.nsecsElapsed(); }
    void showMessage(const QString &text, const QString &) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool askYesNo(const QString &, const QString &) override { return false; }
    void launch(const QString &, int) override {}

    std::atomic<int> progress{0};
    std::atomic<int> calls{0};
    QElapsedTimer clock;
    std::atomic<qint64> ended{0};

private:
    QString source_;
};

// Stop's changes go nowhere: only Stop itself and the worker's end are timed.
class QuietStopFront : public engine::IStopFront {
public:
    void showOverlays(const OverlayState &) override {}
    void markRowStopped(int) override {}
    void setProgress(int) override {}
    void launch(const QString &, int) override {}
};

struct Parts {
    std::unique_ptr<components::IAudioInformation> information = components::createAudioInformation();
    std::unique_ptr<components::IAudioFile> reader = components::createAudioFile();
    std::unique_ptr<components::IAudioFile> writer = components::createAudioFile(information.get());
    std::unique_ptr<components::IAudioTransform> transform = components::createAudioTransform();
    std::unique_ptr<components::ILoudnessMeter> meter = components::createLoudnessMeter();
};

void useSettings(const QString &outDir)
{
    const QString ini = outDir + QStringLiteral("/engine_bench.ini");
    settings::TIniFile::setDefaultPath(ini);
    settings::TIniFile file;
    file.write(settings::key::WavDir, outDir);
    file.write(settings::key::WavFade, false);
    file.write(settings::key::WavFormat, QStringLiteral("CD quality"));
    file.write(settings::key::Mp3Dir, outDir);
    file.write(settings::key::Mp3Fade, false);
}

// A WAV source goes to MP3, any other to WAV.
engine::JobKind jobFor(const QString &source)
{
    return source.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ? engine::JobKind::ToMp3
                                                                         : engine::JobKind::ToWav;
}

QString outputOf(const QString &source, const QString &outDir)
{
    return outDir + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".wav");
}

double runJob(const QString &source, const QString &outDir)
{
    QFile::remove(outputOf(source, outDir));
    Parts parts;
    QuietHost host(source);
    const JobContext context{&host, parts.reader.get(), parts.writer.get(), parts.transform.get(),
                             parts.information.get(), parts.meter.get(), std::nullopt};
    TThreadMp3toWav worker(context);
    QElapsedTimer timer;
    timer.start();
    worker.start();
    worker.wait();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same component calls the job makes for one file, without the job.
double runComponents(const QString &source, const QString &outDir)
{
    const QString output = outputOf(source, outDir);
    QFile::remove(output);
    Parts parts;
    QElapsedTimer timer;
    timer.start();
    parts.information->ReadTags(source);
    parts.reader->OpenFile(source, 0, 1);
    parts.reader->ConfigureReader(0, 3);
    parts.writer->SetWaveFormat(44100, 2, 16);
    parts.writer->CreateFile(output, 0);
    parts.writer->SetInputFormat(parts.reader->OutFrequency(), parts.reader->OutChannels());
    const int block = 2 * parts.reader->OutFrequency();
    for (;;) {
        components::SampleBlock samples = parts.reader->ReadBlock(block);
        if (samples.empty())
            break;
        parts.transform->NormalizeBlock(samples, 98.0f, -1);
        parts.writer->WriteBlock(samples);
    }
    parts.reader->CloseFile();
    parts.writer->CloseFile();
    parts.information->WriteTags(output);
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int overhead(const QString &source, const QString &outDir, int runs)
{
    std::vector<double> jobs, own, ratios;
    runComponents(source, outDir); // warm the file cache
    for (int i = 0; i < runs; ++i) {
        own.push_back(runComponents(source, outDir));
        jobs.push_back(runJob(source, outDir));
        ratios.push_back(jobs.back() / own.back());
    }
    // Each job is paired with the components' run just before it; the median
    // of the pairs keeps a busy moment of the machine out of the figure.
    std::printf("overhead: job %.0f ms, components %.0f ms (medians of %d), median paired ratio %.3f\n",
                median(jobs), median(own), runs, median(ratios));
    return 0;
}

// Stop once a third is done (a WAV source to MP3, any other to WAV):
// Stop's own time on its thread, and the worker's latency in blocks of work.
int stopLatency(const QString &source, const QString &outDir)
{
    const engine::JobKind kind = jobFor(source);
    QFile::remove(outputOf(source, outDir));
    QFile::remove(outDir + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".mp3"));
    Parts parts;
    QuietHost host(source);
    const JobContext context{&host, parts.reader.get(), parts.writer.get(), parts.transform.get(),
                             parts.information.get(), parts.meter.get(), std::nullopt};
    const std::unique_ptr<JobWorker> job = engine::createWorker(kind, context);
    JobWorker &worker = *job;
    engine::BatchRun run;
    run.start(kind, {[&] { worker.requestStop(); }, [&] { return worker.currentRow(); }});
    host.clock.start();
    worker.start();
    while (host.progress.load() < 30)
        QThread::usleep(200);
    const qint64 stopAt = host.clock.nsecsElapsed();
    const int blocks = host.calls.load() - 1; // the first call is the 0 before any block
    QuietStopFront front;
    engine::stopBatch(run, front);
    const qint64 returned = host.clock.nsecsElapsed();
    worker.wait();
    run.end();
    const double blockMs = double(stopAt) / 1e6 / blocks;
    const double endMs = double(host.ended.load() - stopAt) / 1e6;
    // The worker finishes the block under way, then closes the partial
    // output itself (the writer syncs it to disk) and ends.
    std::printf("stop latency: Stop returned after %.2f ms; worker ended %.1f ms after the stop = %.2f blocks"
                " (one block %.1f ms)\n",
                double(returned - stopAt) / 1e6, endMs, endMs / blockMs, blockMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: engine_bench overhead|job|stop SOURCE OUTDIR [RUNS]\n");
        return 2;
    }
    const QString mode = args[1], source = args[2], outDir = args[3];
    QDir().mkpath(outDir);
    useSettings(outDir);
    if (mode == QLatin1String("overhead"))
        return overhead(source, outDir, args.size() > 4 ? args[4].toInt() : 5);
    if (mode == QLatin1String("stop"))
        return stopLatency(source, outDir);
    std::printf("job: %.0f ms\n", runJob(source, outDir));
    return 0;
}
