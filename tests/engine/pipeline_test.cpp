/*
 * Runs BlockPipeline over a RowSession built on FakeRig's scripted reader and writer, then checks
 * the lines the fakes log: the frames asked per read, the fade spans, the progress steps, the
 * questions asked and the order of normalising, fading and writing. Each test scripts a source,
 * opens a row on it and runs the pipeline with two callbacks: the first says whether to stop, the
 * second whether to normalise. Logs are compared after filtering by prefix. Table suites cover
 * block sizing with fades and the answers to error questions. One test calls the static sizing
 * helpers directly.
 */
#include "engine/blockpipeline.h"
#include "engine/rowsession.h"
#include "fakes.h"

#include <gtest/gtest.h>
#include <atomic>

namespace {

const QString Source = QStringLiteral("/music/a.mp3");

// Expands each (value, count) run into that many decimal strings, in order: {{88200, 2}, {44100,
// 1}} gives "88200", "88200", "44100".
std::vector<std::string> numbers(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<std::string> out;
    for (const auto &[value, times] : runs)
        for (int i = 0; i < times; ++i)
            out.push_back(std::to_string(value));
    return out;
}

struct PipelineCase {
    const char *name;
    bool fade;
    int fadeIn, fadeOut;
    SourceScript source;
    bool wma;
    std::vector<std::string> reads;    // frames asked, in order
    std::vector<std::string> fades;    // "elements from to"
    std::vector<std::string> progress; // first, then last
};

std::ostream &operator<<(std::ostream &os, const PipelineCase &c)
{
    return os << c.name;
}

// Length is in frames and duration in milliseconds, so 441,000 over 10,000 is 44,100 frames per
// second. Output channels match input channels.
SourceScript source(int length, int duration, int channels = 2)
{
    SourceScript s;
    s.length = length;
    s.duration = duration;
    s.channels = channels;
    s.outChannels = channels;
    return s;
}

SourceScript wmaSource(int outFrequency)
{
    // Length over Duration says 44,100; the reader delivers 22,050.
    SourceScript s = source(22050 * 10, 5000);
    s.outFrequency = outFrequency;
    return s;
}

// A failing ASSERT_ returns only from this helper, not from the calling test.
void openRow(RowSession &files)
{
    ASSERT_TRUE(files.openSource(Source));
    QString whyNot;
    ASSERT_TRUE(files.createOutput(QStringLiteral("/dev/null"), &whyNot));
}

class PipelineTable : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(PipelineTable, BlockSizesFadesAndProgress)
{
    const PipelineCase &c = GetParam();
    FakeRig rig;
    rig.reader.sources[Source] = c.source;
    RowSession files(rig.reader, rig.writer, rig.information);
    openRow(files);
    const JobSettings settings{c.fade, c.fadeIn, c.fadeOut, 98};
    // Neither callback fires here: there is no stop request and no normalising.
    BlockPipeline pipeline(rig.context, settings, files, {[] { return false; }, [] { return false; }});

    EXPECT_EQ(pipeline.run(c.wma), PipelineEnd::Done);

    // Reads log the frames asked, not the frames delivered. A 3-s source still shows 441,000
    // asked, and 220,500 frames show three requests of 88,200.
    EXPECT_EQ(rig.log.with("reader read "), c.reads);
    // Fade lines give elements (frames times channels) with start and end levels. In the 60-s
    // case, 441,000 frames fade in as 882,000 elements.
    EXPECT_EQ(rig.log.with("fade "), c.fades);
    const auto progress = rig.log.with("progress ");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), c.progress.front());
    EXPECT_EQ(progress.back(), c.progress.back());
    // Progress may repeat but must never go down.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(),
                               [](const std::string &a, const std::string &b) { return std::stoi(a) < std::stoi(b); }));
}

