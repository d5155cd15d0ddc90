/*
 * Tests the WAV settings dialog against the [WavOption] section of a temporary settings file. The
 * tests cover which check boxes, radio buttons and spin boxes it shows for a stored file, how
 * clicking one switches the dependent controls, what OK writes, and that Cancel, a title-bar close
 * or a failed write leaves the file alone. showWith writes the section before showing the dialog,
 * because the dialog reads the file again on each showing. statesOf condenses seven control states
 * into a WavStates, which expectStates compares field by field. decodeJobView reads the section
 * the way the decode job does, so a test can check that OK changes none of the job's behaviour.
 */
#include "settings/wavsetting.h"

#include "platform/errors.h"

#include "dialog_support.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Section = QStringLiteral("WavOption");

class WavDialog : public ::testing::Test {
protected:
    // An empty argument leaves the settings file untouched, so the dialog shows its defaults for a
    // missing file.
    void showWith(const QByteArray &file = {})
    {
        if (!file.isEmpty())
            config.writeSettings("[WavOption]\n" + file);
        dialog.show();
    }
    // Reads one key of the WavOption section back from the file on disk, not from the dialog.
    QString value(const char *key) { return stored(Section, QString::fromLatin1(key)); }

    TempConfig config;
    Tfm_wavsettings dialog;
};

struct WavStates {
    // The brace lists in the cases follow this order. For example, {false, false, true, true,
    // true, true, false} reads: normalize unchecked, its level disabled, fade checked and enabled,
    // both fade spin boxes enabled, CD quality chosen.
    bool norm, normUp, fade, fadeBox, fadeUps, cd, suited;
};

WavStates statesOf(const Tfm_wavsettings &d)
{
    // fadeUps is true only when both the fade-in and the fade-out spin boxes are enabled.
    return {d.suicb_normalize->isChecked(),
            d.up_normalize->isEnabled(),
            d.suicb_fade->isChecked(),
            d.suicb_fade->isEnabled(),
            d.ud_fadein->isEnabled() && d.ud_fadeout->isEnabled(),
            d.suirb_decode_cd_quality->isChecked(),
            d.suirb_decode_suited->isChecked()};
}

void expectStates(const WavStates &actual, const WavStates &expected)
{
    EXPECT_EQ(actual.norm, expected.norm);
    EXPECT_EQ(actual.normUp, expected.normUp);
    EXPECT_EQ(actual.fade, expected.fade);
    EXPECT_EQ(actual.fadeBox, expected.fadeBox);
    EXPECT_EQ(actual.fadeUps, expected.fadeUps);
    EXPECT_EQ(actual.cd, expected.cd);
    EXPECT_EQ(actual.suited, expected.suited);
}

TEST_F(WavDialog, FirstShowingWithoutAFileShowsWhatTheJobDoesAndOkWritesItInOrder)
{
    // Before the first showing, neither format radio button is checked; the controls are filled
    // only when the dialog is shown.
    EXPECT_FALSE(dialog.suirb_decode_cd_quality->isChecked() || dialog.suirb_decode_suited->isChecked());
    showWith();
    // The decode job does not normalize without the keys, but fades.
    expectStates(statesOf(dialog), {false, false, true, true, true, true, false});
    EXPECT_EQ(dialog.suiedt_output_dir->text(), platform::defaultOutputDirectory());
    // The keys are absent, so the dialog shows its defaults: a normalize level of 98 and fades of
    // 5.
    EXPECT_EQ(dialog.up_normalize->value(), 98);
    EXPECT_EQ(dialog.ud_fadein->value(), 5);
    EXPECT_EQ(dialog.ud_fadeout->value(), 5);

    dialog.suibtn_select_dir->click();
    // OK hides the dialog once the write has succeeded.
    EXPECT_FALSE(dialog.isVisible());
    // No "Format": stored as "CD quality" it would normalize every block.
    EXPECT_EQ(QString::fromUtf8(config.readSettings()),
              "[WavOption]\nDir=" + platform::defaultOutputDirectory() +
                  "\nNormalize=no\nNormalizesize=98\nFade=1\nFade In=5\nFade Out=5\n"
                  "NormalizeMode=block peak\nLoudnessTarget=-18\nTruePeakCeiling=-1\n");
}

