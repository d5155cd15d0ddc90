/*
 * Tests the about box. showAbout refreshes the version label from ProgramVersion on each call
 * without going modal, and the link label changes colour on enter and leave. The link launches the
 * home-page command line on a left release over it, and the licences button opens a window of each
 * library's terms. The fixture routes launches into a list, so clicks start nothing.
 */
#include "app/about.h"

#include "app/appglobals.h"
#include "platform/launch.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

class About : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramVersion = QStringLiteral("1.22");
        // Records each command line and show argument and reports success; the lambda captures
        // this, so TearDown must clear it before the fixture is destroyed.
        platform::setLauncher([this](const QString &line, int show) {
            launched.emplace_back(line, show);
            return true;
        });
    }
    void TearDown() override { platform::setLauncher({}); }
    // Reads the WindowText role of the label's palette, which the hover test compares.
    QColor linkColour() const { return about.lbl_web->palette().color(QPalette::WindowText); }

    std::vector<std::pair<QString, int>> launched;
    Tfm_about about;
};

TEST_F(About, EveryShowingSetsTheVersionWithoutBeingModal)
{
    about.showAbout();
    EXPECT_EQ(about.lbl_version->text(), "Version 1.22");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    about.hide();
    // Changed while hidden, so the last label check proves showAbout rereads the global on each
    // call; calling it twice while shown keeps one visible box.
    ProgramVersion = QStringLiteral("1.23");
    about.showAbout();
    about.showAbout();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.lbl_version->text(), "Version 1.23");
}

TEST_F(About, TheLinkTurnsRedUnderThePointerAndBlueAgain)
{
    about.showAbout();
    EXPECT_EQ(linkColour(), QColor(0, 0, 255));
    // Three passes show that the colour change repeats rather than happening once.
    for (int pass = 0; pass < 3; ++pass) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(about.lbl_web, &enter);
        EXPECT_EQ(linkColour(), QColor(255, 0, 0)) << pass;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(about.lbl_web, &leave);
        EXPECT_EQ(linkColour(), QColor(0, 0, 255)) << pass;
    }
}

TEST_F(About, ALeftClickOnTheLinkOpensTheHomePageMaximized)
{
    about.showAbout();
    // A right click launches nothing; only the left button counts.
    QTest::mouseClick(about.lbl_web, Qt::RightButton);
    EXPECT_TRUE(launched.empty());
    QTest::mouseClick(about.lbl_web, Qt::LeftButton);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].first, homePageCommandLine());
    // The second field is the show argument passed to the launcher, which must be 3.
    EXPECT_EQ(launched[0].second, 3);
}

// Pressed on the link and released away from it, or the other way round: no page.
TEST_F(About, TheLinkOpensOnlyWhenReleasedOverIt)
{
    about.showAbout();
    // A point 40 pixels past the label's bottom-right corner, outside its rect.
    const QPoint away = about.lbl_web->rect().bottomRight() + QPoint(40, 40);
    QTest::mousePress(about.lbl_web, Qt::LeftButton);
    QTest::mouseRelease(about.lbl_web, Qt::LeftButton, {}, away);
    // A release over the label with no press before it must not launch either.
    QTest::mouseRelease(about.lbl_web, Qt::LeftButton);
    EXPECT_TRUE(launched.empty());
}

// The box names the libraries as this build runs them, and "Licences" shows
// each one's terms and the full licence texts, from the program itself.
TEST_F(About, NamesTheLibrariesAndShowsTheirLicences)
{
    about.showAbout();
    for (const char *name : {"Qt ", "FFmpeg ", "LAME ", "TagLib ", "libebur128 "})
        EXPECT_TRUE(about.lbl_libraries->text().contains(QLatin1String(name))) << name;
    about.btn_licences->click();
    // The licences window exists only once the button is clicked.
    ASSERT_NE(about.fm_licences, nullptr);
    EXPECT_TRUE(about.fm_licences->isVisible());
    auto *files = about.fm_licences->findChild<QComboBox *>();
    auto *text = about.fm_licences->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(files && text);
    for (const char *name : {"FFmpeg", "LAME", "TagLib", "libebur128", "snapshot.debian.org"})
        EXPECT_TRUE(text->toPlainText().contains(QLatin1String(name))) << name;
    // Each licence file listed in the combo box, paired with words its text must contain once that
    // file is selected.
    const struct {
        const char *file, *words;
    } terms[] = {{"qt6-base.copyright.txt", "LGPL-3"},
                 {"ffmpeg.copyright.txt", "FFmpeg"},
                 {"lame.copyright.txt", "LAME"},
                 {"taglib.copyright.txt", "MPL"},
                 {"libebur128.copyright.txt", "MIT"},
                 {"LGPL-2.1.txt", "GNU LESSER GENERAL PUBLIC LICENSE"},
                 {"LGPL-3.txt", "GNU LESSER GENERAL PUBLIC LICENSE"},
                 {"GPL-3.txt", "GNU GENERAL PUBLIC LICENSE"}};
    for (const auto &term : terms) {
        // findText needs an exact match and gives -1 when the file is absent, which stops this
        // test.
        const int index = files->findText(QLatin1String(term.file));
        ASSERT_GE(index, 0) << term.file;
        files->setCurrentIndex(index);
        EXPECT_TRUE(text->toPlainText().contains(QLatin1String(term.words))) << term.file;
    }
}

} // namespace