// At 44,100 frames per second, 60 s with a 10-s fade-in and 20-s fade-out reads 10 s, then fifteen
// 2-s blocks, then the last 20 s. At 61 s with a 1-s fade-out, the last block shrinks to 1 s and
// is faded whole. At 62 s, the last 2-s block is faded whole for a fade-out of 1 or 2 s. The WMA
// source's frames over its duration give 44,100 per second, but with wma set the 2-s blocks follow
// the reader's 22,050.
INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineTable,
    ::testing::Values(
        PipelineCase{"FadingOffTenSeconds", false, 10, 20, source(441000, 10000), false,
                     numbers({{88200, 5}}), {}, {"0", "100"}},
        PipelineCase{"FadeInTenFadeOutTwentyOverSixtySeconds", true, 10, 20, source(44100 * 60, 60000), false,
                     numbers({{441000, 1}, {88200, 15}, {882000, 1}}),
                     {"882000 0 100", "1764000 100 0"}, {"0", "100"}},
        PipelineCase{"FadeOutOneFadesTheStretchedLastBlock", true, 10, 1, source(44100 * 61, 61000), false,
                     numbers({{441000, 1}, {88200, 25}, {44100, 1}}), {"882000 0 100", "88200 100 0"}, {"0", "100"}},
        PipelineCase{"FadeOutOneFadesALastBlockEndingOnTheBoundary", true, 10, 1, source(44100 * 62, 62000), false,
                     numbers({{441000, 1}, {88200, 26}}), {"882000 0 100", "176400 100 0"}, {"0", "100"}},
        PipelineCase{"FadeOutTwoOnTheBoundaryStretchesAsBefore", true, 10, 2, source(44100 * 62, 62000), false,
                     numbers({{441000, 1}, {88200, 26}}), {"882000 0 100", "176400 100 0"}, {"0", "100"}},
        PipelineCase{"SourceShorterThanFadeIn", true, 10, 20, source(44100 * 3, 3000), false,
                     numbers({{441000, 1}}), {"264600 0 100"}, {"0", "100"}},
        PipelineCase{"LengthZeroReadsNothing", true, 10, 20, source(0, 0), false, {}, {}, {"0", "0"}},
        PipelineCase{"WmaTakesTheReadersRate", false, 10, 20, wmaSource(22050), true,
                     numbers({{44100, 5}}), {}, {"0", "100"}},
        PipelineCase{"NotWmaTakesLengthOverDuration", false, 10, 20, wmaSource(22050), false,
                     numbers({{88200, 3}}), {}, {"0", "100"}},
        PipelineCase{"ThirtyMinutesReachesOneHundred", false, 10, 20, source(79380000, 1800000), false,
                     numbers({{88200, 900}}), {}, {"0", "100"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The fade-out test, on its own arithmetic: only a shortened block passes.
TEST(PipelineArithmetic, TailThresholdAndFadeOut)
{
    // The fade is 10 s in and 20 s out at 44,100 frames per second, and 926,100 frames is 21 s.
    const JobSettings fade{true, 10, 20, 98};
    // At 441,000 of 2,646,000 the threshold 926,100 is below the 2,205,000 left.
    EXPECT_EQ(BlockPipeline::nextBlockSize(441000, 441000, 2646000, 44100, fade), 88200);
    // Only 882,000 frames remain after 1,764,000, which is under the threshold, so the whole rest
    // becomes one block.
    EXPECT_EQ(BlockPipeline::nextBlockSize(88200, 1764000, 2646000, 44100, fade), 882000);
    // Only a block ending at the source's end fades out: 441,000 + 88,200 stops short, while
    // 1,764,000 + 882,000 reaches 2,646,000.
    EXPECT_FALSE(BlockPipeline::fadesOut(88200, 441000, 2646000, fade));
    EXPECT_TRUE(BlockPipeline::fadesOut(882000, 1764000, 2646000, fade));
    // First block: fade-in seconds times the block size, in 64 bits.
    EXPECT_EQ(BlockPipeline::nextBlockSize(2000000000, 0, 5, 44100, JobSettings{true, 20, 5, 98}),
              std::int64_t(40000000000));
    // Two seconds are doubled in 32 bits, as the frames-per-second value allows.
    EXPECT_EQ(BlockPipeline::nextBlockSize(0, 1, 5, -1, JobSettings{false, 5, 5, 98}), -2);
}

TEST(Pipeline, OddElementCountAdvancesByHalfRoundedDown)
{
    FakeRig rig;
    // The source has five frames, and the reader hands over 3 elements and then 8. With two
    // channels, 3 elements advance one frame (20 %), and 8 advance four more, reaching 100.
    SourceScript s = source(5, 1000);
    s.elementCounts = {3, 8};
    rig.reader.sources[Source] = s;
    RowSession files(rig.reader, rig.writer, rig.information);
    openRow(files);
    BlockPipeline pipeline(rig.context, JobSettings{false, 0, 0, 98}, files, {[] { return false; }, [] { return false; }});
    pipeline.run(false);
    EXPECT_EQ(rig.log.with("progress "), (std::vector<std::string>{"0", "20", "100"}));
}

TEST(Pipeline, NormalisesBeforeFadingAndWrites)
{
    FakeRig rig;
    rig.reader.sources[Source] = source(44100, 1000);
    RowSession files(rig.reader, rig.writer, rig.information);
    openRow(files);
    // One second with a 1-s fade-in makes a single block of 88,200 elements. It is normalised with
    // the level 87, faded over its whole span, and then written.
    BlockPipeline pipeline(rig.context, JobSettings{true, 1, 5, 87}, files, {[] { return false; }, [] { return true; }});
    pipeline.run(false);
    std::vector<std::string> blockCalls;
    for (const std::string &line : rig.log.lines())
        if (line.rfind("normalize", 0) == 0 || line.rfind("fade", 0) == 0 || line.rfind("writer write", 0) == 0)
            blockCalls.push_back(line);
    EXPECT_EQ(blockCalls, (std::vector<std::string>{"normalize 88200 87 -1", "fade 88200 0 100", "writer write 88200"}));
}

struct QuestionCase {
    const char *name;
    bool readFails;
    bool answer;
    PipelineEnd end;
    // Counts every logged writer call, failed ones included.
    int writes;
};

std::ostream &operator<<(std::ostream &os, const QuestionCase &c)
{
    return os << c.name;
}

class PipelineQuestions : public ::testing::TestWithParam<QuestionCase> {};

// After No the files stay open: the job loop keeps or drops the output.
TEST_P(PipelineQuestions, YesGoesOnNoEndsTheFile)
{
    const QuestionCase &c = GetParam();
    FakeRig rig;
    SourceScript s = source(441000, 10000);
    if (c.readFails)
        s.readErrors = {1};
    else
        rig.writer.writeErrors = {1};
    rig.reader.sources[Source] = s;
    RowSession files(rig.reader, rig.writer, rig.information);
    openRow(files);
    rig.host.answers = {c.answer};
    BlockPipeline pipeline(rig.context, JobSettings{false, 0, 0, 98}, files, {[] { return false; }, [] { return false; }});

    EXPECT_EQ(pipeline.run(false), c.end);
    const std::string question = c.readFails ? "ERROR!|File read error!Continue?" : "ERROR!|File write error!Continue?";
    EXPECT_EQ(rig.log.with("ask "), std::vector<std::string>{question});
    EXPECT_EQ(int(rig.log.with("writer write ").size()), c.writes);
    EXPECT_TRUE(rig.log.with("writer close").empty());
    // The declined question is the asked text without its leading "ERROR!|".
    EXPECT_EQ(pipeline.declinedQuestion().toStdString(), c.end == PipelineEnd::Declined ? question.substr(7) : "");
}

INSTANTIATE_TEST_SUITE_P(Answers, PipelineQuestions,
                         ::testing::Values(QuestionCase{"ReadYes", true, true, PipelineEnd::Done, 5},
                                           QuestionCase{"ReadNo", true, false, PipelineEnd::Declined, 1},
                                           QuestionCase{"WriteYes", false, true, PipelineEnd::Done, 5},
                                           QuestionCase{"WriteNo", false, false, PipelineEnd::Declined, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// A stop while a block is under way: that block's failures ask nothing, the
// block goes on, and the next one is not read.
TEST(Pipeline, NoQuestionOnceStopIsRequested)
{
    FakeRig rig;
    SourceScript s = source(441000, 10000);
    s.readErrors = {1};
    rig.reader.sources[Source] = s;
    RowSession files(rig.reader, rig.writer, rig.information);
    openRow(files);
    rig.writer.writeErrors = {1};
    // Turns true once the second read is logged, so the stop comes while the second block, whose
    // read and write both fail, is under way.
    const auto stop = [&] { return rig.log.with("reader read ").size() >= 2; };
    BlockPipeline pipeline(rig.context, JobSettings{false, 0, 0, 98}, files, {stop, [] { return false; }});

    EXPECT_EQ(pipeline.run(false), PipelineEnd::Stopped);
    EXPECT_TRUE(rig.log.with("ask ").empty());
    EXPECT_EQ(rig.log.with("reader read ").size(), 2u);
    EXPECT_EQ(rig.log.with("writer write ").size(), 2u);
    // Only the first block's step, 88,200 of 441,000 frames or 20 %, is reported; the stopped
    // block adds no step.
    EXPECT_EQ(rig.log.with("progress "), (std::vector<std::string>{"0", "20"}));
}

// A block past the most frames read at once (a 100-s fade-in, 4,410,000
// frames) is read in pieces: the fade's line runs on from piece to piece,
// and where the block is normalised, its peak is found first over the same
// frames (the source then opened again) and every piece gets that one gain.
TEST(Pipeline, ALongBlockIsWorkedOnInPiecesAsOne)
{
    for (const bool normalizing : {false, true}) {
        FakeRig rig;
        rig.reader.sources[Source] = source(44100 * 120, 120000);
        RowSession files(rig.reader, rig.writer, rig.information);
        openRow(files);
        BlockPipeline pipeline(rig.context, JobSettings{true, 100, 5, 98}, files,
                               {[] { return false; }, [normalizing] { return normalizing; }});
        EXPECT_EQ(pipeline.run(false), PipelineEnd::Done);

        // Two pieces of 2,097,152 frames plus 215,696 more make up the 4,410,000-frame fade-in
        // block.
        const std::vector<std::string> pieces{"2097152", "2097152", "215696"};
        std::vector<std::string> reads = rig.log.with("reader read ");
        if (normalizing) {
            ASSERT_GE(reads.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 3), pieces);
            EXPECT_EQ(rig.log.with("peak ").size(), 3u);
            EXPECT_EQ(rig.log.with("reader open ").size(), 2u) << "opened again after the peaks";
            // The peak pass reads the same three pieces first, so dropping them leaves the reads
            // of the writing pass.
            reads.erase(reads.begin(), reads.begin() + 3);
            // The fake's peak of a block is its elements over a million: the largest piece's.
            EXPECT_EQ(rig.log.with("normalizepiece "),
                      (std::vector<std::string>{"4194304 98 4.1943 1", "4194304 98 4.1943 0", "431392 98 4.1943 0"}));
        } else {
            EXPECT_TRUE(rig.log.with("peak ").empty());
        }
        ASSERT_GE(reads.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 3), pieces);
        const std::vector<std::string> fades = rig.log.with("fade ");
        ASSERT_GE(fades.size(), 3u);
        // The fade level carries on across pieces: 2,097,152 of 4,410,000 frames is 47.5545 % of
        // the way, and two pieces make 95.1089 %.
        EXPECT_EQ(std::vector<std::string>(fades.begin(), fades.begin() + 3),
                  (std::vector<std::string>{"4194304 0 47.5545", "4194304 47.5545 95.1089", "431392 95.109 100"}));
    }
}

} // namespace
