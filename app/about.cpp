/*
 * Builds a fixed-size About box by hand and, on demand, a second window that shows the licences.
 * The constructor places each label at an absolute position inside a rounded frame. showEvent
 * fills in the version and icon each time the program shows the box. eventFilter makes the home
 * page label act as a link: it changes colour under the pointer and opens on a left click that
 * both starts and ends over it. The Licences button creates its window the first time and
 * afterwards only brings it to the front.
 */
#include "app/about.h"

#include "app/appglobals.h"
#include "app/icon.h"
#include "components/audio/libraries.h"
#include "platform/launch.h"
#include "settings/dialogkit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFontDatabase>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QColor LinkBlue(0, 0, 255);
const QColor LinkRed(255, 0, 0);
constexpr int FrameBorder = 3;
constexpr int TextMargin = 4;

// A label at its place, moved left only as far as it takes to keep a text
// that this desktop's font draws wider inside the frame.
QLabel *label(const QString &text, int left, int top, QWidget *parent)
{
    auto *created = new QLabel(text, parent);
    created->adjustSize();
    // The label keeps its left edge unless its text would run past the frame's inner edge.
    // Example: parent width 261, label width 180, left 98 gives min(98, 261 - 3 - 4 - 180 = 74),
    // so the label is placed at 74.
    created->move(std::min(left, parent->width() - FrameBorder - TextMargin - created->width()), top);
    return created;
}

// "Made with Qt 6.4.2, FFmpeg 5.1.9, ...": what this build runs with, two
// libraries to a line, upstream versions (a packager's suffix is in "Licences").
QString librariesText()
{
    QStringList names{QStringLiteral("Qt ") + QString::fromLatin1(qVersion())};
    for (const components::Library &library : components::audioLibraries())
        names << library.name + QLatin1Char(' ') + library.version.section(QLatin1Char('-'), 0, 0);
    QString text = QStringLiteral("Made with ");
    for (qsizetype i = 0; i < names.size(); ++i)
        text += names[i] + (i + 1 == names.size() ? QStringLiteral(".") : i % 2 ? QStringLiteral(",\n") : QStringLiteral(", "));
    return text;
}

// The versions as run, then what ships with the licences.
QString librariesReport()
{
    QString text = QStringLiteral("Running with:\n  Qt %1  LGPL version 3\n").arg(QString::fromLatin1(qVersion()));
    for (const components::Library &library : components::audioLibraries())
        text += QStringLiteral("  %1 %2  %3\n").arg(library.name, library.version, library.licence);
    QFile list(QStringLiteral(":/licences/LIBRARIES.txt"));
    // If the resource cannot be opened, the report keeps only the running versions.
    if (list.open(QIODevice::ReadOnly))
        text += QLatin1Char('\n') + QString::fromUtf8(list.readAll());
    return text;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

Tfm_about::Tfm_about(QWidget *parent) : QDialog(parent), suiForm1(new QFrame(this))
{
    setWindowTitle(QStringLiteral("About"));
    setFont(settings::dialogFont());
    setFixedSize(267, 231);

    suiForm1->setObjectName(QStringLiteral("suiForm1"));
    suiForm1->setGeometry(3, 0, 261, 228);
    // The #id selectors style only the frame and the caption, so the child labels keep the
    // dialog's own look.
    suiForm1->setStyleSheet(QStringLiteral(
        "#suiForm1 { background: rgb(239, 235, 222); border: 3px solid rgb(0, 44, 200); border-radius: 13px; }"
        "#caption { background: rgb(0, 44, 200); color: white; font-weight: bold; padding-left: 8px;"
        " border-top-left-radius: 10px; border-top-right-radius: 10px; }"));
    auto *caption = new QLabel(QStringLiteral("About"), suiForm1);
    caption->setObjectName(QStringLiteral("caption"));
    // The caption sits inside the 3px border: 261 - 2 * 3 = 255 wide.
    caption->setGeometry(FrameBorder, FrameBorder, suiForm1->width() - 2 * FrameBorder, 24);

    Image = new QLabel(suiForm1);
    Image->setGeometry(24, 46, 32, 32);
    Label1 = label(QStringLiteral("Sonvera"), 78, 41, suiForm1);
    setTextColour(Label1, QColor(0, 128, 0));
    lbl_version = label(QString(), 78, 65, suiForm1);
    Label7 = label(QStringLiteral("HomePage: "), 17, 168, suiForm1);
    // An empty address gets a caption for the manual page, which is what homePageCommandLine opens
    // in that case.
    lbl_web = label(HomePageAddress.isEmpty() ? QStringLiteral("About Sonvera (manual)") : HomePageAddress, 98, 169,
                    suiForm1);
    setTextColour(lbl_web, LinkBlue);
    lbl_web->setCursor(Qt::PointingHandCursor);
    // Enter, leave and the mouse buttons reach eventFilter, which handles the link behaviour.
    lbl_web->installEventFilter(this);
    Label9 = label(QStringLiteral("Email: "), 17, 193, suiForm1);
    Label10 = label(SupportMailAddress, 98, 193, suiForm1);

    lbl_libraries = label(librariesText(), 17, 86, suiForm1);
    btn_licences = new QPushButton(QStringLiteral("Licences"), suiForm1);
    btn_licences->adjustSize();
    btn_licences->move(17, 137);
    connect(btn_licences, &QPushButton::clicked, this, &Tfm_about::btn_licencesClick);
}

void Tfm_about::btn_licencesClick()
{
    // The window is built on the first click only; later clicks reuse it, since it is only hidden
    // when closed.
    if (!fm_licences)
        createLicences();
    fm_licences->show();
    fm_licences->raise();
    fm_licences->activateWindow();
}

// The libraries' list and every licence text, compiled into the program so
// that they are there wherever it runs.
void Tfm_about::createLicences()
{
    // Registers the resource before any ":/licences" path is read below or in showLicenceFile.
    Q_INIT_RESOURCE(licences);
    fm_licences = new QDialog(this);
    fm_licences->setObjectName(QStringLiteral("fm_licences"));
    fm_licences->setWindowTitle(QStringLiteral("Licences"));
    fm_licences->resize(620, 460);
    licenceFiles_ = new QComboBox(fm_licences);
    QStringList files = QDir(QStringLiteral(":/licences")).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("LIBRARIES.txt")); // the first entry shows it
    licenceFiles_->addItem(QStringLiteral("Libraries"));
    licenceFiles_->addItems(files);
    licenceText_ = new QPlainTextEdit(fm_licences);
    licenceText_->setReadOnly(true);
    licenceText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    licenceText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *layout = new QVBoxLayout(fm_licences);
    layout->addWidget(licenceFiles_);
    layout->addWidget(licenceText_, 1);
    connect(licenceFiles_, &QComboBox::currentTextChanged, this, &Tfm_about::showLicenceFile);
    // addItem already made entry 0 current before the connect, so no signal will come for it; this
    // call fills the first text.
    showLicenceFile(licenceFiles_->currentText());
}

