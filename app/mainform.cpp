#include "app/mainform.h"

#include "app/about.h"
#include "app/appglobals.h"
#include "app/menus.h"
#include "app/windowjobhost.h"
#include "engine/frontend.h"
#include "engine/globals.h"
#include "platform/launch.h"
#include "platform/paths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/selectdir.h"
#include "settings/wavsetting.h"
#include "skin/skinselect.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <utility>
#include <QTreeWidget>

namespace {


struct Column {
    const char *caption;
    int width, minimum, maximum;
};
constexpr Column Columns[] = {
    {"File name", 90, 90, 200}, {"Full path", 80, 50, 300},   {"Size", 50, 50, 50},
    {"Sample rate", 70, 50, 100}, {"Channel", 60, 50, 100}, {"State", 70, 50, 100},
};
constexpr int FullPathColumn = 1;
constexpr int SizeColumn = 2;
constexpr int StateColumn = 5;
// The widest size text, which the Size column shows whole.
const char *const WidestSize = "999.9 MB";
// A user who scrolled the list this recently keeps his view: the list does not follow the batch.
constexpr qint64 UserScrollHoldMs = 5000;

// What the skin buttons are called where their skin file gives no title:
// for screen readers, the keyboard's focus ring and tooltips.
const std::pair<const char *, const char *> ButtonTitles[] = {
    {"normalize", "Normalize MP3"}, {"towav", "To WAV"},     {"tomp3", "To MP3"},
    {"stop", "Stop"},               {"setting", "Settings"}, {"help_button", "Help"},
    {"help", "Help contents"},      {"web", "Web site"},     {"minimize", "Minimize"},
    {"quit", "Quit"},
};

// The three jobs as the drop menu names them.
struct DropItem {
    const char *name;
    const char *caption;
    engine::JobKind kind;
};
constexpr DropItem DropItems[] = {
    {"DropNormalize", "Normalize MP3", engine::JobKind::Normalize},
    {"DropToWav", "To WAV", engine::JobKind::ToWav},
    {"DropToMp3", "To MP3", engine::JobKind::ToMp3},
};

// The manual's section of a window: a settings dialog's own, for the dialog
// and for any box it opened.
QString helpSectionOf(const QWidget *window)
{
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        if (dynamic_cast<const Tfm_wavsettings *>(w))
            return QStringLiteral("wavsettings");
        if (dynamic_cast<const Tfm_mp3settings *>(w))
            return QStringLiteral("mp3settings");
        if (dynamic_cast<const Tfm_Selectdirectory *>(w))
            return QStringLiteral("selectdir");
    }
    return QString();
}

// The local files and folders of a drag; addresses of other kinds are no files.
QStringList localPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

const char *const ListStyle = R"(
QTreeWidget { border: 2px solid gray; background: white; }
QTreeWidget::item { border-right: 1px solid rgb(192, 192, 192); border-bottom: 1px solid rgb(192, 192, 192); }
QHeaderView::section { background: rgb(214, 222, 239); color: rgb(0, 32, 96); border: 0px;
                       border-right: 1px solid rgb(132, 150, 190); border-bottom: 1px solid rgb(132, 150, 190);
                       padding-left: 3px; }
QScrollBar { background: rgb(236, 240, 248); border: 0px; margin: 0px; }
QScrollBar:vertical { width: 14px; }
QScrollBar:horizontal { height: 14px; }
QScrollBar::handle { background: rgb(168, 182, 214); border: 0px; }
QScrollBar::handle:vertical { min-height: 20px; }
QScrollBar::handle:horizontal { min-width: 20px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

const char *const ProgressStyle = R"(
QProgressBar { border: 1px solid silver; background: white; text-align: center; color: palette(window-text); }
QProgressBar::chunk { background: gray; }
)";

} // namespace

// Stop's changes, made at once on the window thread.
class Tfm_main::StopFront : public engine::IStopFront {
public:
    explicit StopFront(Tfm_main &window) : window_(window) {}
    void showOverlays(const OverlayState &state) override { window_.showOverlays(state); }
    void markRowStopped(int row) override
    {
        window_.setRowState(row, engine::StateStopped);
        window_.host_->markStopped(row);
    }
    void setProgress(int percent) override { window_.setProgress(percent); }
    void launch(const QString &commandLine, int showCode) override { window_.launchOrTell(commandLine, showCode); }

private:
    Tfm_main &window_;
};

