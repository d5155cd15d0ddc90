/*
 * Tests Tfm_mp3settings against a temporary settings file: the fixture writes an [Mp3option]
 * section, shows the dialog, which loads from it, and reads values back through TIniFile after OK.
 * The cases cover what a first showing without a file displays and writes, and values outside the
 * combo and slider tables. They also cover the rules that check and enable dependent controls.
 * Default, Cancel and title-bar close must write nothing, while a failed write keeps the dialog
 * open.
 */
#include "settings/mp3settings.h"

#include "platform/errors.h"

#include "dialog_support.h"
#include "platform/paths.h"
#include "settings/selectdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Section = QStringLiteral("Mp3Option");

// config is declared before dialog, so by member order it is built first and destroyed last.
class Mp3Dialog : public ::testing::Test {
protected:
    // Shows the dialog as the main window would, loading from the file.
    void showWith(const QByteArray &file = {})
    {
        // An empty argument writes nothing, so no settings file exists and the dialog shows its
        // built-in values.
        if (!file.isEmpty())
            config.writeSettings("[Mp3option]\n" + file);
        dialog.show();
    }
    // The stored text of the key, or "<missing>" when it is absent.
    QString value(const char *key) { return stored(Section, QString::fromLatin1(key)); }

    TempConfig config;
    Tfm_mp3settings dialog;
};

// What the controls that the rules switch look like.
struct Mp3States {
    // norm and fade are the checkboxes' checked states; normUp and fadeBox tell whether the level
    // spin and the fade box are enabled; fadeUps covers both fade spins, and encoders the sample
    // rate, mode and bitrate controls.
    bool norm, normUp, fade, fadeBox, fadeUps, encoders;
};

Mp3States statesOf(const Tfm_mp3settings &d)
{
    // Grouped controls are joined with &&, so one disabled member makes its field false.
    return {d.suicb_mp3norm->isChecked(), d.up_mp3norm->isEnabled(),  d.suicb_mp3fade->isChecked(),
            d.suicb_mp3fade->isEnabled(), d.up_mp3fadein->isEnabled() && d.up_mp3fadeout->isEnabled(),
            d.suicb_samplerate->isEnabled() && d.suicb_mode->isEnabled() && d.suiTbr_bitrate->isEnabled()};
}

void expectStates(const Mp3States &actual, const Mp3States &expected)
{
    // Compared field by field, so a failure names the field that differs.
    EXPECT_EQ(actual.norm, expected.norm);
    EXPECT_EQ(actual.normUp, expected.normUp);
    EXPECT_EQ(actual.fade, expected.fade);
    EXPECT_EQ(actual.fadeBox, expected.fadeBox);
    EXPECT_EQ(actual.fadeUps, expected.fadeUps);
    EXPECT_EQ(actual.encoders, expected.encoders);
}

TEST_F(Mp3Dialog, FirstShowingWithoutAFileShowsWhatTheJobsUseAndOkWritesItInOrder)
{
    showWith();
    EXPECT_TRUE(dialog.suirb_high_quality->isChecked());
    // The high-quality preset disables the three encoder controls, and the bitrate slider sits at
    // position 0.
    expectStates(statesOf(dialog), {true, true, true, true, true, false});
    EXPECT_EQ(dialog.suicb_samplerate->currentText(), "44100HZ");
    EXPECT_EQ(dialog.suicb_mode->currentText(), "stereo");
    EXPECT_EQ(dialog.suiTbr_bitrate->value(), 0);
    EXPECT_EQ(dialog.lbl_bitrate->text(), "0 KBits");
    EXPECT_EQ(dialog.suied_directory->text(), platform::defaultOutputDirectory());
    EXPECT_EQ(dialog.up_mp3norm->value(), 98);
    EXPECT_EQ(dialog.up_mp3fadein->value(), 10);
    EXPECT_EQ(dialog.up_mp3fadeout->value(), 20);

    dialog.suibtn_ok->click();
    EXPECT_FALSE(dialog.isVisible());
    // OK hides and accepts only after the write; compare the failed-write test, where the dialog
    // stays open.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // No "mode": the normalize job's own default (joint stereo) stays.
    EXPECT_EQ(QString::fromUtf8(config.readSettings()),
              "[Mp3option]\ndir=" + platform::defaultOutputDirectory() +
                  "\nnormalize=1\nnormalizesize=98\nfade=1\nfade in=10\nfade out=20\n"
                  "quickmode=High quality\nbitrate=0\nsamplerate=44100\n"
                  "NormalizeMode=block peak\nLoudnessTarget=-18\nTruePeakCeiling=-1\n");
}