// What the decode job reads from the section: its format, whether it
// normalizes a block, and the values it takes at its start.
QString decodeJobView()
{
    namespace key = settings::key;
    const settings::TIniFile ini;
    // Only the exact strings count. For example, "Normalize=no" with "Format=CD quality" still
    // normalizes, while "Normalize=Yes" or "Format=cd quality" does not.
    const bool normalizes = ini.read(key::WavNormalize) == "yes" || ini.read(key::WavFormat, QString()) == "CD quality";
    return QStringLiteral("%1 normalize=%2 size=%3 fade=%4 %5/%6")
        .arg(ini.read(key::WavFormat) == "CD quality" ? "cd" : "suited")
        .arg(normalizes)
        .arg(ini.read(key::WavNormalizeSize))
        .arg(ini.read(key::WavFade))
        .arg(ini.read(key::WavFadeIn))
        .arg(ini.read(key::WavFadeOut));
}

TEST_F(WavDialog, OkWithoutAChangeLeavesWhatTheJobDoes)
{
    // The cases cover an empty section, explicit values, and capitalised variants that the job
    // reads as "no" and as "suited".
    const char *const files[] = {"",
                                 "Normalize=no\n",
                                 "Normalize=no\nFade=1\nFormat=suited\n",
                                 "Normalize=yes\nFade=0\n",
                                 "Normalize=no\nFormat=CD quality\n",
                                 "Format=suited\nFade In=7\n",
                                 "Normalize=Yes\nFormat=cd quality\n"};
    for (const char *file : files) {
        // Each pass rewrites the whole section, so what OK wrote for one case cannot carry into
        // the next.
        config.writeSettings(QByteArray("[WavOption]\n") + file);
        const QString before = decodeJobView();
        dialog.show();
        dialog.suibtn_select_dir->click();
        // Streaming the file text into the failure message names the case that changed the job's
        // behaviour.
        EXPECT_EQ(decodeJobView(), before) << file;
    }
}

struct FileCase {
    const char *name;
    const char *file;
    WavStates expected;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

class WavFile : public WavDialog, public ::testing::WithParamInterface<FileCase> {};

TEST_P(WavFile, ShowsTheStoredStates)
{
    showWith(GetParam().file);
    expectStates(statesOf(dialog), GetParam().expected);
}

// The dialog follows the job's exact-string reading. "Normalize=Yes" shows as unchecked, and an
// empty or lower-case Format shows "suited". The fade box is disabled only when both normalize and
// fade are off.
INSTANTIATE_TEST_SUITE_P(
    Files, WavFile,
    ::testing::Values(FileCase{"NormalizeNoFadeOn", "Normalize=no\nFade=1\n", {false, false, true, true, true, true, false}},
                      FileCase{"NormalizeNoFadeOff", "Normalize=no\nFade=0\n", {false, false, false, false, false, true, false}},
                      FileCase{"NormalizeCapitalYes", "Normalize=Yes\nFade=0\n", {false, false, false, false, false, true, false}},
                      FileCase{"FadeOff", "Normalize=yes\nFade=0\n", {true, true, false, true, false, true, false}},
                      FileCase{"StoredCdQualityNormalizes", "Normalize=no\nFormat=CD quality\n",
                               {true, true, true, true, true, true, false}},
                      FileCase{"Suited", "Normalize=yes\nFormat=suited\n", {true, true, true, true, true, false, true}},
                      FileCase{"EmptyFormat", "Format=\n", {false, false, true, true, true, false, true}},
                      FileCase{"LowerCaseCd", "Format=cd quality\n", {false, false, true, true, true, false, true}}),
    [](const auto &info) { return std::string(info.param.name); });

struct RuleCase {
    const char *name;
    std::function<void(Tfm_wavsettings &)> action;
    WavStates expected;
};

void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.name;
}

class WavRules : public WavDialog, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(WavRules, SwitchTheDependentControls)
{
    // Every case starts from normalize on with the other keys absent, so fade is on and CD quality
    // is chosen.
    showWith("Normalize=yes\n");
    GetParam().action(dialog);
    expectStates(statesOf(dialog), GetParam().expected);
}