Tfm_main::Tfm_main(MainParts parts, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      AudioFileRead(std::move(parts.audioFileRead)),
      AudioFileWrite(std::move(parts.audioFileWrite)),
      AudioTransform(std::move(parts.audioTransform)),
      AudioInformation1(std::move(parts.audioInformation)),
      LoudnessMeter(std::move(parts.loudnessMeter)),
      Skin1(std::move(parts.skin)),
      messages_(std::move(parts.messages)),
      files_(std::move(parts.files)),
      workers_(std::move(parts.workers))
{
    setWindowTitle(QStringLiteral("Sonvera"));
    setFixedSize(455, 341);
    QFont windowFont(QStringLiteral("Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPointSize(8);
    setFont(windowFont);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    createList();
    createProgressBar();
    createMenus();
    createDropMenu();
    setAcceptDrops(true);
    skins_ = std::make_unique<skin::SkinSelector>(*Skin1, *this, *messages_, *files_, [this] {
        raiseControls();
        restoreOverlaysAfterSkinChange();
    });
    Skin1->setOnClick([this](components::ISkinObject &source) { Skin1Click(source); });
    QHash<QString, QString> titles;
    for (const auto &[name, title] : ButtonTitles)
        titles.insert(QString::fromLatin1(name), QString::fromLatin1(title));
    Skin1->setObjectTitles(titles);
    FormCreate();
}

Tfm_main::~Tfm_main()
{
    // A worker still running at exit is stopped and waited for, so that it
    // never works on components that are gone. Its questions get No.
    if (!activeWorker_)
        return;
    host_->detach();
    workers_->requestStop(activeWorker_);
    while (!activeWorker_->wait(10))
        QCoreApplication::sendPostedEvents(host_.get(), QEvent::MetaCall);
    delete activeWorker_.data();
}

void Tfm_main::FormCreate()
{
    ProgramVersion = QStringLiteral(SONVERA_VERSION);
    AudioFileRead->SetWmaFormatEnabled(true);
    AudioFileWrite->SetWmaFormatEnabled(true);
    suilv_main->setGeometry(15, 65, 427, 209);
    fitColumns();
    suiprb_main->setGeometry(16, 274, 426, 12);
    settings::TIniFile().removeStaleWrites();
    skins_->loadAtStartup();
    raiseControls();
}

void Tfm_main::createList()
{
    suilv_main = new QTreeWidget(this);
    suilv_main->setObjectName(QStringLiteral("suilv_main"));
    suilv_main->setRootIsDecorated(false);
    suilv_main->setSortingEnabled(false);
    suilv_main->setSelectionMode(QAbstractItemView::SingleSelection);
    suilv_main->setStyleSheet(QString::fromLatin1(ListStyle));
    suilv_main->setColumnCount(int(std::size(Columns)));
    QStringList captions;
    for (const Column &c : Columns)
        captions << QString::fromLatin1(c.caption);
    suilv_main->setHeaderLabels(captions);
    QHeaderView *header = suilv_main->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    // Each column keeps within its own minimum and maximum width.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int index, int, int size) {
        const auto [minimum, maximum] = columnLimits_[std::size_t(index)];
        if (size < minimum || size > maximum)
            header->resizeSection(index, std::clamp(size, minimum, maximum));
    });
    // Scrolling the list by hand holds its view for a while.
    connect(suilv_main->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { userScrolled_.start(); });
    connect(suilv_main->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { userScrolled_.start(); });
}

// Every caption shows whole, and the Size column its widest text, in the
// font of the day (a desktop at 150 % or 200 % may give a larger one); the
// columns keep their widths and limits where those are wide enough.
void Tfm_main::fitColumns()
{
    QHeaderView *header = suilv_main->header();
    const int sizeText = suilv_main->fontMetrics().horizontalAdvance(QString::fromLatin1(WidestSize)) +
                         2 * suilv_main->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, suilv_main) + 8;
    columnLimits_.assign(std::size(Columns), {});
    std::vector<int> widths;
    for (int i = 0; i < int(std::size(Columns)); ++i) {
        const Column &c = Columns[i];
        const int needed = std::max(header->sectionSizeHint(i), i == SizeColumn ? sizeText : 0);
        const int minimum = std::max(c.minimum, needed);
        columnLimits_[std::size_t(i)] = {minimum, std::max(c.maximum, minimum)};
        widths.push_back(std::max(c.width, minimum));
    }
    // What the wider columns took comes out of Full path, as far as it
    // gives: its tooltip shows the whole path.
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    const int room = suilv_main->width() - 2 * suilv_main->frameWidth() - suilv_main->verticalScrollBar()->sizeHint().width();
    int &fullPath = widths[FullPathColumn];
    fullPath = std::max(columnLimits_[FullPathColumn].first, fullPath - std::max(0, total - room));
    for (int i = 0; i < int(widths.size()); ++i)
        header->resizeSection(i, widths[std::size_t(i)]);
}

