#pragma once
#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The folder chooser the settings dialogs open from "Select directory".
// It knows nothing of the settings file; it only reports the chosen folder.
class Tfm_Selectdirectory : public QDialog {
    Q_OBJECT
public:
    explicit Tfm_Selectdirectory(QWidget *parent = nullptr);

    // The outcome of the last showing: the chosen folder, or empty for none.
    QString selected_dir;

    QTreeView *stview_selectdir;
    QPushButton *suibtn_ok;
    QPushButton *suiBtn_cancel;

    // The folder selected in the tree, empty if none.
    QString selectedFolder() const;
    // Selects a folder in the tree, expanding its ancestors.
    void selectFolder(const QString &path);

    void suibtn_okClick();
    void suiBtn_cancelClick();
    // Cancel, Escape and the title bar's close all end here: no folder.
    void reject() override;

protected:
    // The folder tree exists only while the chooser is shown: its model
    // watches every folder it listed, and a hidden chooser must cost nothing.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createModel();
    QModelIndex reveal(const QString &path);
    void scrollToTarget();

    QFileSystemModel *folders_ = nullptr;
    QString chosen_;  // the selected folder, kept while the tree is gone
    QString target_;  // the folder the tree shows when it opens
};

// Shows the chooser modally; a reported folder replaces the edit's text,
// no folder leaves it as it was.
void chooseDirectoryInto(Tfm_Selectdirectory *chooser, QLineEdit *edit);
