/*
 * Test doubles that turn most calls into text lines in a shared CallLog, so tests can check what
 * the engine did and in what order. RecordingHost keeps one path and one state per row and answers
 * yes/no questions from a queue. ScriptedAudioFile plays back a SourceScript chosen by file name,
 * and RecordingTransform only logs. FakeMeter counts frames and returns a preset loudness.
 * FrontEndStop lets the worker thread ask for a stop that the test thread then carries out.
 */
#include "fakes.h"

#include <QElapsedTimer>
#include <QThread>

#include <QFile>
#include <algorithm>
#include <stdexcept>

void CallLog::add(const QString &line)
{
    // Both the worker thread and the test thread add lines, so each access to entries holds the
    // lock.
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back(line.toStdString());
}

std::vector<std::string> CallLog::lines() const
{
    // Returns a copy taken under the lock, so callers can walk it while the worker keeps adding.
    std::lock_guard<std::mutex> guard(lock);
    return entries;
}

std::vector<std::string> CallLog::with(const std::string &prefix) const
{
    std::vector<std::string> out;
    // rfind at position 0 is a starts-with test, and the prefix is cut off: with prefix "message
    // ", the line "message ERROR!|x" gives "ERROR!|x".
    for (const std::string &line : lines())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

bool CallLog::contains(const std::string &line) const
{
    // Matches whole lines only, not prefixes.
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

void RecordingHost::addRow(const QString &path)
{
    // Rows are numbered by insertion order, and states holds one entry per row starting as
    // "unconvert".
    paths.push_back(path);
    states.push_back(QStringLiteral("unconvert"));
}

void RecordingHost::setRowState(int row, const QString &state)
{
    // at() throws for a row that was never added rather than growing the vector.
    states.at(size_t(row)) = state;
    log_.add(QStringLiteral("state %1 %2").arg(row).arg(state));
    if (onState)
        onState(row, state);
}

void RecordingHost::setRowFailed(int row, const QString &reason)
{
    // The reason is stored before the state change, so an onState callback already finds it.
    reasons[row] = reason;
    setRowState(row, QStringLiteral("failed"));
}

void RecordingHost::setProgress(int percent)
{
    log_.add(QStringLiteral("progress %1").arg(percent));
    if (onProgress)
        onProgress(percent);
}

void RecordingHost::setAnalysisProgress(int percent)
{
    log_.add(QStringLiteral("analysing %1").arg(percent));
    if (onAnalysis)
        onAnalysis(percent);
}

void RecordingHost::reportLoudness(int row, const LoudnessReport &report)
{
    log_.add(QStringLiteral("loudness %1 %2").arg(row).arg(report.summary));
}

void RecordingHost::resetOverlays(const QStringList &names, const std::vector<OverlayCall> &calls)
{
    QString line = QStringLiteral("overlays ") + names.join(QLatin1Char(',')) + QStringLiteral(" :");
    for (const OverlayCall &call : calls)
        line += QStringLiteral(" %1=%2").arg(call.name).arg(call.visible ? 1 : 0);
    log_.add(line);
}

void RecordingHost::showMessage(const QString &text, const QString &title)
{
    log_.add(QStringLiteral("message %1|%2").arg(title, text));
}

bool RecordingHost::askYesNo(const QString &text, const QString &title)
{
    log_.add(QStringLiteral("ask %1|%2").arg(title, text));
    // An empty queue answers No to every further question.
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingHost::launch(const QString &commandLine, int showCode)
{
    log_.add(QStringLiteral("launch %1 %2").arg(commandLine).arg(showCode));
}

void FakeEncoder::SetEncoderQuality(int q)
{
    quality = q;
    log_.add(QStringLiteral("encoder quality %1").arg(q));
}

void FakeEncoder::SetEncoderFlag(bool flag)
{
    log_.add(QStringLiteral("encoder flag %1").arg(flag ? 1 : 0));
}

void FakeEncoder::SetEncoderSampleRate(int v)
{
    sampleRate = v;
    log_.add(QStringLiteral("encoder samplerate %1").arg(v));
}

void FakeEncoder::SetEncoderMode(int v)
{
    mode = v;
    log_.add(QStringLiteral("encoder mode %1").arg(v));
}

void FakeEncoder::SetEncoderBitrate(int v)
{
    bitrate = v;
    log_.add(QStringLiteral("encoder bitrate %1").arg(v));
}

void ScriptedAudioFile::OpenFile(const QString &fileName, int, int)
{
    log_.add(QStringLiteral("%1 open %2").arg(role_, fileName));
    const auto it = sources.find(fileName);
    // An unknown file name gives a default script and error 1, and closed is set, so later reads
    // return empty blocks with an error.
    current_ = it == sources.end() ? SourceScript{} : it->second;
    error_ = it == sources.end() || current_.openFails ? 1 : 0;
    closed = error_ != 0;
    blockIndex_ = 0;
    delivered_ = 0;
}

void ScriptedAudioFile::CloseFile()
{
    log_.add(role_ + QStringLiteral(" close"));
    // A close fails only when closeFails is set and the file was still open; closing again reports
    // no error.
    error_ = closeFails && !closed ? 1 : 0;
    closed = true;
}

void ScriptedAudioFile::AbandonFile()
{
    log_.add(role_ + QStringLiteral(" abandon"));
    error_ = 0;
    closed = true;
}

void ScriptedAudioFile::CreateFile(const QString &fileName, int)
{
    log_.add(QStringLiteral("%1 create %2").arg(role_, fileName));
    error_ = createFails ? 1 : 0;
    written_ = 0;
    if (createFails)
        return;
    // Writes a real file with placeholder bytes, so tests can tell whether an earlier output on
    // disk was replaced.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        error_ = 1;
    file.write("new output");
    closed = false;
}

void ScriptedAudioFile::WriteBlock(components::SampleBlock &block)
{
    log_.add(QStringLiteral("%1 write %2").arg(role_).arg(block.elementCount()));
    // written_ counts every write, failing ones too, and writeErrors names the write indices that
    // fail. Any write after a close also fails.
    error_ = writeErrors.count(written_++) || closed ? 1 : 0;
}

components::SampleBlock ScriptedAudioFile::ReadBlock(int frames)
{
    log_.add(QStringLiteral("%1 read %2").arg(role_).arg(frames));
    const int index = blockIndex_++;
    // The throw happens before anything is counted, but blockIndex_ has already moved on.
    if (index == current_.throwOnRead)
        throw std::runtime_error("component failure");
    components::SampleBlock block;
    block.channels = current_.outChannels;
    block.channelMask = current_.speakers;
    int elements = 0;
    if (!closed) {
        // A scripted element count for this block index wins. Otherwise the block holds the frames
        // still left in length, times channels. For example, with length 100, 80 frames delivered,
        // a request for 50 and 2 channels, min(50, 20) = 20 frames gives 40 elements.
        if (size_t(index) < current_.elementCounts.size())
            elements = current_.elementCounts[size_t(index)];
        else
            elements = std::max(0, std::min(frames, current_.length - delivered_)) * current_.channels;
    }
    // std::max keeps a zero channel count from dividing by zero. The block itself carries
    // outChannels, which may differ from the channels used here.
    delivered_ += elements / std::max(1, current_.channels);
    block.samples.assign(size_t(elements), 0.5f);
    error_ = closed || current_.readErrors.count(index) ? 1 : 0;
    return block;
}

int ScriptedAudioFile::ConfigureReader(int a, int b)
{
    log_.add(QStringLiteral("%1 configure %2 %3").arg(role_).arg(a).arg(b));
    return 0;
}

int ScriptedAudioFile::SetWaveFormat(int sampleRate, int channels, int bits)
{
    log_.add(QStringLiteral("%1 waveformat %2 %3 %4").arg(role_).arg(sampleRate).arg(channels).arg(bits));
    return 0;
}

// Called on the worker for each block measured: counted in the block, not logged.
bool ScriptedAudioFile::MixAsWritten(components::SampleBlock &block)
{
    // A mixedChannels of 0 turns mixing off. Otherwise the sample count is rescaled per frame:
    // 1200 elements of 6 channels mixed to 2 become 400.
    if (mixedChannels == 0 || block.channels == mixedChannels)
        return true;
    block.samples.resize(block.samples.size() / std::size_t(block.channels) * std::size_t(mixedChannels));
    block.channels = mixedChannels;
    block.channelMask = mixedChannels == 1 ? 0x4 : 0x3;
    return true;
}

void ScriptedAudioFile::SetInputFormat(int sampleRate, int channels)
{
    log_.add(QStringLiteral("%1 inputformat %2 %3").arg(role_).arg(sampleRate).arg(channels));
    error_ = inputFormatFails ? 1 : 0;
}

bool ScriptedAudioFile::IsMp3FormatSupported(int sampleRate, int bitrate, int mode)
{
    log_.add(QStringLiteral("%1 supported %2 %3 %4").arg(role_).arg(sampleRate).arg(bitrate).arg(mode));
    return formatSupported;
}

void RecordingTransform::FadeBlock(components::SampleBlock &block, float from, float to)
{
    log_.add(QStringLiteral("fade %1 %2 %3").arg(block.elementCount()).arg(double(from)).arg(double(to)));
}

void RecordingTransform::NormalizeBlock(components::SampleBlock &block, float percent, int mode)
{
    log_.add(QStringLiteral("normalize %1 %2 %3").arg(block.elementCount()).arg(double(percent)).arg(mode));
}

float RecordingTransform::BlockPeak(const components::SampleBlock &block)
{
    // The peak comes from the element count so tests can tell blocks apart in the log: 44100
    // elements give 0.0441.
    const float peak = float(block.elementCount()) / 1e6f;
    log_.add(QStringLiteral("peak %1").arg(block.elementCount()));
    return peak;
}

void RecordingTransform::NormalizePiece(components::SampleBlock &piece, float percent, float blockPeak, bool first)
{
    log_.add(QStringLiteral("normalizepiece %1 %2 %3 %4")
                 .arg(piece.elementCount())
                 .arg(double(percent))
                 .arg(double(blockPeak))
                 .arg(first ? 1 : 0));
}

void RecordingTransform::GainBlock(components::SampleBlock &block, float decibels)
{
    log_.add(QStringLiteral("gain %1 %2").arg(block.elementCount()).arg(double(decibels), 0, 'f', 2));
}

bool FakeMeter::start(int sampleRate, int channels, std::uint64_t speakers, bool truePeak)
{
    log_.add(QStringLiteral("meter start %1 %2 %3 %4").arg(sampleRate).arg(channels).arg(speakers, 0, 16).arg(truePeak));
    // Each start clears the frame count, so a result covers only the frames added since then.
    frames = 0;
    return true;
}

// Called on the measuring thread: counted, not logged, so the log's order stays the worker's.
bool FakeMeter::add(const float *, long long count)
{
    frames += count;
    return true;
}

components::Loudness FakeMeter::result()
{
    // frames is read with load() because add runs on another thread.
    log_.add(QStringLiteral("meter result %1").arg(frames.load()));
    return loudness;
}

void RecordingInformation::ReadTags(const QString &fileName)
{
    log_.add(QStringLiteral("readtags ") + fileName);
}

void RecordingInformation::WriteTags(const QString &fileName)
{
    log_.add(QStringLiteral("writetags ") + fileName);
}

void RecordingInformation::TagOnStore(const QString &fileName)
{
    log_.add(QStringLiteral("tagonstore ") + fileName);
}

void FrontEndStop::fromWorker()
{
    // exchange lets only the first request through; later calls return at once without waiting.
    if (asked_.exchange(true))
        return;
    // The worker thread blocks here until the test thread has run stopBatch and set done_.
    while (!done_.load())
        QThread::usleep(200);
}

bool FrontEndStop::runWorker(QThread &worker, engine::BatchRun &run, engine::IStopFront &front, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    worker.start();
    // Polls every 2 ms and returns false once timeoutMs has passed without the worker finishing.
    while (!worker.wait(2)) {
        if (waited.hasExpired(timeoutMs))
            return false;
        // done_ is checked so that stopBatch runs only once per request, on the test thread.
        if (asked_.load() && !done_.load()) {
            engine::stopBatch(run, front);
            done_.store(true);
        }
    }
    return true;
}