void Tfm_main::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && suilv_main)
        fitColumns();
}

void Tfm_main::createProgressBar()
{
    suiprb_main = new QProgressBar(this);
    suiprb_main->setObjectName(QStringLiteral("suiprb_main"));
    suiprb_main->setOrientation(Qt::Horizontal);
    suiprb_main->setRange(0, 100);
    suiprb_main->setValue(0);
    suiprb_main->setTextVisible(true);
    suiprb_main->setStyleSheet(QString::fromLatin1(ProgressStyle));
}

void Tfm_main::createMenus()
{
    pm_setting = new PopupMenu(this);
    pm_setting->setObjectName(QStringLiteral("pm_setting"));
    fillSettingsMenu(*pm_setting, 1);
    pm_right = new PopupMenu(this);
    pm_right->setObjectName(QStringLiteral("pm_right"));
    fillSettingsMenu(*pm_right, 2);

    pm_help = new PopupMenu(this);
    pm_help->setObjectName(QStringLiteral("pm_help"));
    const auto item = [this](const QString &name, const QString &caption, const QIcon &icon, auto handler) {
        QAction *action = pm_help->addAction(icon, caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
    };
    item(QStringLiteral("Content1"), QStringLiteral("Content"), helpMenuPicture(0), [this] { helpCommand(); });
    item(QStringLiteral("Website2"), QStringLiteral("Web site"), helpMenuPicture(1), [this] { webSiteCommand(); });
    item(QStringLiteral("About1"), QStringLiteral("About"), QIcon(), [this] {
        if (fm_about)
            fm_about->showAbout();
    });
}

// The settings menu (suffix 1) and the right-click menu (suffix 2) hold the
// same items; only the items' names differ.
void Tfm_main::fillSettingsMenu(PopupMenu &menu, int suffix)
{
    QAction *wav = menu.addAction(settingsMenuPicture(7), QStringLiteral("WAV settings"));
    wav->setObjectName(QStringLiteral("WAVsettings%1").arg(suffix));
    connect(wav, &QAction::triggered, this, [this] { openModal(fm_wavsettings); });
    QAction *mp3 = menu.addAction(QStringLiteral("MP3 settings"));
    mp3->setObjectName(QStringLiteral("MP3settings%1").arg(suffix + 1));
    connect(mp3, &QAction::triggered, this, [this] { openModal(fm_mp3settings); });

    PopupMenu *skins = menu.addPopup(QStringLiteral("Select skin"), settingsMenuPicture(6));
    skins->setObjectName(QStringLiteral("Selectskin%1").arg(suffix + 1));
    const char *const captions[] = {"Gray", "Absinth", "Blue", "Greeness", "Redward", "Cinnabar"};
    for (int n = 1; n <= 6; ++n) {
        QAction *skinItem = skins->addAction(settingsMenuPicture(n - 1), QString::fromLatin1(captions[n - 1]));
        skinItem->setObjectName(QStringLiteral("Skin%1%2").arg(n).arg(suffix));
        connect(skinItem, &QAction::triggered, this, [this, n] { skins_->selectNumbered(n); });
    }
    QAction *others = skins->addAction(QStringLiteral("Others"));
    others->setObjectName(QStringLiteral("Others%1").arg(suffix));
    connect(others, &QAction::triggered, this, [this] { skins_->selectOther(); });
    // The skin in use carries the check mark, "Others" for a file of the user's.
    for (QAction *item : skins->actions())
        item->setCheckable(true);
    connect(skins, &QMenu::aboutToShow, skins, [skins] {
        const QList<QAction *> items = skins->actions();
        const int current = skin::storedSkin();
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked(current == 0 ? i == items.size() - 1 : i == current - 1);
    });
}

void Tfm_main::createDropMenu()
{
    pm_drop = new PopupMenu(this);
    pm_drop->setObjectName(QStringLiteral("pm_drop"));
    for (const DropItem &item : DropItems) {
        QAction *action = pm_drop->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, [this, kind = item.kind] {
            runDroppedJob(kind, std::exchange(dropped_, {}));
        });
    }
}

