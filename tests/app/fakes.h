/*
 * Test doubles for the window's dependencies. The audio reader opens only the sources registered
 * by path and reports their format, while the transform and information objects do nothing. The
 * skin records its load, apply and remove calls and the visibility of its objects, and passes
 * clicks to the handler the window registers. Boxes and file choices are answered from queues, and
 * each worker is a thread that runs a script and then waits for a stop request or a release. Each
 * worker's creation is recorded with its kind, its rows and whether the previous worker had ended.
 */
#pragma once
#include "app/filechooser.h"
#include "app/jobworkers.h"
#include "app/mainform.h"
#include "app/messageboxes.h"
#include "components/audio/iaudiofile.h"
#include "components/skin/iskin.h"

#include <QMap>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <vector>

// The window's audio files as far as listing goes: a source opens when it is
// known by path, with its format; nothing is read or written (the workers are
// fakes too).
class ListingAudioFile : public components::IAudioFile {
public:
    struct Format {
        int frequency;
        int channels;
    };
    // Sources keyed by path; only these open, and each gives its frequency and channels.
    QMap<QString, Format> sources;
    QStringList calls; // "OpenFile <path>", "CloseFile"
    bool wmaEnabled = false;

    void OpenFile(const QString &fileName, int, int) override
    {
        calls << QStringLiteral("OpenFile ") + fileName;
        // An unknown path leaves open_ empty, which ErrorCode reports as 1.
        open_ = sources.contains(fileName) ? fileName : QString();
    }
    void CloseFile() override
    {
        // CloseFile, AbandonFile and closeCount share the mutex because a worker thread may close
        // files while a test counts them.
        QMutexLocker lock(&mutex_);
        calls << QStringLiteral("CloseFile");
    }
    int ErrorCode() override { return open_.isEmpty() ? 1 : 0; }
    QString ErrorText() override { return {}; }
    // For no open file QMap::value gives a value-initialized Format, so 0.
    int Frequency() override { return sources.value(open_).frequency; }
    int Channels() override { return sources.value(open_).channels; }
    bool WmaFormatEnabled() override { return wmaEnabled; }
    void SetWmaFormatEnabled(bool enabled) override { wmaEnabled = enabled; }
    int closeCount()
    {
        QMutexLocker lock(&mutex_);
        return int(calls.count(QStringLiteral("CloseFile")));
    }

    void AbandonFile() override
    {
        QMutexLocker lock(&mutex_);
        calls << QStringLiteral("AbandonFile");
    }
    void CreateFile(const QString &, int) override {}
    void WriteBlock(components::SampleBlock &) override {}
    components::SampleBlock ReadBlock(int) override { return {}; }
    int ConfigureReader(int, int) override { return 0; }
    int SetWaveFormat(int, int, int) override { return 0; }
    void SetInputFormat(int, int) override {}
    bool MixAsWritten(components::SampleBlock &) override { return true; }
    components::IAudioFileMp3Encoder *GetMp3Encoder() override { return nullptr; }
    bool IsMp3FormatSupported(int, int, int) override { return true; }
    int Length() override { return 0; }
    int Duration() override { return 0; }
    // The output format mirrors the input, since nothing is converted.
    int OutChannels() override { return Channels(); }
    int OutFrequency() override { return Frequency(); }

private:
    QString open_;
    QMutex mutex_;
};

// Leaves every block unchanged and reports a peak of 0.
class NoTransform : public components::IAudioTransform {
public:
    void FadeBlock(components::SampleBlock &, float, float) override {}
    void NormalizeBlock(components::SampleBlock &, float, int) override {}
    void GainBlock(components::SampleBlock &, float) override {}
    float BlockPeak(const components::SampleBlock &) override { return 0; }
    void NormalizePiece(components::SampleBlock &, float, float, bool) override {}
};

class NoInformation : public components::IAudioInformation {
public:
    void ReadTags(const QString &) override {}
    void WriteTags(const QString &) override {}
    void TagOnStore(const QString &) override {}
    // Always reports success, so storing can go ahead.
    bool tagBeforeStore(const QString &, QFile &) override { return true; }
};

// Visibility calls on skin objects, in order: "name shown" / "name hidden".
using VisibilityLog = QStringList;

// A named skin object with fixed bounds that logs its visibility changes when given a log.
class FakeSkinObject : public components::ISkinObject {
public:
    FakeSkinObject(QString name, VisibilityLog *log, QRectF bounds = {})
        : name_(std::move(name)), log_(log), bounds_(bounds)
    {
    }
    QString Name() override { return name_; }
    QRectF Bounds() override { return bounds_; }
    void Visible(short visible) override
    {
        // A null log makes the object silent; clicks use this so they add nothing to the
        // visibility log. Only -1 counts as shown.
        if (log_)
            *log_ << name_ + (visible == -1 ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
    }

private:
    QString name_;
    VisibilityLog *log_;
    QRectF bounds_;
};

// A skin engine whose files all hold the form, unless named in invalidFiles.
class FakeSkin : public components::ISkin, public components::ISkinWindowObject {
public:
    QStringList calls; // "Remove", "Load <file>", "Apply <form>"
    // Loading a file named here makes the next ApplySkin fail to apply.
    QSet<QString> invalidFiles;
    // FindObject returns null for these names.
    QSet<QString> missingObjects;
    VisibilityLog visibility;

