/*
 * Checks readLoudnessChoice and writeLoudnessChoice with both key sets. Values are stored as text
 * through TIniFile and read back into a LoudnessChoice. A missing, unreadable, non-finite or
 * out-of-range target or ceiling falls back to -18 or -1.
 */
#include "settings/inifile.h"
#include "settings/loudnesschoice.h"
#include "support/temp_config.h"

#include <gtest/gtest.h>

namespace {

struct ChoiceCase {
    const char *name;
    // Each text is written as given; nullptr leaves the key out so the default applies.
    const char *mode, *target, *ceiling; // nullptr: the key is missing
    bool loudness;
    double expectedTarget, expectedCeiling;
};

class LoudnessKeys : public testing::TestWithParam<ChoiceCase> {};

// Each case in both sections: what a job and a dialog read.
TEST_P(LoudnessKeys, ReadWithTheirDefaultsAndRanges)
{
    TempConfig config;
    const ChoiceCase &c = GetParam();
    // The section comes from each set's mode key; names are written lowercase, so the reader must
    // match them whatever their case.
    for (const settings::LoudnessKeys &keys : {settings::WavLoudnessKeys, settings::Mp3LoudnessKeys}) {
        settings::TIniFile ini;
        const QString section = QString::fromLatin1(keys.mode.section);
        const std::pair<const settings::TextKey *, const char *> values[] = {
            {&keys.mode, c.mode}, {&keys.target, c.target}, {&keys.ceiling, c.ceiling}};
        for (const auto &[key, value] : values)
            if (value)
                ini.WriteString(section, QString::fromLatin1(key->name).toLower(), QString::fromLatin1(value));
        const settings::LoudnessChoice choice = settings::readLoudnessChoice(ini, keys);
        EXPECT_EQ(choice.loudness, c.loudness) << section.toStdString();
        EXPECT_DOUBLE_EQ(choice.target, c.expectedTarget) << section.toStdString();
        EXPECT_DOUBLE_EQ(choice.ceiling, c.expectedCeiling) << section.toStdString();
    }
}

// Bounds as the rows show them: target -40 is taken and -41 is not, as -14 is and -4.9 is not;
// ceiling -9 and 0 are taken, -9.1 and 0.5 are not. "loud" is no mode, so loudness stays false.
INSTANTIATE_TEST_SUITE_P(
    Values, LoudnessKeys,
    testing::Values(ChoiceCase{"Missing", nullptr, nullptr, nullptr, false, -18, -1},
                    ChoiceCase{"BlockPeak", "block peak", "-23", "-2", false, -23, -2},
                    ChoiceCase{"Loudness", "loudness", "-23.5", "-1.5", true, -23.5, -1.5},
                    ChoiceCase{"AnyCase", "Loudness", " -14 ", "0", true, -14, 0},
                    ChoiceCase{"RangeEnds", "loudness", "-40", "-9", true, -40, -9},
                    ChoiceCase{"OutOfRange", "loudness", "-41", "0.5", true, -18, -1},
                    ChoiceCase{"TooLoud", "loudness", "-4.9", "-9.1", true, -18, -1},
                    ChoiceCase{"Unreadable", "loud", "abc", "-1dB", false, -18, -1},
                    ChoiceCase{"NotANumber", "loudness", "nan", "inf", true, -18, -1}),
    [](const testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

TEST(LoudnessKeys, WrittenAsAJobReadsThemBack)
{
    TempConfig config;
    settings::TIniFile ini;
    // Written as text: mode "loudness" or "block peak", numbers in their shortest form, -23.5 and
    // -2.
    settings::writeLoudnessChoice(ini, settings::Mp3LoudnessKeys, {true, -23.5, -2});
    EXPECT_EQ(ini.ReadString(QStringLiteral("Mp3option"), QStringLiteral("NormalizeMode"), QString()), "loudness");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Mp3option"), QStringLiteral("LoudnessTarget"), QString()), "-23.5");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Mp3option"), QStringLiteral("TruePeakCeiling"), QString()), "-2");
    settings::writeLoudnessChoice(ini, settings::Mp3LoudnessKeys, {false, -18, -1});
    EXPECT_EQ(ini.ReadString(QStringLiteral("Mp3option"), QStringLiteral("NormalizeMode"), QString()), "block peak");
}

} // namespace