void Tfm_main::setDialogs(QDialog *mp3settings, QDialog *wavsettings, Tfm_about *about)
{
    fm_mp3settings = mp3settings;
    fm_wavsettings = wavsettings;
    fm_about = about;
    if (about)
        about->setOpener([this](const QString &commandLine, int showCode) { launchOrTell(commandLine, showCode); });
}

void Tfm_main::openModal(QDialog *dialog)
{
    if (dialog)
        dialog->exec();
}

void Tfm_main::raiseControls()
{
    suilv_main->raise();
    suiprb_main->raise();
}

void Tfm_main::closeEvent(QCloseEvent *event)
{
    bool allow = true;
    if (ClosingOnError) {
        allow = true;
    } else if (IsConverting) {
        showWarning(*messages_, QStringLiteral("Please stop converter first!"));
        allow = false;
    } else {
        allow = confirm(*messages_, QStringLiteral("Are you sure to quit?"));
    }
    event->setAccepted(allow);
    if (allow)
        emit closed();
}

void Tfm_main::contextMenuEvent(QContextMenuEvent *event)
{
    pm_right->popup(event->globalPos());
}

bool Tfm_main::batchRunning() const
{
    return run_.running();
}

void Tfm_main::dragEnterEvent(QDragEnterEvent *event)
{
    if (!batchRunning() && !localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Tfm_main::dragMoveEvent(QDragMoveEvent *event)
{
    if (!batchRunning() && !localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Tfm_main::dropEvent(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    if (batchRunning() || pendingJob_ || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint point = event->position().toPoint();
    const engine::JobKind kind = jobButtonAt(point);
    if (kind == engine::JobKind::None) {
        dropped_ = paths;
        pm_drop->popup(mapToGlobal(point));
        return;
    }
    // After the drop has ended: the job's boxes must not hold up the program
    // the files were dragged from.
    QTimer::singleShot(0, this, [this, kind, paths] { runDroppedJob(kind, paths); });
}

engine::JobKind Tfm_main::jobButtonAt(const QPoint &point)
{
    const auto form = Skin1->GetSkinObject(this);
    const auto object = form ? form->ObjectAt(point) : nullptr;
    if (!object)
        return engine::JobKind::None;
    const QString name = object->Name();
    for (const DropItem &item : DropItems)
        if (name == QLatin1String(engine::jobKindInfo(item.kind).button))
            return item.kind;
    return engine::JobKind::None;
}

void Tfm_main::runDroppedJob(engine::JobKind kind, const QStringList &paths)
{
    if (batchRunning())
        return;
    runJob(kind, [this, kind, paths] {
        return engine::droppedFiles(kind, paths, [this](const QString &message) { showInformation(*messages_, message); });
    });
}

void Tfm_main::ApplicationEvents1Key(int key)
{
    if (key == Qt::Key_Escape && QApplication::activeWindow() == this && !QApplication::activePopupWidget())
        close();
    else if (key == Qt::Key_F1)
        helpCommand(helpSectionOf(QApplication::activeWindow()));
}

void Tfm_main::ApplicationEvents1Exception()
{
    ClosingOnError = true;
    const bool again = confirm(*messages_, QStringLiteral("A system error occurs,click Yes to execute again,click No to exit!"));
    close();
    // The program is ending: there is no one left to tell of a failed restart.
    if (again)
        platform::launchInBackground(platform::programPath(), platform::ShowNormal, this, [](bool) {});
}

void Tfm_main::helpCommand(const QString &section)
{
    const QString topic = section.isEmpty() ? QString() : QStringLiteral("::/index.html#") + section;
    launchOrTell(HelpCommandLine + topic, platform::ShowMaximized);
}

void Tfm_main::webSiteCommand()
{
    launchOrTell(homePageCommandLine(), platform::ShowNormal);
}

// The opener's verdict comes later: the window goes on meanwhile.
void Tfm_main::launchOrTell(const QString &commandLine, int showCode)
{
    platform::launchInBackground(commandLine, showCode, this, [this, commandLine](bool started) {
        if (!started)
            showWarning(*messages_, platform::launchFailureMessage(commandLine));
    });
}

void Tfm_main::Skin1Click(components::ISkinObject &source)
{
    const QString name = source.Name();
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"help", [this] { helpCommand(); }},
        {"normalize", [this] { NormalizeClick(); }},
        {"towav", [this] { ToWAVClick(); }},
        {"tomp3", [this] { ToMP3Click(); }},
        {"stop", [this] { Stop(); }},
        {"setting", [this, &source] { pm_setting->popup(belowObject(source)); }},
        {"help_button", [this, &source] { pm_help->popup(belowObject(source)); }},
        {"quit", [this] { close(); }},
        {"minimize", [this] { showMinimized(); }},
        {"web", [this] { webSiteCommand(); }},
    };
    for (const auto &[commandName, run] : commands) {
        if (name == QLatin1String(commandName)) {
            run();
            return;
        }
    }
}

// The screen point under the object's bottom-left corner. Mapped through the
// window, as a Wayland window does not know where it stands on the screen.
QPoint Tfm_main::belowObject(components::ISkinObject &object) const
{
    return mapToGlobal(object.Bounds().bottomLeft().toPoint());
}

void Tfm_main::NormalizeClick()
{
    runJobCommand(engine::JobKind::Normalize);
}

void Tfm_main::ToWAVClick()
{
    runJobCommand(engine::JobKind::ToWav);
}

void Tfm_main::ToMP3Click()
{
    runJobCommand(engine::JobKind::ToMp3);
}

void Tfm_main::runJobCommand(engine::JobKind kind)
{
    runJob(kind, [this, kind] {
        return files_->chooseFiles(this, QString::fromUtf8(engine::jobKindInfo(kind).fileFilter));
    });
}

void Tfm_main::runJob(engine::JobKind kind, const std::function<QStringList()> &choose)
{
    // A command already waits for the stopped worker; a second one would
    // start its own batch under the first one's feet.
    if (pendingJob_)
        return;
    // A stopped worker may still be finishing its block: its last changes
    // belong to the old list, and the new job starts once its end arrives.
    if (run_.active()) {
        pendingJob_ = [this, kind, choose] { runJob(kind, choose); };
        return;
    }
    const engine::JobKindInfo &info = engine::jobKindInfo(kind);
    suilv_main->clear();
    // The last batch's summary goes with its list.
    clearSummary();
    const QStringList files = choose();
    if (files.isEmpty())
        return;
    if (info.repaintBeforeListing)
        repaint();
    // Each row shows as soon as its file passed, before the next file's box.
    const std::vector<engine::ListRow> rows = engine::examineChosenFiles(
        *AudioFileRead, files, kind,
        {[this](const engine::ListRow &row) { addRow(row); },
         [this](const QString &message) { showInformation(*messages_, message); }});
    leftOut_ = int(files.size() - qsizetype(rows.size()));
    if (rows.empty())
        return;
    suilv_main->clear();
    for (const engine::ListRow &row : rows)
        addRow(row);
    showOverlays(jobStartOverlays(kind));
    activateWindow();
    // Focus already inside the window stays there: a keyboard user's ring
    // stays on the button just pressed, a Tab or two from Stop.
    if (!isAncestorOf(focusWidget()))
        setFocus();
    QStringList paths;
    for (const engine::ListRow &row : rows)
        paths << row.fullPath;
    launchWorker(kind, paths);
}

void Tfm_main::launchWorker(engine::JobKind kind, const QStringList &paths)
{
    host_ = std::make_unique<WindowJobHost>(*this, paths);
    QThread *worker = workers_->create(kind, jobContext());
    activeWorker_ = worker;
    run_.start(kind, {[this, worker] { workers_->requestStop(worker); },
                      [this, worker] { return workers_->currentRow(worker); }});
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, &Tfm_main::onWorkerFinished);
    worker->start();
}

JobContext Tfm_main::jobContext() const
{
    return {host_.get(),         AudioFileRead.get(),  AudioFileWrite.get(), AudioTransform.get(),
            AudioInformation1.get(), LoudnessMeter.get(), std::nullopt};
}

// Queued behind every change the worker sent before it ended.
void Tfm_main::onWorkerFinished()
{
    activeWorker_ = nullptr;
    run_.end();
    showSummary();
    emit workerEnded();
    if (const std::function<void()> job = std::exchange(pendingJob_, nullptr))
        job();
}

void Tfm_main::showSummary()
{
    QStringList states;
    for (int row = 0; row < suilv_main->topLevelItemCount(); ++row)
        states << suilv_main->topLevelItem(row)->text(StateColumn);
    suiprb_main->setFormat(engine::summaryText(engine::summarize(states, rowsReached_, leftOut_)));
}

void Tfm_main::clearSummary()
{
    suiprb_main->resetFormat();
    suiprb_main->setValue(0);
    rowsReached_ = 0;
    leftOut_ = 0;
}

void Tfm_main::rowBegun(int row)
{
    rowsReached_ = std::max(rowsReached_, row + 1);
    QTreeWidgetItem *item = suilv_main->topLevelItem(row);
    if (item && (!userScrolled_.isValid() || userScrolled_.hasExpired(UserScrollHoldMs)))
        suilv_main->scrollToItem(item);
}

void Tfm_main::Stop()
{
    assertWindowThread();
    StopFront front(*this);
    engine::stopBatch(run_, front);
}

void Tfm_main::findBut(const QString &n1, const QString &n2, const QString &n3, const QString &n4)
{
    std::shared_ptr<components::ISkinObject> *const references[] = {&NormalizeOverlay, &ToWavOverlay, &ToMp3Overlay,
                                                                    &StopOverlay};
    const QString names[] = {n1, n2, n3, n4};
    std::shared_ptr<components::ISkinObject> found[4];
    for (int i = 0; i < 4; ++i) {
        const auto form = Skin1->GetSkinObject(this);
        found[i] = form ? form->FindObject(names[i]) : nullptr;
    }
    for (int i = 0; i < 4; ++i) {
        if (found[i])
            *references[i] = found[i];
    }
}

void Tfm_main::showOverlays(const OverlayState &state)
{
    assertWindowThread();
    if (state.names.size() != 4)
        return;
    findBut(state.names[0], state.names[1], state.names[2], state.names[3]);
    const std::shared_ptr<components::ISkinObject> references[] = {NormalizeOverlay, ToWavOverlay, ToMp3Overlay,
                                                                   StopOverlay};
    for (const IJobHost::OverlayCall &call : state.calls) {
        const qsizetype slot = state.names.indexOf(call.name);
        if (slot >= 0 && references[slot])
            references[slot]->Visible(call.visible ? -1 : 0);
    }
}

void Tfm_main::restoreOverlaysAfterSkinChange()
{
    if (!IsConverting)
        return;
    // The running flags say whose overlays come back, looked at in this order.
    for (const engine::JobKind kind : {engine::JobKind::ToWav, engine::JobKind::Normalize, engine::JobKind::ToMp3}) {
        if (engine::jobKindInfo(kind).running->load()) {
            showOverlays(skinRestoreOverlays(kind));
            return;
        }
    }
}

// Widgets, the overlays and the run state are the window thread's alone;
// the worker's changes reach them through WindowJobHost.
void Tfm_main::assertWindowThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "Tfm_main", "a widget touched off the window thread");
}