    void LoadSkin(const QString &fileName) override
    {
        calls << QStringLiteral("Load ") + fileName;
        loaded_ = fileName;
    }
    void ApplySkin(QWidget *, const QString &formName) override
    {
        calls << QStringLiteral("Apply ") + formName;
        // Applies only for that one form name and only when the loaded file is not marked invalid;
        // RemoveSkin clears it.
        applied_ = formName == QStringLiteral("za3dividizuv") && !invalidFiles.contains(loaded_);
    }
    void RemoveSkin(QWidget *) override
    {
        calls << QStringLiteral("Remove");
        applied_ = false;
    }
    std::shared_ptr<components::ISkinWindowObject> GetSkinObject(QWidget *) override
    {
        // The aliasing constructor with an empty owner gives a non-owning pointer to this, so
        // releasing it never deletes the skin.
        return applied_ ? std::shared_ptr<components::ISkinWindowObject>(std::shared_ptr<void>(), this) : nullptr;
    }
    std::shared_ptr<components::ISkinObject> FindObject(const QString &name) override
    {
        if (missingObjects.contains(name))
            return nullptr;
        // Each lookup makes a fresh object that logs into visibility.
        return std::make_shared<FakeSkinObject>(name, &visibility);
    }
    std::shared_ptr<components::ISkinObject> ObjectAt(const QPoint &) override { return nullptr; }
    void setOnClick(ClickHandler handler) override { onClick_ = std::move(handler); }
    void setObjectTitles(const QHash<QString, QString> &given) override { titles = given; }

    // A click on an object lying at bounds in the window.
    void click(const QString &name, QRectF bounds = {})
    {
        FakeSkinObject source(name, nullptr, bounds);
        onClick_(source);
    }

    QHash<QString, QString> titles;

private:
    QString loaded_;
    bool applied_ = false;
    ClickHandler onClick_;
};

// Answers boxes from a script; an unscripted question gets No.
class ScriptedBoxes : public IMessageBoxes {
public:
    // One box as it was shown, including the thread it was shown on, so tests can check it was
    // shown on the window's thread.
    struct Box {
        QString text;
        QString caption;
        Icon icon;
        bool question;
        QThread *thread; // where it was shown
    };
    std::vector<Box> shown;
    std::deque<bool> answers;
    // Runs only for message, not for question.
    std::function<void()> whileShown; // runs while a message box is up

    void message(const QString &text, const QString &caption, Icon icon) override
    {
        shown.push_back({text, caption, icon, false, QThread::currentThread()});
        if (whileShown)
            whileShown();
    }
    bool question(const QString &text, const QString &caption, Icon icon) override
    {
        // Answers are used in order; when none are queued the answer is false.
        shown.push_back({text, caption, icon, true, QThread::currentThread()});
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Chooses the next scripted list of files; none left means cancel.
class ChosenFiles : public IFileChooser {
public:
    std::deque<QStringList> choices;
    QStringList filters; // as each dialog was given it

    // The filter is recorded even when the choice is a cancel.
    QStringList chooseFiles(QWidget *, const QString &filter) override
    {
        filters << filter;
        if (choices.empty())
            return {};
        QStringList files = choices.front();
        choices.pop_front();
        return files;
    }
    // Goes through chooseFiles, so it also uses up a choice and records the filter, and returns
    // the choice's first file.
    QString chooseFile(QWidget *parent, const QString &filter) override
    {
        const QStringList files = chooseFiles(parent, filter);
        return files.isEmpty() ? QString() : files.first();
    }
};

// A worker that runs a script against its host, then waits for a stop
// request or a release.
class FakeWorker : public QThread {
public:
    FakeWorker(engine::JobKind kind, const JobContext &context) : kind(kind), context(context) {}
    const engine::JobKind kind;
    const JobContext context;
    std::function<void(FakeWorker &)> script;
    std::function<void(FakeWorker &)> afterStop;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> released{false};
    // Read by FakeWorkers::currentRow; tests set it to tell the window which row the worker is on.
    std::atomic<int> row{0}; // the row it claims to be on

protected:
    // Runs the script, then polls every millisecond until a stop request or a release. afterStop
    // runs only when a stop was requested.
    void run() override
    {
        if (script)
            script(*this);
        while (!stopRequested && !released)
            msleep(1);
        if (stopRequested && afterStop)
            afterStop(*this);
    }
};

class FakeWorkers : public IJobWorkers {
public:
    struct Created {
        engine::JobKind kind;
        // A QPointer, so it becomes null once the thread object is deleted.
        QPointer<QThread> worker;
        bool previousEnded; // the worker made before it had ended by then
        QStringList rows;   // as the host gave them
    };
    std::vector<Created> created;
    std::function<void(FakeWorker &)> script;
    std::function<void(FakeWorker &)> afterStop;
    bool releaseAtOnce = false;

    // Each worker gets copies of the current script and afterStop, so changing them later affects
    // only later workers. The rows are read from the host at creation.
    QThread *create(engine::JobKind jobKind, const JobContext &context) override
    {
        auto *worker = new FakeWorker(jobKind, context);
        worker->script = script;
        worker->afterStop = afterStop;
        worker->released = releaseAtOnce;
        QStringList rows;
        for (int i = 0; i < context.host->rowCount(); ++i)
            rows << context.host->rowSourcePath(i);
        // The previous worker counts as ended when there is none, when it has been deleted or when
        // it has finished.
        const bool previousEnded = created.empty() || !created.back().worker ||
                                   created.back().worker->isFinished();
        created.push_back({jobKind, worker, previousEnded, rows});
        return worker;
    }
    void requestStop(QThread *worker) override { static_cast<FakeWorker *>(worker)->stopRequested = true; }
    int currentRow(QThread *worker) override { return static_cast<FakeWorker *>(worker)->row; }
};
