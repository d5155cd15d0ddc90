/*
 * Checks the list helpers that turn a file into a row and a finished batch into counts: size text,
 * the per-job invalid-file message, examineFile against a scripted reader, name sorting and the
 * summary line. The Examine fixture writes real files of a chosen size into a temporary folder and
 * gives them to a reader scripted per path, which logs into the fixture's own CallLog.
 */
#include "engine/filelist.h"
#include "engine/globals.h"
#include "fakes.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// As a file manager writes it: units of 1000, one decimal.
TEST(FileList, SizeText)
{
    // Rounding can carry into the next unit: 999950 bytes is 999.95 kB, which rounds to 1000.0 and
    // so shows as 1.0 MB, while 999949 stays 999.9 kB; 1048576 gives 1.0 MB because the units are
    // 1000, not 1024.
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, "0 bytes"},           {1, "1 byte"},          {999, "999 bytes"},
                 {1000, "1.0 kB"},         {13730000, "13.7 MB"},  {3500000, "3.5 MB"},
                 {1048576, "1.0 MB"},      {999949, "999.9 kB"},   {999950, "1.0 MB"},
                 {qint64(3) << 30, "3.2 GB"}, {qint64(5000) << 30, "5.4 TB"}};
    for (const auto &c : cases)
        EXPECT_EQ(engine::sizeText(c.bytes), c.text) << c.bytes;
}

TEST(FileList, InvalidFileMessagePerCommand)
{
    // The expected kind follows the job: ToMp3 takes WAV sources, Normalize takes MP3 ones, and
    // ToWav names no format; only the file name is quoted, never its folder.
    EXPECT_EQ(engine::invalidFileMessage(engine::JobKind::ToMp3, QStringLiteral("/x/song.wav")), "song.wav is not a valid WAV file!");
    EXPECT_EQ(engine::invalidFileMessage(engine::JobKind::Normalize, QStringLiteral("/x/a.mp3")), "a.mp3 is not a valid MP3 file!");
    EXPECT_EQ(engine::invalidFileMessage(engine::JobKind::ToWav, QStringLiteral("/x/a.ogg")), "a.ogg is not a valid file!");
}

class Examine : public ::testing::Test {
protected:
    QString file(const QString &name, int bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, QByteArray(bytes, 'x')));
        return path;
    }

    QTemporaryDir dir;
    CallLog log;
    ScriptedAudioFile reader{log, "reader"};
};

TEST_F(Examine, ValidFileGivesItsRowAndClosesTheReader)
{
    const QString path = file(QStringLiteral("b.mp3"), 1048576);
    SourceScript mono;
    mono.frequency = 22050;
    mono.channels = 1;
    reader.sources[path] = mono;
    const auto row = engine::examineFile(reader, path);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fileName, "b.mp3");
    EXPECT_EQ(row->fullPath, path);
    EXPECT_EQ(row->sizeText, "1.0 MB");
    EXPECT_EQ(row->sampleRateText, "22050Hz");
    EXPECT_EQ(row->channelText, "mono");
    EXPECT_EQ(row->state, "unconvert");
    EXPECT_EQ(log.lines().back(), "reader close");
}

TEST_F(Examine, RefusedFileGivesNoRowAndClosesTheReader)
{
    // a.txt has no script in the reader and gives no row, yet the reader is still closed
    // afterwards.
    const QString path = file(QStringLiteral("a.txt"), 10);
    EXPECT_FALSE(engine::examineFile(reader, path));
    EXPECT_EQ(log.lines().back(), "reader close");
    // A file that cannot even be opened never reaches the reader.
    const std::size_t calls = log.lines().size();
    EXPECT_FALSE(engine::examineFile(reader, dir.filePath(QStringLiteral("missing.mp3"))));
    EXPECT_EQ(log.lines().size(), calls);
}

TEST(FileList, RowsSortedByName)
{
    std::vector<engine::ListRow> rows;
    for (const char *path : {"/1/b.mp3", "/2/a.mp3", "/1/a.mp3"}) {
        engine::ListRow row;
        row.fullPath = QLatin1String(path);
        row.fileName = row.fullPath.section(QLatin1Char('/'), -1);
        rows.push_back(row);
    }
    // Rows are ordered by file name alone; the two a.mp3 rows keep their list order, so /2 stays
    // ahead of /1.
    engine::sortRows(rows);
    EXPECT_EQ(rows[0].fullPath, "/2/a.mp3");
    EXPECT_EQ(rows[1].fullPath, "/1/a.mp3");
    EXPECT_EQ(rows[2].fullPath, "/1/b.mp3");
}

// Every file chosen is counted once, and the extra counts show only when not 0.
TEST(FileList, SummaryCountsEveryFile)
{
    struct Case {
        QStringList states;
        int reached, leftOut;
        const char *text;
    };
    // Skipped is leftOut plus the unconverted rows among the first reached; rows past reached
    // count as not converted. In the third case, reached 2 covers finish and one unconvert (1
    // skipped), which leaves 2 rows not converted.
    const Case cases[] = {
        {{"finish", "failed", "stopped"}, 3, 0, "1 finished, 1 failed, 1 stopped"},
        {{"finish"}, 1, 3, "1 finished, 0 failed, 0 stopped, 3 skipped"},
        // A moved source ends the batch on its own row; the rows after it were never reached.
        {{"finish", "unconvert", "unconvert", "unconvert"}, 2, 0, "1 finished, 0 failed, 0 stopped, 1 skipped, 2 not converted"},
        {{"stopped", "unconvert"}, 1, 1, "0 finished, 0 failed, 1 stopped, 1 skipped, 1 not converted"},
        {{}, 0, 2, "0 finished, 0 failed, 0 stopped, 2 skipped"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(engine::summaryText(engine::summarize(c.states, c.reached, c.leftOut)), c.text) << c.text;
}

} // namespace