void Tfm_about::showLicenceFile(const QString &name)
{
    // Entry 0 is chosen by index, not by name; it shows the report built from the running versions
    // plus LIBRARIES.txt.
    if (licenceFiles_->currentIndex() == 0) {
        licenceText_->setPlainText(librariesReport());
        return;
    }
    QFile file(QStringLiteral(":/licences/") + name);
    licenceText_->setPlainText(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                               : file.errorString());
}

void Tfm_about::showAbout()
{
    show();
    raise();
    activateWindow();
}

void Tfm_about::showEvent(QShowEvent *event)
{
    // Only shows the program asks for centre the box and refresh it; a show sent by the window
    // system, such as a restore, leaves its place alone.
    if (!event->spontaneous()) {
        settings::centreOver(this, parentWidget());
        FormShow();
    }
    QDialog::showEvent(event);
}

void Tfm_about::FormShow()
{
    // ProgramVersion is read at every show, so a value set after construction still appears.
    lbl_version->setText(QStringLiteral("Version ") + ProgramVersion);
    lbl_version->adjustSize();
    Image->setPixmap(sonveraIcon().pixmap(Image->size()));
}

bool Tfm_about::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbl_web) {
        switch (event->type()) {
        case QEvent::Enter:
            lbl_webMouseEnter();
            break;
        case QEvent::Leave:
            lbl_webMouseLeave();
            break;
        // Like a link: pressed on it, and released while still over it.
        case QEvent::MouseButtonPress:
            // Another button clears the flag, so a left release afterwards does not open the link.
            linkPressed_ = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            break;
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const bool over = lbl_web->rect().contains(mouse->position().toPoint());
            // std::exchange clears the flag on every left release; the link opens only if the
            // press was left and the pointer is still inside the label.
            if (mouse->button() == Qt::LeftButton && std::exchange(linkPressed_, false) && over)
                lbl_webClick();
            break;
        }
        default:
            break;
        }
    }
    // Events are only observed here and passed on, never consumed.
    return QDialog::eventFilter(watched, event);
}

void Tfm_about::lbl_webMouseEnter()
{
    setTextColour(lbl_web, LinkRed);
}

void Tfm_about::lbl_webMouseLeave()
{
    setTextColour(lbl_web, LinkBlue);
}

void Tfm_about::lbl_webClick()
{
    const QString commandLine = homePageCommandLine();
    // open_ is set through setOpener; without it the launch result is dropped.
    if (open_)
        open_(commandLine, platform::ShowMaximized);
    else
        static_cast<void>(platform::launch(commandLine, platform::ShowMaximized)); // no window to tell
}
