#pragma once
// Test doubles behind the host and component interfaces. Every call lands in
// one shared log as a line of text, so a test can check calls and their order.
#include "engine/frontend.h"
#include "engine/ijobhost.h"
#include "engine/jobcontext.h"

#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

struct CallLog {
    void add(const QString &line);
    std::vector<std::string> lines() const;
    // Lines starting with prefix, with the prefix removed.
    std::vector<std::string> with(const std::string &prefix) const;
    bool contains(const std::string &line) const;

    mutable std::mutex lock;
    std::vector<std::string> entries;
};

// The window as the worker sees it: rows, state words, progress, messages.
class RecordingHost : public IJobHost {
public:
    explicit RecordingHost(CallLog &log) : log_(log) {}

    std::vector<QString> paths;
    std::vector<QString> states;
    std::map<int, QString> reasons; // of the rows that failed
    std::deque<bool> answers;      // answers to questions in order; No when used up
    std::function<void(int)> onProgress; // called with each progress value
    std::function<void(int)> onAnalysis; // called with each measuring-pass value
    std::function<void(int, const QString &)> onState;
    std::vector<int> begun; // the rows the worker began, in order

    void addRow(const QString &path);

    int rowCount() override { return int(paths.size()); }
    QString rowSourcePath(int row) override { return paths.at(size_t(row)); }
    void beginRow(int row) override { begun.push_back(row); }
    void setRowState(int row, const QString &state) override;
    void setRowFailed(int row, const QString &reason) override;
    void setProgress(int percent) override;
    void setAnalysisProgress(int percent) override;
    void reportLoudness(int row, const LoudnessReport &report) override;
    void resetOverlays(const QStringList &names, const std::vector<OverlayCall> &calls) override;
    void showMessage(const QString &text, const QString &title) override;
    bool askYesNo(const QString &text, const QString &title) override;
    void launch(const QString &commandLine, int showCode) override;

private:
    CallLog &log_;
};

// Stop's side of a front end: the row's state set at once on the host, the
// rest kept apart from the worker's log.
class RecordingStopFront : public engine::IStopFront {
public:
    explicit RecordingStopFront(RecordingHost &host) : host_(host) {}

    void showOverlays(const OverlayState &state) override { overlays.push_back(state); }
    void markRowStopped(int row) override
    {
        if (row < host_.rowCount())
            host_.states.at(size_t(row)) = QStringLiteral("stopped");
    }
    void setProgress(int percent) override { progress.push_back(percent); }
    void launch(const QString &commandLine, int showCode) override
    {
        launched.push_back(commandLine + QLatin1Char(' ') + QString::number(showCode));
    }

    std::vector<OverlayState> overlays;
    std::vector<int> progress;
    std::vector<QString> launched;

private:
    RecordingHost &host_;
};

// Stop as a front end gives it: on the front end's thread (the test's),
// while the worker waits at the moment the test chose.
class FrontEndStop {
public:
    // Worker thread: hands Stop to the front end and waits until it was given.
    // Later calls do nothing.
    void fromWorker();
    // Front end's thread: starts the worker, gives Stop when it asks, and
    // returns once the worker has ended (false: not within timeoutMs).
    bool runWorker(QThread &worker, engine::BatchRun &run, engine::IStopFront &front, int timeoutMs);

private:
    // Atomics, not a lock: ThreadSanitizer sees them whatever else the
    // process does (a QProcess started earlier confuses its view of locks).
    std::atomic<bool> asked_{false};
    std::atomic<bool> done_{false};
};

// What a scripted source delivers.
struct SourceScript {
    int length = 0;
    int duration = 0;
    int channels = 2;
    int frequency = 44100;
    int outFrequency = 44100;
    int outChannels = 2;
    std::uint64_t speakers = 0x3; // the blocks' channel mask
    bool openFails = false;
    std::set<int> readErrors;      // block indexes whose read sets ErrorCode
    std::vector<int> elementCounts; // explicit element counts per block, else frames asked
    int throwOnRead = -1;          // block index whose read throws
};

class FakeEncoder : public components::IAudioFileMp3Encoder {
public:
    explicit FakeEncoder(CallLog &log) : log_(log) {}
    void SetEncoderQuality(int q) override;
    int GetEncoderQuality() override { return quality; }
    void SetEncoderFlag(bool flag) override;
    int GetEncoderSampleRate() override { return sampleRate; }
    void SetEncoderSampleRate(int v) override;
    int GetEncoderMode() override { return mode; }
    void SetEncoderMode(int v) override;
    int GetEncoderBitrate() override { return bitrate; }
    void SetEncoderBitrate(int v) override;