// What the two MP3 jobs read from the section.
QString mp3JobsView()
{
    namespace key = settings::key;
    // Mode is read twice, plainly and with key::Mp3NormalizeJobMode as the fallback, so a missing
    // mode shows both ways.
    const settings::TIniFile ini;
    const QString quick = ini.read(key::Mp3QuickMode).toLower();
    // The preset is compared lowercased, and anything other than the two named presets shows as
    // kept, so only a switch into or out of a named preset changes the view.
    return QStringLiteral("rate=%1 mode=%2/%3 bitrate=%4 quality=%5 normalize=%6 size=%7 fade=%8 %9/%10")
        .arg(ini.read(key::Mp3SampleRate))
        .arg(ini.read(key::Mp3Mode))
        .arg(ini.read(key::Mp3Mode, key::Mp3NormalizeJobMode))
        .arg(ini.read(key::Mp3Bitrate))
        .arg(quick == "high quality" || quick == "low quality" ? quick : QStringLiteral("kept"))
        .arg(ini.read(key::Mp3Normalize))
        .arg(ini.read(key::Mp3NormalizeSize))
        .arg(ini.read(key::Mp3Fade))
        .arg(ini.read(key::Mp3FadeIn))
        .arg(ini.read(key::Mp3FadeOut));
}

TEST_F(Mp3Dialog, OkWithoutAChangeLeavesWhatTheJobsDo)
{
    const char *const files[] = {"",
                                 "normalize=0\nfade=1\n",
                                 "mode=0\nsamplerate=22050\nbitrate=192\n",
                                 "quickmode=Low quality\nfade=0\n",
                                 "quickmode=Customer\nmode=1\n",
                                 "fade in=3\nfade out=7\nnormalizesize=80\n"};
    for (const char *file : files) {
        // Each file replaces the last, then the same dialog is shown again and reloads; before is
        // taken from the file alone.
        config.writeSettings(QByteArray("[Mp3option]\n") + file);
        const QString before = mp3JobsView();
        dialog.show();
        dialog.suibtn_ok->click();
        EXPECT_EQ(mp3JobsView(), before) << file;
    }
}

TEST_F(Mp3Dialog, EveryBitRateOfTheTableSurvivesShowAndOk)
{
    // The index in this table is the slider position: 128 at 12, 160 at 13, 320 at 17.
    const int rates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    for (int position = 0; position < int(std::size(rates)); ++position) {
        const QByteArray rate = QByteArray::number(rates[position]);
        // Start elsewhere so that a rate left unread would show.
        dialog.suiTbr_bitrate->setValue(position == 17 ? 0 : 17);
        showWith("bitrate=" + rate + "\n");
        EXPECT_EQ(dialog.suiTbr_bitrate->value(), position) << rate.constData();
        EXPECT_EQ(dialog.lbl_bitrate->text(), rate + " KBits");
        dialog.suibtn_ok->click();
        EXPECT_EQ(value("bitrate"), rate);
    }
}

