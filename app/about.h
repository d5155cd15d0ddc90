#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Names the program, shows its version and links to the home page. Shown
// without being modal; closing it only hides it.
class Tfm_about : public QDialog {
    Q_OBJECT
public:
    explicit Tfm_about(QWidget *parent = nullptr);

    // "About": shows the box, or brings it to the front when it is open.
    void showAbout();
    // How the home page link starts its command line; the main window's way
    // tells the user when nothing could open it.
    using Opener = std::function<void(const QString &commandLine, int showCode)>;
    void setOpener(Opener opener) { open_ = std::move(opener); }

    QFrame *suiForm1;
    QLabel *Image;
    QLabel *Label1;
    QLabel *lbl_version;
    QLabel *Label7;
    QLabel *lbl_web;
    QLabel *Label9;
    QLabel *Label10;
    // The libraries this build runs with, and the view of their licences.
    QLabel *lbl_libraries;
    QPushButton *btn_licences;
    QDialog *fm_licences = nullptr;

    void FormShow();
    void lbl_webClick();
    void lbl_webMouseEnter();
    void lbl_webMouseLeave();
    void btn_licencesClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createLicences();
    void showLicenceFile(const QString &name);

    QComboBox *licenceFiles_ = nullptr;
    QPlainTextEdit *licenceText_ = nullptr;
    bool linkPressed_ = false;
    Opener open_;
};