    int quality = 5, sampleRate = 0, mode = 0, bitrate = 0;

private:
    CallLog &log_;
};

// A whole conversion's audio file: a reader scripted per source path, or a
// writer that touches the file it creates; every call goes to the log.
class ScriptedAudioFile : public components::IAudioFile {
public:
    ScriptedAudioFile(CallLog &log, const char *role) : log_(log), role_(role), encoder_(log) {}

    std::map<QString, SourceScript> sources;
    bool createFails = false;
    bool closeFails = false; // the output cannot be finished
    bool inputFormatFails = false;
    std::set<int> writeErrors;
    bool formatSupported = true;
    bool closed = true;
    int mixedChannels = 0; // a writer's file channels when it mixes, else 0
    QString errorText;      // the reason a failure gives

    void OpenFile(const QString &fileName, int mode, int flags) override;
    void CloseFile() override;
    void AbandonFile() override;
    void CreateFile(const QString &fileName, int mode) override;
    void WriteBlock(components::SampleBlock &block) override;
    components::SampleBlock ReadBlock(int frames) override;
    int ConfigureReader(int a, int b) override;
    int SetWaveFormat(int sampleRate, int channels, int bits) override;
    void SetInputFormat(int sampleRate, int channels) override;
    bool MixAsWritten(components::SampleBlock &block) override;
    components::IAudioFileMp3Encoder *GetMp3Encoder() override { return &encoder_; }
    bool IsMp3FormatSupported(int sampleRate, int bitrate, int mode) override;

    int Length() override { return current_.length; }
    int Frequency() override { return current_.frequency; }
    int Channels() override { return current_.channels; }
    int Duration() override { return current_.duration; }
    int ErrorCode() override { return error_; }
    QString ErrorText() override { return error_ ? errorText : QString(); }
    int OutChannels() override { return current_.outChannels; }
    int OutFrequency() override { return current_.outFrequency; }
    bool WmaFormatEnabled() override { return true; }
    void SetWmaFormatEnabled(bool) override {}

    FakeEncoder &encoder() { return encoder_; }

private:
    CallLog &log_;
    QString role_;
    FakeEncoder encoder_;
    SourceScript current_;
    int error_ = 0;
    int blockIndex_ = 0;
    int delivered_ = 0;
    int written_ = 0;
};

class RecordingTransform : public components::IAudioTransform {
public:
    explicit RecordingTransform(CallLog &log) : log_(log) {}
    void FadeBlock(components::SampleBlock &block, float from, float to) override;
    void NormalizeBlock(components::SampleBlock &block, float percent, int mode) override;
    void GainBlock(components::SampleBlock &block, float decibels) override;
    // The peak of a block: its element count over a million, so that pieces tell apart.
    float BlockPeak(const components::SampleBlock &block) override;
    void NormalizePiece(components::SampleBlock &piece, float percent, float blockPeak, bool first) override;

private:
    CallLog &log_;
};

class RecordingInformation : public components::IAudioInformation {
public:
    explicit RecordingInformation(CallLog &log) : log_(log) {}
    void ReadTags(const QString &fileName) override;
    void WriteTags(const QString &fileName) override;
    void TagOnStore(const QString &fileName) override;
    // The fake writer stores without asking: never called.
    bool tagBeforeStore(const QString &, QFile &) override { return false; }

private:
    CallLog &log_;
};

// A meter that gives the scripted loudness and logs the stream it is given.
class FakeMeter : public components::ILoudnessMeter {
public:
    explicit FakeMeter(CallLog &log) : log_(log) {}
    bool start(int sampleRate, int channels, std::uint64_t speakers, bool truePeak) override;
    bool add(const float *samples, long long frames) override;
    components::Loudness result() override;

    components::Loudness loudness; // silent until a test sets it
    std::atomic<long long> frames{0};

private:
    CallLog &log_;
};

// The four components and the host, wired into one context.
struct FakeRig {
    CallLog log;
    RecordingHost host{log};
    ScriptedAudioFile reader{log, "reader"};
    ScriptedAudioFile writer{log, "writer"};
    RecordingTransform transform{log};
    RecordingInformation information{log};
    FakeMeter meter{log};
    JobContext context{&host, &reader, &writer, &transform, &information, &meter, std::nullopt};
};