TEST_F(Mp3Dialog, ValuesOutsideTheTablesLeaveTheirControlsAlone)
{
    // Loads 160 (position 13), 22050 and stereo; the later files, whose bitrates and sample rates
    // are not in the tables, must leave these shown.
    showWith("bitrate=160\nsamplerate=22050\nmode=0\n");
    dialog.hide();
    for (const char *file : {"bitrate=100\nsamplerate=44000\n", "bitrate=384\nsamplerate=0\n"}) {
        config.writeSettings(QByteArray("[Mp3option]\n") + file);
        dialog.show();
        EXPECT_EQ(dialog.suiTbr_bitrate->value(), 13) << file;
        EXPECT_EQ(dialog.lbl_bitrate->text(), "160 KBits");
        EXPECT_EQ(dialog.suicb_samplerate->currentText(), "22050HZ");
        EXPECT_EQ(dialog.suicb_mode->currentText(), "stereo") << "a missing mode is the jobs' stereo";
        dialog.hide();
    }
}

TEST_F(Mp3Dialog, AModeOutsideTheListShowsNoneAndIsWrittenAsMinusOne)
{
    // 5 is past the mode entries, so no item is selected and OK writes the combo's index, -1,
    // instead of the file's 5.
    showWith("mode=5\n");
    EXPECT_EQ(dialog.suicb_mode->currentIndex(), -1);
    dialog.suibtn_ok->click();
    EXPECT_EQ(value("mode"), "-1");
}

TEST_F(Mp3Dialog, APresetTextOfAnotherCaseSelectsNothingAndIsNotWritten)
{
    // Lowercase text matches no radio button, and OK writes the file's text back as it was.
    showWith("quickmode=high quality\n");
    EXPECT_FALSE(dialog.suirb_high_quality->isChecked());
    EXPECT_FALSE(dialog.suirb_customer->isChecked());
    dialog.suibtn_ok->click();
    EXPECT_EQ(value("quickmode"), "high quality");
}

// name labels the generated test, action runs after loading, and expected is compared with
// statesOf.
struct RuleCase {
    const char *name;
    std::function<void(Tfm_mp3settings &)> action;
    Mp3States expected;
};

void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.name;
}

