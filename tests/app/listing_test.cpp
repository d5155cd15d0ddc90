/*
 * Tests how a job click turns the chosen files into the file list and a worker. dialogNameFilters
 * is checked alone; the fixture tests queue files for the fake chooser, click a skin button, then
 * read the boxes shown, the list rows, the created workers and the process flags. Covered are the
 * filter each command offers, cancelling, invalid files, a file deleted before its size is read,
 * and the columns and sort order of the rows.
 */
#include "app/filechooser.h"
#include "tests/app/window_fixture.h"

namespace {

TEST(DialogFilters, OneEntryPerPairWithItsPatterns)
{
    // The input alternates name and pattern; a name that already holds its patterns is kept as it
    // stands, one entry per pair.
    EXPECT_EQ(dialogNameFilters(QStringLiteral("mp3 files(*.mp3)|*.mp3|ogg files(*.ogg)|*.ogg|wma files(*.wma)|*.wma")),
              (QStringList{QStringLiteral("mp3 files(*.mp3)"), QStringLiteral("ogg files(*.ogg)"),
                           QStringLiteral("wma files(*.wma)")}));
    // A name without its patterns gets them appended after a space: "Skin files" with "*.skn"
    // becomes "Skin files (*.skn)".
    EXPECT_EQ(dialogNameFilters(QStringLiteral("Skin files|*.skn")), QStringList{QStringLiteral("Skin files (*.skn)")});
}

using ListingTest = WindowTest;

TEST_F(ListingTest, EachCommandOffersItsOwnFilter)
{
    // No choices are queued, so each dialog is cancelled and only the filter it was offered is
    // recorded, in click order.
    for (const char *button : {"normalize", "towav", "tomp3"})
        skin->click(QString::fromLatin1(button));
    const QString wen = QString(QChar(0x6587)) + QChar(0x4EF6); // the two letters, by code point
    EXPECT_EQ(files->filters, (QStringList{QStringLiteral("mp3") + wen + QStringLiteral("(*.mp3)|*.mp3"),
                                           QStringLiteral("mp3 files(*.mp3)|*.mp3|ogg files(*.ogg)|*.ogg|wma files(*.wma)|*.wma"),
                                           QStringLiteral("wave") + wen + QStringLiteral("(*.wav)|*.wav")}));
}

// Cancel clears the list, old rows included, yet starts no worker, leaves the overlays untouched
// and leaves JobKind at None.
TEST_F(ListingTest, CancelLeavesAnEmptyListAndTheOverlaysAlone)
{
    applySkin();
    // A stale row planted so the test can see cancel removes it.
    new QTreeWidgetItem(window->suilv_main, {QStringLiteral("old.mp3")});
    skin->click(QStringLiteral("towav"));
    EXPECT_EQ(window->suilv_main->topLevelItemCount(), 0);
    EXPECT_TRUE(skin->visibility.isEmpty());
    EXPECT_TRUE(workers->created.empty());
    EXPECT_EQ(JobKind, engine::JobKind::None);
}

TEST_F(ListingTest, AnInvalidFileIsNamedOnceAndLeftOut)
{
    // The middle file exists on disk but is never made known to the fake reader, so it is the
    // invalid one.
    const QStringList chosen{source(QStringLiteral("one.mp3")), source(QStringLiteral("bad.mp3"), 10, false),
                             source(QStringLiteral("two.mp3"))};
    int rowsWhileBoxShown = -1;
    // Counts the rows at the moment the box is up, to show the files are listed one by one as they
    // are checked.
    boxes->whileShown = [&] { rowsWhileBoxShown = window->suilv_main->topLevelItemCount(); };
    startJob(QStringLiteral("towav"), chosen);
    // The file before the invalid one is listed by the time its box shows.
    EXPECT_EQ(rowsWhileBoxShown, 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("bad.mp3 is not a valid file!"));
    EXPECT_EQ(boxes->shown[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(window->suilv_main->topLevelItemCount(), 2);
    ASSERT_EQ(workers->created.size(), 1u);
    EXPECT_EQ(workers->created[0].kind, engine::JobKind::ToWav);
    // The worker gets the full paths of the two valid files only, in list order.
    EXPECT_EQ(workers->created[0].rows, (QStringList{chosen[0], chosen[2]}));
    EXPECT_TRUE(ToWavRunning);
    EXPECT_EQ(JobKind, engine::JobKind::ToWav);
    // Every file opened is closed again.
    EXPECT_EQ(reader->calls.count(QStringLiteral("CloseFile")), 3);
}

TEST_F(ListingTest, OnlyInvalidFilesStartNothing)
{
    applySkin();
    // Both files invalid: one box per file, no rows, no worker and no overlay change.
    startJob(QStringLiteral("tomp3"), {source(QStringLiteral("a.wav"), 10, false), source(QStringLiteral("b.wav"), 10, false)});
    ASSERT_EQ(boxes->shown.size(), 2u);
    // The to-MP3 command's message names WAV files, unlike the plain wording used for to-WAV.
    EXPECT_EQ(boxes->shown[1].text, QStringLiteral("b.wav is not a valid WAV file!"));
    EXPECT_EQ(window->suilv_main->topLevelItemCount(), 0);
    EXPECT_TRUE(workers->created.empty());
    EXPECT_TRUE(skin->visibility.isEmpty());
    EXPECT_FALSE(ToMp3Running);
}

TEST_F(ListingTest, AFileGoneBeforeItsSizeIsTakenIsReportedAndSkipped)
{
    const QString gone = source(QStringLiteral("gone.mp3"));
    const QString kept = source(QStringLiteral("kept.mp3"));
    // The reader still knows the file, but the file on disk is gone before its size can be read.
    QFile::remove(gone);
    startJob(QStringLiteral("normalize"), {gone, kept});
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("gone.mp3 is not a valid MP3 file!"));
    // A skipped file does not count as closing on error; the kept file still starts a worker.
    EXPECT_FALSE(ClosingOnError);
    ASSERT_EQ(workers->created.size(), 1u);
    EXPECT_EQ(workers->created[0].rows, QStringList{kept});
}

TEST_F(ListingTest, RowsAreSortedByFileNameAndDescribeTheFile)
{
    const QString b = source(QStringLiteral("b.mp3"), 1000, true, 22050, 1);
    // 3,500,000 bytes shows as "3.5 MB", a division by 1,000,000 with one decimal.
    const QString a = source(QStringLiteral("a.mp3"), 3500000, true, 44100, 2);
    // b is chosen before a, yet both the list and the worker's rows come out sorted by file name,
    // a first.
    startJob(QStringLiteral("towav"), {b, a});
    ASSERT_EQ(window->suilv_main->topLevelItemCount(), 2);
    // Columns are name, full path, size, frequency, channel mode and state.
    const QStringList first{QStringLiteral("a.mp3"), a, QStringLiteral("3.5 MB"), QStringLiteral("44100Hz"),
                            QStringLiteral("stereo"), QStringLiteral("unconvert")};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(rowText(0, column), first[column]);
    EXPECT_EQ(window->suilv_main->topLevelItem(0)->toolTip(1), a) << "the whole path, which the column cuts";
    EXPECT_EQ(rowText(1, 3), QStringLiteral("22050Hz"));
    EXPECT_EQ(rowText(1, 4), QStringLiteral("mono"));
    EXPECT_EQ(workers->created[0].rows, (QStringList{a, b}));
}

} // namespace
