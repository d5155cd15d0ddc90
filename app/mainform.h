#pragma once
#include "app/jobworkers.h"
#include "engine/batchrun.h"
#include "engine/filelist.h"
#include "engine/overlays.h"
#include "platform/filechooser.h"
#include "platform/messageboxes.h"
#include "components/audio/iaudiofile.h"
#include "components/audio/iaudioinformation.h"
#include "components/audio/iaudiotransform.h"
#include "components/audio/iloudnessmeter.h"
#include "components/skin/iskin.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class PopupMenu;
class QAction;
class QDialog;
class QProgressBar;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;
class Tfm_about;
class WindowJobHost;
namespace skin { class SkinSelector; }

// What the main window is built from; tests pass their own.
struct MainParts {
    std::unique_ptr<components::IAudioFile> audioFileRead;
    std::unique_ptr<components::IAudioFile> audioFileWrite;
    std::unique_ptr<components::IAudioTransform> audioTransform;
    std::unique_ptr<components::IAudioInformation> audioInformation;
    std::unique_ptr<components::ILoudnessMeter> loudnessMeter;
    std::unique_ptr<components::ISkin> skin;
    std::unique_ptr<IMessageBoxes> messages;
    std::unique_ptr<IFileChooser> files;
    std::unique_ptr<IJobWorkers> workers;
};

// The real parts: audio components, skin engine, dialogs and job workers.
MainParts realMainParts();

// The main window: batch list, progress bar, menus, skin and job commands.
class Tfm_main : public QWidget {
    Q_OBJECT
public:
    explicit Tfm_main(MainParts parts, QWidget *parent = nullptr);
    ~Tfm_main() override;

    // The settings dialogs and the About box, created after the window.
    void setDialogs(QDialog *mp3settings, QDialog *wavsettings, Tfm_about *about);

    // Skin click dispatch by the clicked object's exact name.
    void Skin1Click(components::ISkinObject &source);
    void NormalizeClick();
    void ToWAVClick();
    void ToMP3Click();
    void Stop();
    void findBut(const QString &n1, const QString &n2, const QString &n3, const QString &n4);

    // Hooks: a key press seen application-wide, and an unhandled error.
    void ApplicationEvents1Key(int key);
    void ApplicationEvents1Exception();
    // The manual, at a section (an anchor of the manual) or at the top.
    void helpCommand(const QString &section = QString());
    void webSiteCommand();
    // Starts a command line; when nothing could open it, says so.
    void launchOrTell(const QString &commandLine, int showCode);

    // Window-thread side of a running job.
    void setRowState(int row, const QString &state);
    // The row reads "failed" and shows the reason as its tooltip.
    void setRowFailed(int row, const QString &reason);
    void setProgress(int percent);
    void setAnalysisProgress(int percent);
    void setRowLoudness(int row, const QString &summary);
    // The worker has reached this row.
    void rowBegun(int row);
    void showOverlays(const OverlayState &state);
    IMessageBoxes &messageBoxes() { return *messages_; }

    QTreeWidget *suilv_main = nullptr;
    QProgressBar *suiprb_main = nullptr;
    PopupMenu *pm_setting = nullptr;
    PopupMenu *pm_help = nullptr;
    PopupMenu *pm_right = nullptr;
    PopupMenu *pm_drop = nullptr; // the three jobs, for files dropped beside the job buttons

signals:
    void workerEnded();
    // The close was allowed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class StopFront;
    void FormCreate();
    void createList();
    static void setRowNote(QTreeWidgetItem *item, int column, const QString &note);
    void createProgressBar();
    void createMenus();
    void fillSettingsMenu(PopupMenu &menu, int suffix);
    void raiseControls();
    void restoreOverlaysAfterSkinChange();
    void runJobCommand(engine::JobKind kind);
    // The launch sequence with the files that choose() gives.
    void runJob(engine::JobKind kind, const std::function<QStringList()> &choose);
    void runDroppedJob(engine::JobKind kind, const QStringList &paths);
    void createDropMenu();
    // A job's buttons are covered: drops are refused as its commands are.
    bool batchRunning() const;
    engine::JobKind jobButtonAt(const QPoint &point);
    void showSummary();
    void clearSummary();
    void fitColumns();
    void launchWorker(engine::JobKind kind, const QStringList &paths);
    void addRow(const engine::ListRow &row);
    void assertWindowThread() const;
    JobContext jobContext() const;
    void onWorkerFinished();
    void openModal(QDialog *dialog);
    QPoint belowObject(components::ISkinObject &object) const;

    std::unique_ptr<components::IAudioFile> AudioFileRead;
    std::unique_ptr<components::IAudioFile> AudioFileWrite;
    std::unique_ptr<components::IAudioTransform> AudioTransform;
    std::unique_ptr<components::IAudioInformation> AudioInformation1;
    std::unique_ptr<components::ILoudnessMeter> LoudnessMeter;
    std::unique_ptr<components::ISkin> Skin1;
    std::unique_ptr<IMessageBoxes> messages_;
    std::unique_ptr<IFileChooser> files_;
    std::unique_ptr<IJobWorkers> workers_;
    std::unique_ptr<skin::SkinSelector> skins_;

    // Overlay references, replaced by every findBut.
    std::shared_ptr<components::ISkinObject> NormalizeOverlay, ToWavOverlay, ToMp3Overlay, StopOverlay;

    engine::BatchRun run_;
    QPointer<QThread> activeWorker_; // until its end has reached the window thread
    std::unique_ptr<WindowJobHost> host_;
    // A job command given while the stopped worker finishes its block; it
    // runs when that worker's end reaches the window thread.
    std::function<void()> pendingJob_;

    QStringList dropped_; // the files the drop menu is open for
    // For the summary: rows the worker reached, and chosen files left out of the list.
    int rowsReached_ = 0;
    int leftOut_ = 0;
    // The least and greatest width of each column.
    std::vector<std::pair<int, int>> columnLimits_;
    QElapsedTimer userScrolled_; // the user's last scroll of the list

    QPointer<QDialog> fm_mp3settings, fm_wavsettings;
    QPointer<Tfm_about> fm_about;
};
