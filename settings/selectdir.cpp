/*
 * Runs a modal folder chooser whose tree is backed by a file-system model that exists only while
 * the dialog is shown. showEvent builds the model and opens the tree at the remembered folder, or
 * at the user's home when none is remembered. hideEvent stores the selection in chosen_ and
 * deletes the model. target_ names the folder the tree should show, and each background directory
 * load on its path scrolls there again. OK copies the selection into selected_dir, every rejection
 * clears it, and chooseDirectoryInto reads it after exec.
 */
#include "settings/selectdir.h"

#include "settings/dialogkit.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QHideEvent>
#include <QVBoxLayout>

#include <utility>

// No model is created here; the tree stays empty until the first showing.
Tfm_Selectdirectory::Tfm_Selectdirectory(QWidget *parent)
    : QDialog(parent),
      stview_selectdir(new QTreeView(this)),
      suibtn_ok(new QPushButton(QStringLiteral("OK"), this)),
      suiBtn_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Select directory"));
    setFont(settings::dialogFont());
    setFixedSize(280, 270);

    stview_selectdir->setHeaderHidden(true);
    stview_selectdir->setRootIsDecorated(false);
    stview_selectdir->setIndentation(19);
    stview_selectdir->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suibtn_ok);
    buttons->addWidget(suiBtn_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(stview_selectdir);
    layout->addLayout(buttons);

    suibtn_ok->setDefault(true);
    connect(suibtn_ok, &QPushButton::clicked, this, &Tfm_Selectdirectory::suibtn_okClick);
    connect(suiBtn_cancel, &QPushButton::clicked, this, &Tfm_Selectdirectory::suiBtn_cancelClick);
}

void Tfm_Selectdirectory::createModel()
{
    folders_ = new QFileSystemModel(this);
    // Only folders and drives are listed, without the . and .. entries.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());
    stview_selectdir->setModel(folders_);
    // Column 0 is the name; the others (size, type, date) are hidden.
    for (int column = 1; column < folders_->columnCount(); ++column)
        stview_selectdir->hideColumn(column);
    stview_selectdir->setExpanded(folders_->index(QDir::rootPath()), true);
    // Folders load in the background; each one that arrives on the way to the
    // target moves the rows, so the tree scrolls to it again.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        // Both paths use forward slashes, since selectFolder stores target_ that way. Example:
        // with target /home/user/music, a load of /home scrolls again, while a load elsewhere is
        // ignored.
        if (target_.startsWith(loaded))
            scrollToTarget();
    });
}

QString Tfm_Selectdirectory::selectedFolder() const
{
    // While hidden, the remembered folder stands in for the selection.
    if (!folders_)
        return chosen_.isEmpty() ? QString() : QDir::toNativeSeparators(chosen_);
    const QModelIndexList rows = stview_selectdir->selectionModel()->selectedRows();
    // Selection is single, so the first row is the only one; the path comes back with native
    // separators.
    return rows.isEmpty() ? QString() : QDir::toNativeSeparators(folders_->filePath(rows.first()));
}

QModelIndex Tfm_Selectdirectory::reveal(const QString &path)
{
    const QModelIndex index = folders_->index(path);
    // Each ancestor is expanded, but not the folder itself, so the folder's own row becomes
    // visible.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        stview_selectdir->setExpanded(up, true);
    return index;
}

void Tfm_Selectdirectory::scrollToTarget()
{
    const QModelIndex index = reveal(target_);
    // The user's home opens at the top, without being chosen; a chosen folder in view.
    stview_selectdir->scrollTo(index, chosen_.isEmpty() ? QAbstractItemView::PositionAtTop
                                                        : QAbstractItemView::PositionAtCenter);
}

void Tfm_Selectdirectory::selectFolder(const QString &path)
{
    // Stored with forward slashes to match the model's paths, which the directoryLoaded prefix
    // test relies on.
    chosen_ = QDir::fromNativeSeparators(path);
    target_ = chosen_;
    // While hidden, the folder is only remembered; the next showEvent selects it.
    if (!folders_)
        return;
    const QModelIndex index = reveal(chosen_);
    stview_selectdir->setCurrentIndex(index);
    scrollToTarget();
}

void Tfm_Selectdirectory::suibtn_okClick()
{
    // Can be empty when nothing is selected, which chooseDirectoryInto treats as no folder.
    selected_dir = selectedFolder();
    accept();
}

void Tfm_Selectdirectory::suiBtn_cancelClick()
{
    reject();
}

void Tfm_Selectdirectory::reject()
{
    // Cleared so that an earlier OK's folder is not reported for this showing.
    selected_dir.clear();
    QDialog::reject();
}

void Tfm_Selectdirectory::showEvent(QShowEvent *event)
{
    settings::centreOnScreen(this);
    if (!folders_) {
        createModel();
        if (chosen_.isEmpty()) {
            target_ = QDir::homePath();
            // Home itself is also expanded to show its subfolders, but it is not selected.
            stview_selectdir->setExpanded(reveal(target_), true);
            scrollToTarget();
        } else {
            selectFolder(chosen_);
        }
    }
    QDialog::showEvent(event);
}

void Tfm_Selectdirectory::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A spontaneous hide, such as minimizing, keeps the tree, as does a hide with no model.
    if (event->spontaneous() || !folders_)
        return;
    chosen_ = QDir::fromNativeSeparators(selectedFolder());
    // The view is detached before the model is deleted, so it holds no dangling pointer.
    // std::exchange leaves folders_ null for the next showEvent.
    stview_selectdir->setModel(nullptr);
    delete std::exchange(folders_, nullptr);
}

void chooseDirectoryInto(Tfm_Selectdirectory *chooser, QLineEdit *edit)
{
    chooser->exec();
    // selected_dir is empty after Cancel, Escape, close, or an OK with nothing selected.
    if (!chooser->selected_dir.isEmpty())
        edit->setText(chooser->selected_dir);
}
