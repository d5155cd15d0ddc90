/*
 * Drives settings::TIniFile against a settings file that TempConfig places and reads back. The
 * tests cover reads of integers, booleans and text with case-blind section and key names, several
 * encodings and line ends, writes that edit the file in place, a failing write, removal of stale
 * temporaries, a parsed-file cache that must notice every change, and a reader racing a writer.
 * Each test creates its TempConfig before any TIniFile, and the TIniFile then works on the file at
 * config.settingsPath(). Some tests reuse one TIniFile and others make a fresh one, to check what
 * a second read and a second instance see.
 */
#include "settings/inifile.h"
#include "support/temp_config.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <cstdio>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using settings::TIniFile;

namespace {

// Shared fixture with a comment line, names in mixed case, values that are not plain decimals
// (letters, a trailing suffix, a hex prefix, a word, empty) and a blank line before [Other];
// IniWrite compares rewritten bytes against it, so editing it means editing that expected text
// too.
const QByteArray sample = "; kept comment\n"
                          "[mp3option]\n"
                          "SAMPLERATE=22050\n"
                          "normalizesize=abc\n"
                          "bitrate=12abc\n"
                          "mode=0x1F\n"
                          "fade=2\n"
                          "Fade In=true\n"
                          "quickmode=high quality\n"
                          "empty=\n"
                          "\n"
                          "[Other]\n"
                          "x=1\n"
                          "[WavOption]\n"
                          "Normalize=Yes\n";

// One row of the integer table: the section and key as asked for, the default handed to
// ReadInteger and the value it must return.
struct IntCase {
    const char *section, *key;
    int def, expected;
};

// Lets gtest name a failing case by section/key instead of dumping the struct's bytes.
std::ostream &operator<<(std::ostream &os, const IntCase &c)
{
    return os << c.section << "/" << c.key;
}

class IniIntegerRead : public ::testing::TestWithParam<IntCase> {};

TEST_P(IniIntegerRead, ParsesOrFallsBackToTheDefault)
{
    TempConfig config;
    config.writeSettings(sample);
    const auto &p = GetParam();
    // A fresh TIniFile per case, so nothing parsed for an earlier case can answer this one.
    EXPECT_EQ(TIniFile().ReadInteger(QString::fromLatin1(p.section), QString::fromLatin1(p.key), p.def), p.expected)
        << p.section << "/" << p.key;
}

// "12abc" yields the default, so trailing letters make the whole value unreadable rather than
// giving 12; "0x1F" yields 31, so a hex prefix is read; an empty value, a missing key and a
// missing section all give the default; "other"/"X" finds x=1 under [Other].
INSTANTIATE_TEST_SUITE_P(
    Cases, IniIntegerRead,
    ::testing::Values(IntCase{"Mp3Option", "SampleRate", 44100, 22050}, // names match without case
                      IntCase{"mp3Option", "samplerate", 44100, 22050},
                      IntCase{"Mp3Option", "normalizesize", 98, 98},    // "abc"
                      IntCase{"Mp3Option", "bitrate", 8, 8},            // "12abc"
                      IntCase{"Mp3Option", "mode", 1, 31},              // "0x1F"
                      IntCase{"Mp3Option", "empty", 7, 7},
                      IntCase{"Mp3Option", "missing", 5, 5},
                      IntCase{"NoSection", "x", -1, -1},
                      IntCase{"other", "X", 0, 1}));

TEST(IniRead, BooleansAreIntegers)
{
    TempConfig config;
    config.writeSettings(sample);
    TIniFile ini;
    // ReadBool goes through the integer rule: fade=2 is nonzero, so true, while "true" is no
    // number, so the default comes back, false here and true in the next call.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Mp3Option"), QStringLiteral("Fade"), false)); // 2
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Mp3Option"), QStringLiteral("fade in"), false)); // "true"
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Mp3Option"), QStringLiteral("fade in"), true));
}

TEST(IniRead, TextIsReturnedAsStoredAndCutAt2047)
{
    TempConfig config;
    // The long line is appended after Normalize=Yes, so "long" belongs to [WavOption].
    config.writeSettings(sample + "long=" + QByteArray(3000, 'x') + "\n");
    TIniFile ini;
    EXPECT_EQ(ini.ReadString(QStringLiteral("WAVOPTION"), QStringLiteral("normalize"), QString()), QStringLiteral("Yes"));
    // A 3000-character value comes back cut to its first 2047 characters.
    EXPECT_EQ(ini.ReadString(QStringLiteral("wavoption"), QStringLiteral("long"), QString()).size(), 2047);
}

// As editors save it: with or without a byte order mark, UTF-8 or UTF-16
// either way round, lines ended by CRLF, LF or CR alone.
TEST(IniRead, CommonEncodingsAndLineEndsReadAlike)
{
    // The non-ASCII letter makes any wrong decoding of UTF-8 or UTF-16 change Dir and fail the
    // compare.
    const QString text = QStringLiteral("[WavOption]\nDir=/tmp/Mus\u00efk\nFade In=7\n");
    struct Form {
        const char *name;
        QByteArray bytes;
    };
    const auto withEnds = [&](const char *end) { return QString(text).replace(QStringLiteral("\n"), QLatin1String(end)); };
    // UTF-16 forms are built by hand: the byte order mark, then each code unit of the CRLF text
    // split low byte first for little endian or high byte first for big endian.
    QByteArray le = QByteArray("\xff\xfe"), be = QByteArray("\xfe\xff");
    for (const QChar c : withEnds("\r\n")) {
        le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    const Form forms[] = {
        {"utf8 lf", text.toUtf8()},
        {"utf8 bom crlf", "\xef\xbb\xbf" + withEnds("\r\n").toUtf8()},
        {"utf8 cr", withEnds("\r").toUtf8()},
        {"utf16le bom crlf", le},
        {"utf16be bom crlf", be},
    };
    // A new TempConfig per form, so each read sees only that form's bytes.
    for (const Form &form : forms) {
        TempConfig config;
        config.writeSettings(form.bytes);
        TIniFile ini;
        EXPECT_EQ(ini.ReadString(QStringLiteral("WavOption"), QStringLiteral("Dir"), QString()),
                  QStringLiteral("/tmp/Mus\u00efk")) << form.name;
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("WavOption"), QStringLiteral("Fade In"), 0), 7) << form.name;
    }
}