void Tfm_main::addRow(const engine::ListRow &row)
{
    auto *item = new QTreeWidgetItem(
        suilv_main, {row.fileName, row.fullPath, row.sizeText, row.sampleRateText, row.channelText, row.state});
    // The column is narrower than most paths.
    item->setToolTip(FullPathColumn, row.fullPath);
}

void Tfm_main::setRowState(int row, const QString &state)
{
    assertWindowThread();
    if (QTreeWidgetItem *item = suilv_main->topLevelItem(row))
        item->setText(StateColumn, state);
}

void Tfm_main::setRowFailed(int row, const QString &reason)
{
    assertWindowThread();
    QTreeWidgetItem *item = suilv_main->topLevelItem(row);
    if (!item)
        return;
    item->setText(StateColumn, engine::StateFailed);
    for (int column = 0; column < suilv_main->columnCount(); ++column)
        setRowNote(item, column, reason);
}

// A tooltip for the eye, the same words as the cell's description for a screen reader.
void Tfm_main::setRowNote(QTreeWidgetItem *item, int column, const QString &note)
{
    item->setToolTip(column, note);
    item->setData(column, Qt::AccessibleDescriptionRole, note);
}

void Tfm_main::setProgress(int percent)
{
    assertWindowThread();
    suiprb_main->setFormat(QStringLiteral("%p%"));
    suiprb_main->setValue(percent);
}

void Tfm_main::setAnalysisProgress(int percent)
{
    assertWindowThread();
    suiprb_main->setFormat(QStringLiteral("Analysing %p%"));
    suiprb_main->setValue(percent);
}

// The figures stay at hand on the row's state without a column of their own.
void Tfm_main::setRowLoudness(int row, const QString &summary)
{
    assertWindowThread();
    if (QTreeWidgetItem *item = suilv_main->topLevelItem(row))
        setRowNote(item, StateColumn, summary);
}