// Unchecking normalize also unchecks fade and disables the fade box. Checking it again re-enables
// the box but leaves fade off, which is why NormalizeOffAndOn ends like FadeOff.
INSTANTIATE_TEST_SUITE_P(
    Actions, WavRules,
    ::testing::Values(
        RuleCase{"NormalizeOff", [](Tfm_wavsettings &d) { d.suicb_normalize->click(); },
                 {false, false, false, false, false, true, false}},
        RuleCase{"NormalizeOffAndOn",
                 [](Tfm_wavsettings &d) {
                     d.suicb_normalize->click();
                     d.suicb_normalize->click();
                 },
                 {true, true, false, true, false, true, false}},
        RuleCase{"FadeOff", [](Tfm_wavsettings &d) { d.suicb_fade->click(); },
                 {true, true, false, true, false, true, false}},
        RuleCase{"SuitedExcludesCd", [](Tfm_wavsettings &d) { d.suirb_decode_suited->click(); },
                 {true, true, true, true, true, false, true}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WavDialog, OkWithNormalizationOffWritesNoAndTheLevelShown)
{
    showWith("Normalize=yes\nNormalizesize=77\nFormat=suited\n");
    dialog.suicb_normalize->click();
    dialog.suibtn_select_dir->click();
    EXPECT_EQ(value("Normalize"), "no");
    EXPECT_EQ(value("Normalizesize"), "77");
    // Fade is written as 0 because unchecking normalize also cleared fade.
    EXPECT_EQ(value("Fade"), "0");
    // The stored "suited" format is written back unchanged.
    EXPECT_EQ(value("Format"), "suited");
}

TEST_F(WavDialog, UnsavedChangesDoNotSurviveAShowing)
{
    showWith();
    dialog.suicb_normalize->click();
    dialog.suirb_decode_suited->click();
    dialog.ud_fadein->setValue(9);
    dialog.suibtn_select_cancel->click();
    // Cancel after edits writes nothing: the file that never existed still does not.
    EXPECT_FALSE(QFile::exists(config.settingsPath()));
    dialog.show();
    expectStates(statesOf(dialog), {false, false, true, true, true, true, false});
    // The next showing reads the file again, so the cancelled fade-in of 9 is back at the default
    // of 5.
    EXPECT_EQ(dialog.ud_fadein->value(), 5);
}

TEST_F(WavDialog, TitleBarCloseWritesNothing)
{
    showWith();
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(config.settingsPath()));
}

TEST_F(WavDialog, OutOfRangeLevelsAreClampedToTheNearestEnd)
{
    // Each stored value is pulled to the nearest end of its control's range: 20 becomes 50, 0
    // becomes 1, and 200 becomes 20.
    showWith("Normalizesize=20\nFade In=0\nFade Out=200\n");
    EXPECT_EQ(dialog.up_normalize->value(), 50);
    EXPECT_EQ(dialog.ud_fadein->value(), 1);
    EXPECT_EQ(dialog.ud_fadeout->value(), 20);
}

TEST_F(WavDialog, AFailedWriteLeavesTheDialogOpenAndGoesToTheErrorHandler)
{
    // The write is made to fail, and the handler counts how often it is called.
    UnwritableSettings unwritable(config);
    int handled = 0;
    platform::setErrorHandler([&handled] { ++handled; });
    showWith();
    QTest::mouseClick(dialog.suibtn_select_dir, Qt::LeftButton);
    // The handler is cleared before the checks, because it captures the local counter by
    // reference.
    platform::setErrorHandler({});
    EXPECT_EQ(handled, 1);
    // After a failed write the dialog stays open, so the user's choices are not lost.
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(WavDialog, LoudnessChoiceIsShownWrittenLastAndForgottenOnCancel)
{
    showWith("Normalize=no\nNormalizeMode=loudness\nLoudnessTarget=-16\nTruePeakCeiling=-1.5\n");
    EXPECT_TRUE(dialog.suirb_loudness->isChecked());
    // The loudness controls follow the normalize box, so they stay disabled while it is unchecked,
    // even with loudness mode stored.
    EXPECT_FALSE(dialog.up_target->isEnabled()) << "normalization is off";
    dialog.suicb_normalize->click();
    EXPECT_TRUE(dialog.up_target->isEnabled() && dialog.up_ceiling->isEnabled());
    dialog.up_ceiling->setValue(-3);
    dialog.suibtn_select_cancel->click();
    // Cancel leaves the stored ceiling of -1.5 in place of the -3 that was typed.
    EXPECT_EQ(value("TruePeakCeiling"), "-1.5");

    dialog.show();
    EXPECT_DOUBLE_EQ(dialog.up_ceiling->value(), -1.5);
    dialog.suicb_normalize->click();
    dialog.suirb_peak->click();
    dialog.suibtn_select_dir->click();
    // Choosing block peak still writes the loudness target and the ceiling, keeping the loaded
    // values for a later switch back.
    EXPECT_EQ(value("NormalizeMode"), "block peak");
    EXPECT_EQ(value("LoudnessTarget"), "-16");
    EXPECT_EQ(value("TruePeakCeiling"), "-1.5");
}

} // namespace