TEST(IniRead, MissingFileReadsAsEmpty)
{
    // No writeSettings here, so no file exists; reads must give their defaults and must not create
    // it.
    TempConfig config;
    TIniFile ini;
    EXPECT_EQ(ini.ReadString(QStringLiteral("basic"), QStringLiteral("skin name"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("basic"), QStringLiteral("skin"), 1), 1);
    EXPECT_FALSE(QFileInfo::exists(config.settingsPath()));
}

TEST(IniWrite, ReplacesInPlaceKeepingSpellingAndUnknownLines)
{
    TempConfig config;
    config.writeSettings(sample);
    TIniFile ini;
    // The name given is lowercase but the file says SAMPLERATE; the expected text shows the file's
    // spelling is kept and only the value changes.
    ini.WriteInteger(QStringLiteral("Mp3Option"), QStringLiteral("samplerate"), 48000);
    ini.WriteString(QStringLiteral("MP3OPTION"), QStringLiteral("dir"), QStringLiteral("/music out"));
    ini.WriteBool(QStringLiteral("basic"), QStringLiteral("Fade"), false);
    ini.WriteString(QStringLiteral("wavoption"), QStringLiteral("Dir"), QStringLiteral("/w"));

    // Expected result: a new key goes after its section's last entry and before the blank line, a
    // new section goes at the end, a write to MP3OPTION reuses [mp3option] unchanged, and the
    // comment and unreadable values stay as they were.
    const QByteArray expected = "; kept comment\n"
                                "[mp3option]\n"
                                "SAMPLERATE=48000\n"
                                "normalizesize=abc\n"
                                "bitrate=12abc\n"
                                "mode=0x1F\n"
                                "fade=2\n"
                                "Fade In=true\n"
                                "quickmode=high quality\n"
                                "empty=\n"
                                "dir=/music out\n"
                                "\n"
                                "[Other]\n"
                                "x=1\n"
                                "[WavOption]\n"
                                "Normalize=Yes\n"
                                "Dir=/w\n"
                                "[basic]\n"
                                "Fade=0\n";
    EXPECT_EQ(config.readSettings(), expected);
}

TEST(IniWrite, LineBreaksInAValueCannotAddEntries)
{
    TempConfig config;
    config.writeSettings("[WavOption]\nDir=/a\n[basic]\nskin=1\n");
    TIniFile ini;
    ini.WriteString(QStringLiteral("WavOption"), QStringLiteral("Dir"), QStringLiteral("/x\n[basic]\r\nskin=6"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("basic"), QStringLiteral("skin"), 0), 1);
    // CR and LF in a written value each become a space, "\n" one and "\r\n" two, so the value
    // stays on one line and [basic] skin is still 1.
    EXPECT_EQ(ini.ReadString(QStringLiteral("WavOption"), QStringLiteral("Dir"), {}), QStringLiteral("/x [basic]  skin=6"));
}

TEST(IniWrite, FirstWriteCreatesTheFile)
{
    TempConfig config;
    TIniFile ini;
    ini.WriteInteger(QStringLiteral("basic"), QStringLiteral("skin"), 3);
    // Creating the file writes just the section header and the key, each line ended by LF.
    EXPECT_EQ(config.readSettings(), QByteArray("[basic]\nskin=3\n"));
}

TEST(IniWrite, FailureRaisesTheFileNameAndLeavesTheOldFile)
{
    TempConfig config;
    config.writeSettings(sample);
    // A folder where the file's temporary sibling must go makes every write fail,
    // for root too.
    QFile::setPermissions(config.dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Probe whether the folder is really read-only; a process that ignores permissions can still
    // create files in it.
    const bool canStillWrite = QFile(config.dir() + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    if (canStillWrite) {
        QFile::remove(config.dir() + QStringLiteral("/probe"));
        QFile::setPermissions(config.dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Root ignores permissions: make the settings file a folder instead.
        QFile::remove(config.settingsPath());
        // With the settings path now a folder, the write cannot replace it either.
        ASSERT_TRUE(QDir().mkdir(config.settingsPath()));
    }
    try {
        TIniFile().WriteString(QStringLiteral("basic"), QStringLiteral("skin"), QStringLiteral("2"));
        FAIL() << "write did not fail";
    } catch (const settings::SettingsWriteError &e) {
        // The message gives the file's name only, not its full path.
        EXPECT_STREQ(e.what(), "Unable to write to ro3zeduro.ini");
    }
    // Write permission goes back before the file is read again.
    QFile::setPermissions(config.dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only in the read-only case does the old file remain to compare; in the other case it was
    // removed to make the folder.
    if (!canStillWrite) {
        EXPECT_EQ(config.readSettings(), sample);
    }
}

// What a killed write left goes at start-up; a write under way elsewhere and
// files that are not ours stay.
TEST(IniWrite, StaleTemporaryCopiesAreRemoved)
{
    TempConfig config;
    // Makes a one-byte file and sets its modification time ageSeconds into the past.
    const auto make = [&config](const char *name, int ageSeconds) {
        const QString path = config.dir() + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        return path;
    };
    // An hour-old file named like the settings file plus a random suffix is taken for a killed
    // write; the two-second one, the .bak and the one with another name must stay.
    const QString stale = make("ro3zeduro.ini.aB3xY9", 3600);
    const QString young = make("ro3zeduro.ini.Qw12Er", 2);
    const QString backup = make("ro3zeduro.ini.bak", 3600);
    const QString other = make("other.ini.aB3xY9", 3600);
    TIniFile().removeStaleWrites();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_TRUE(QFile::exists(other));
}

#ifndef _WIN32 // the parsed file is kept only where file times have nanoseconds
// The parsed file is kept while the file's identity stays; every change must
// still be seen, also one within the same second that keeps the size.
enum class Change { InPlaceOneNanosecondLater, InPlaceTimesPutBack, ReplacedWithTheSameTimes, WrittenByUs };

// Long past, or far in the future as a wrong clock dates it, so that the
// file counts as settled and is kept.
class IniCache : public ::testing::TestWithParam<std::tuple<Change, bool>> {
protected:
    // A fixed fraction of a second, so a change of one nanosecond is visible in the file time.
    static constexpr long ThenNs = 500000000;

    static void setModified(const QString &path, long nanoseconds)
    {
        // The second parameter chooses a date about a year ahead or a fixed one in the past; the
        // access time is left alone through UTIME_OMIT.
        const time_t then = std::get<1>(GetParam()) ? time(nullptr) + 86400 * 365 : 1700000000;
        const timespec times[2] = {{0, UTIME_OMIT}, {then, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }

    static void overwrite(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        // ReadWrite without truncation overwrites from the start; the new text has the old length,
        // so the size stays the same.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)); // in place: same inode
        ASSERT_EQ(file.write(text), text.size());
    }
};

TEST_P(IniCache, SeesAChangeWithinTheSameSecondOfTheSameSize)
{
    TempConfig config;
    const QString path = config.settingsPath();
    config.writeSettings("[basic]\nskin=1\n");
    setModified(path, ThenNs);
    TIniFile ini;
    ASSERT_EQ(ini.ReadInteger(QStringLiteral("basic"), QStringLiteral("skin"), 0), 1);
    // A second read may be answered from the parsed copy, which is what the changes below must
    // defeat.
    ASSERT_EQ(ini.ReadInteger(QStringLiteral("basic"), QStringLiteral("skin"), 0), 1);

    // Same length as the first content, so size alone cannot show the change.
    const QByteArray changed = "[basic]\nskin=2\n";
    switch (std::get<0>(GetParam())) {
    case Change::InPlaceOneNanosecondLater:
        overwrite(path, changed);
        setModified(path, ThenNs + 1);
        break;
    case Change::InPlaceTimesPutBack: // as `cp -p` or `touch -r` leave it
        overwrite(path, changed);
        setModified(path, ThenNs);
        break;
    case Change::ReplacedWithTheSameTimes: {
        // A new file renamed over the old one: same size and times, only its identity differs.
        const QString other = path + QStringLiteral(".new");
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(changed);
        file.close();
        setModified(other, ThenNs);
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        break;
    }
    case Change::WrittenByUs:
        // Written through another TIniFile, with the time then put back, so the first instance
        // must still notice.
        TIniFile().WriteInteger(QStringLiteral("Basic"), QStringLiteral("Skin"), 2);
        setModified(path, ThenNs);
        break;
    }
    // Confirms the file really holds the new bytes before judging the readers.
    ASSERT_EQ(config.readSettings(), changed);
    // The instance that read before the change must report the new value, as must a fresh one.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("basic"), QStringLiteral("skin"), 0), 2);
    EXPECT_EQ(TIniFile().ReadInteger(QStringLiteral("BASIC"), QStringLiteral("skin"), 0), 2);
}

// Four kinds of change, each with a past and a future date: eight cases.
INSTANTIATE_TEST_SUITE_P(Changes, IniCache,
                         ::testing::Combine(::testing::Values(Change::InPlaceOneNanosecondLater, Change::InPlaceTimesPutBack,
                                                              Change::ReplacedWithTheSameTimes, Change::WrittenByUs),
                                            ::testing::Bool()));

TEST(IniCache, ARemovedFileReadsAsEmpty)
{
    TempConfig config;
    config.writeSettings("[basic]\nskin=4\n");
    // A settled past time so the parsed file is kept; removing the file must still be noticed and
    // the default returned.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(config.settingsPath()).constData(), times, 0), 0);
    TIniFile ini;
    ASSERT_EQ(ini.ReadInteger(QStringLiteral("basic"), QStringLiteral("skin"), 1), 4);
    ASSERT_TRUE(QFile::remove(config.settingsPath()));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("basic"), QStringLiteral("skin"), 1), 1);
}
#endif

TEST(IniConcurrency, ReaderSeesOnlyWholeValues)
{
    TempConfig config;
    config.writeSettings("[Mp3Option]\nbitrate=128\n");
    std::atomic<bool> done{false};
    // The writer alternates 320 (even i) and 128 while the main thread reads without pause.
    std::thread writer([&] {
        TIniFile ini;
        for (int i = 0; i < 300; ++i)
            ini.WriteInteger(QStringLiteral("Mp3Option"), QStringLiteral("bitrate"), i % 2 ? 128 : 320);
        done = true;
    });
    TIniFile reader;
    int reads = 0;
    while (!done) {
        const int v = reader.ReadInteger(QStringLiteral("mp3option"), QStringLiteral("Bitrate"), -1);
        // Every read must be a whole value: never -1 from a missing key, never a number cut short
        // or mixed.
        ASSERT_TRUE(v == 128 || v == 320) << v;
        ++reads;
    }
    writer.join();
    // The reader loop ran at least once before the writer finished.
    EXPECT_GT(reads, 0);
}

} // namespace