class Mp3Rules : public Mp3Dialog, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Mp3Rules, SwitchTheDependentControls)
{
    // The Customer preset starts the encoder controls enabled, and normalize and fade start
    // checked from their defaults.
    showWith("quickmode=Customer\n");
    GetParam().action(dialog);
    expectStates(statesOf(dialog), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, Mp3Rules,
    ::testing::Values(
        RuleCase{"NormalizeOff", [](Tfm_mp3settings &d) { d.suicb_mp3norm->click(); },
                 {false, false, false, false, false, true}},
        RuleCase{"NormalizeOffAndOn",
                 [](Tfm_mp3settings &d) {
                     // Normalize off also unchecks and disables fade; on again re-enables the fade
                     // box but leaves it unchecked, so its spins stay off.
                     d.suicb_mp3norm->click();
                     d.suicb_mp3norm->click();
                 },
                 {true, true, false, true, false, true}},
        RuleCase{"FadeOff", [](Tfm_mp3settings &d) { d.suicb_mp3fade->click(); },
                 {true, true, false, true, false, true}},
        RuleCase{"FadeOffAndOn",
                 [](Tfm_mp3settings &d) {
                     // Fade off disables only the fade spins, and on again restores them.
                     d.suicb_mp3fade->click();
                     d.suicb_mp3fade->click();
                 },
                 {true, true, true, true, true, true}},
        RuleCase{"HighQuality", [](Tfm_mp3settings &d) { d.suirb_high_quality->click(); },
                 {true, true, true, true, true, false}},
        RuleCase{"LowQuality", [](Tfm_mp3settings &d) { d.suirb_low_quality->click(); },
                 {true, true, true, true, true, false}},
        RuleCase{"HighThenCustomer",
                 [](Tfm_mp3settings &d) {
                     // A preset disables the encoder controls; Customer enables them again.
                     d.suirb_high_quality->click();
                     d.suirb_customer->click();
                 },
                 {true, true, true, true, true, true}},
        RuleCase{"DefaultAfterChanges",
                 [](Tfm_mp3settings &d) {
                     d.suirb_low_quality->click();
                     d.suicb_mp3norm->click();
                     // Default rechecks normalize and leaves the encoder controls enabled, even
                     // after Low quality disabled them.
                     d.suibtn_default->click();
                 },
                 {true, true, true, true, true, true}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Mp3Dialog, FileStatesLoadThroughTheRules)
{
    // The jobs fade without normalizing, so the fade switch shows the file's.
    showWith("normalize=0\nfade=1\nquickmode=High quality\nsamplerate=22050\nmode=0\nbitrate=192\n");
    // The preset still disables the encoder controls, yet the checks below show that OK writes
    // their file values back unchanged.
    expectStates(statesOf(dialog), {false, false, true, true, true, false});
    dialog.suibtn_ok->click();
    EXPECT_EQ(value("fade"), "1");
    EXPECT_EQ(value("quickmode"), "High quality");
    EXPECT_EQ(value("samplerate"), "22050");
    EXPECT_EQ(value("mode"), "0");
    EXPECT_EQ(value("bitrate"), "192");
}

TEST_F(Mp3Dialog, OutOfRangeLevelsAreClampedToTheNearestEnd)
{
    // 200 is clamped to 100, and 0 and -7 to 1, the ends of the level and fade ranges.
    showWith("normalizesize=200\nfade in=0\nfade out=-7\n");
    EXPECT_EQ(dialog.up_mp3norm->value(), 100);
    EXPECT_EQ(dialog.up_mp3fadein->value(), 1);
    EXPECT_EQ(dialog.up_mp3fadeout->value(), 1);
}

TEST_F(Mp3Dialog, DefaultWritesNothingAndItsUnsavedStateOutlivesCancel)
{
    showWith();
    dialog.suibtn_default->click();
    EXPECT_EQ(dialog.suicb_samplerate->currentText(), "44100HZ");
    EXPECT_EQ(dialog.suicb_mode->currentText(), "stereo");
    // Default shows 44100, stereo and slider position 12 (128 kbit/s) without writing anything.
    EXPECT_EQ(dialog.suiTbr_bitrate->value(), 12);
    EXPECT_EQ(dialog.lbl_bitrate->text(), "128 KBits");
    dialog.suibtn_cancel->click();
    EXPECT_FALSE(dialog.isVisible());
    // Cancel writes nothing, so the settings file still does not exist.
    EXPECT_FALSE(QFile::exists(config.settingsPath()));

    // Values outside the tables leave the unsaved choices shown.
    showWith("samplerate=44000\nbitrate=100\nmode=1\n");
    // 44000 and 100 are outside the tables, so Default's 44100 and 128 from the cancelled session
    // stay shown.
    EXPECT_EQ(dialog.suicb_samplerate->currentText(), "44100HZ");
    EXPECT_EQ(dialog.lbl_bitrate->text(), "128 KBits");
}

TEST_F(Mp3Dialog, TitleBarCloseWritesNothing)
{
    showWith();
    dialog.suicb_mp3norm->click();
    // close() stands in for the title bar's button, and the normalize change is not saved.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(config.settingsPath()));
}

TEST_F(Mp3Dialog, AFailedWriteLeavesTheDialogOpenAndGoesToTheErrorHandler)
{
    {
        // Scoped so that its destructor restores the default settings path before the second OK.
        UnwritableSettings unwritable(config);
        int handled = 0;
        platform::setErrorHandler([&handled] { ++handled; });
        showWith();
        QTest::mouseClick(dialog.suibtn_ok, Qt::LeftButton);
        // Cleared at once, so no later code reaches the counter captured by reference.
        platform::setErrorHandler({});
        // One failed write gives exactly one handler call.
        EXPECT_EQ(handled, 1);
        EXPECT_TRUE(dialog.isVisible());
    }
    // Once the file can be written again, the same OK saves.
    QTest::mouseClick(dialog.suibtn_ok, Qt::LeftButton);
    // The same open dialog now saves: it hides and the default 44100 reaches the file.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(value("samplerate"), "44100");
}

// The loudness choice: shown from the file, switched by "Normalize To:" and
// the mode, written back (after the older keys: see the first showing).
TEST_F(Mp3Dialog, LoudnessChoiceShowsSwitchesAndIsWrittenLast)
{
    showWith("NormalizeMode=loudness\nLoudnessTarget=-23.5\nTruePeakCeiling=-2\n");
    EXPECT_TRUE(dialog.suirb_mp3loudness->isChecked());
    EXPECT_DOUBLE_EQ(dialog.up_mp3target->value(), -23.5);
    EXPECT_DOUBLE_EQ(dialog.up_mp3ceiling->value(), -2);
    EXPECT_TRUE(dialog.up_mp3target->isEnabled() && dialog.up_mp3ceiling->isEnabled());
    EXPECT_TRUE(dialog.up_mp3norm->isEnabled()) << "the level's own rule stays";

    // With normalize off, both mode radios and both loudness spins are disabled.
    dialog.suicb_mp3norm->click(); // off
    for (QWidget *w : std::initializer_list<QWidget *>{dialog.suirb_mp3peak, dialog.suirb_mp3loudness,
                                                        dialog.up_mp3target, dialog.up_mp3ceiling})
        EXPECT_FALSE(w->isEnabled());
    dialog.suicb_mp3norm->click(); // on again
    EXPECT_TRUE(dialog.up_mp3target->isEnabled());
    // Peak per block disables target and ceiling, and loudness enables them again.
    dialog.suirb_mp3peak->click();
    EXPECT_FALSE(dialog.up_mp3target->isEnabled() || dialog.up_mp3ceiling->isEnabled());
    dialog.suirb_mp3loudness->click();
    dialog.up_mp3target->setValue(-14);

    dialog.suibtn_ok->click();
    // The edited target is written as -14, and the untouched ceiling keeps the file's -2.
    EXPECT_EQ(value("NormalizeMode"), "loudness");
    EXPECT_EQ(value("LoudnessTarget"), "-14");
    EXPECT_EQ(value("TruePeakCeiling"), "-2");
}

TEST_F(Mp3Dialog, DefaultSelectsPeakPerBlockAndCancelKeepsTheFile)
{
    const QByteArray file = "NormalizeMode=loudness\nLoudnessTarget=-30\nTruePeakCeiling=-3\n";
    showWith(file);
    dialog.suibtn_default->click();
    EXPECT_TRUE(dialog.suirb_mp3peak->isChecked());
    EXPECT_DOUBLE_EQ(dialog.up_mp3target->value(), -18);
    EXPECT_DOUBLE_EQ(dialog.up_mp3ceiling->value(), -1);
    EXPECT_FALSE(dialog.up_mp3target->isEnabled());
    dialog.suibtn_cancel->click();
    // Cancel leaves the file byte for byte as written, loudness values included.
    EXPECT_EQ(config.readSettings(), "[Mp3option]\n" + file);
}

TEST_F(Mp3Dialog, LoudnessValuesOutOfRangeOrUnreadableShowTheDefaults)
{
    // The mode is matched whatever its case, unlike the preset text. -50 is shown as the default
    // -18 rather than clamped, unlike normalizesize, and the unreadable ceiling is shown as -1.
    showWith("NormalizeMode=LOUDNESS\nLoudnessTarget=-50\nTruePeakCeiling=high\n");
    EXPECT_TRUE(dialog.suirb_mp3loudness->isChecked());
    EXPECT_DOUBLE_EQ(dialog.up_mp3target->value(), -18);
    EXPECT_DOUBLE_EQ(dialog.up_mp3ceiling->value(), -1);
}

} // namespace
