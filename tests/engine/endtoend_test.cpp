// The three jobs with the real components on generated media, checked with
// ffprobe and ffmpeg rather than with the components themselves.
#include "components/audio/factory.h"
#include "engine/frontend.h"
#include "engine/globals.h"
#include "engine/jobworker.h"
#include "fakes.h"
#include "settings/inifile.h"
#include "support/media.h"
#include "support/temp_config.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace {

const QString TestTitle = QStringLiteral("Sinüs Ωmega – Tëst");

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = config.dir() + QStringLiteral("/out");
        QDir().mkpath(out);
        reader->SetWmaFormatEnabled(true);
        writer->SetWmaFormatEnabled(true);
        write("WavOption", "Dir", out);
        write("Mp3Option", "Dir", out);
        write("Mp3Option", "bitrate", QStringLiteral("128"));
        write("WavOption", "Fade", QStringLiteral("0"));
        write("Mp3Option", "Fade", QStringLiteral("0"));
    }

    static void write(const char *section, const char *key, const QString &value)
    {
        settings::TIniFile().WriteString(QLatin1String(section), QLatin1String(key), value);
    }

    void run(engine::JobKind kind, const QStringList &sources)
    {
        for (const QString &source : sources)
            host.addRow(source);
        worker = engine::createWorker(kind, context);
        engine::BatchRun batch;
        batch.start(kind, {[this] { worker->requestStop(); }, [this] { return worker->currentRow(); }});
        ASSERT_TRUE(stop.runWorker(*worker, batch, stopFront, 120000));
        batch.end();
    }

    QString output(const QString &name) const { return out + QLatin1Char('/') + name; }

    TempConfig config;
    QString out;
    CallLog log;
    RecordingHost host{log};
    std::unique_ptr<components::IAudioInformation> information = components::createAudioInformation();
    std::unique_ptr<components::IAudioFile> reader = components::createAudioFile();
    std::unique_ptr<components::IAudioFile> writer = components::createAudioFile(information.get());
    std::unique_ptr<components::IAudioTransform> transform = components::createAudioTransform();
    std::unique_ptr<components::ILoudnessMeter> meter = components::createLoudnessMeter();
    JobContext context{&host,         reader.get(), writer.get(), transform.get(), information.get(),
                       meter.get(), std::nullopt};
    std::unique_ptr<JobWorker> worker;
    RecordingStopFront stopFront{host};
    FrontEndStop stop;
};

TEST_F(EndToEnd, DecodesEachKindToCdQualityWav)
{
    // sine.ogg and sine.wma would both give sine.wav.
    const QString wma = config.dir() + QStringLiteral("/wsine.wma");
    ASSERT_TRUE(QFile::copy(testMedia(QStringLiteral("sine.wma")), wma));
    const QStringList names{"cbr.mp3", "mono22.mp3", "sine.ogg", "wsine.wma", "vbr.mp3"};
    QStringList sources;
    for (const QString &name : names)
        sources << (name == QLatin1String("wsine.wma") ? wma : testMedia(name));
    run(engine::JobKind::ToWav, sources);
    for (int row = 0; row < names.size(); ++row) {
        SCOPED_TRACE(names[row].toStdString());
        EXPECT_EQ(host.states.at(size_t(row)), "finish");
        const QString wav = output(names[row].section(QLatin1Char('.'), 0, 0) + QStringLiteral(".wav"));
        const auto fields = probe(wav);
        EXPECT_EQ(fields.value("codec_name"), "pcm_s16le");
        EXPECT_EQ(fields.value("sample_rate"), "44100");
        EXPECT_EQ(fields.value("channels"), "2");
        EXPECT_NEAR(probedSeconds(wav), probedSeconds(sources[row]), 0.1);
    }
    EXPECT_EQ(probe(output(QStringLiteral("cbr.wav")))[QStringLiteral("TAG:title")], TestTitle);
    EXPECT_EQ(log.with("message ").size(), 0u);
}

// Fade-in 1 s, fade-out 2 s over a 5 s source: blocks of 1, 2 and 2 seconds,
// each normalised (CD quality), the first rising, the last falling.
TEST_F(EndToEnd, FadesAndNormalisationShowInTheSamples)
{
    write("WavOption", "Fade", QStringLiteral("1"));
    write("WavOption", "Fade In", QStringLiteral("1"));
    write("WavOption", "Fade Out", QStringLiteral("2"));
    write("WavOption", "Normalizesize", QStringLiteral("90"));
    write("WavOption", "Format", QStringLiteral("CD quality"));
    run(engine::JobKind::ToWav, {testMedia(QStringLiteral("cbr.mp3"))});
    const Decoded wav = decode(output(QStringLiteral("cbr.wav")));
    ASSERT_GT(wav.frames(), 44100 * 4);
    const size_t end = size_t(wav.frames());
    EXPECT_LT(wav.peak(0, 0, 441), 0.05);
    EXPECT_LT(wav.peak(0, 4410, 4410), wav.peak(0, 35280, 4410));
    EXPECT_NEAR(wav.peak(0, 44100 * 2, 44100), 0.90, 0.02);
    EXPECT_LT(wav.peak(0, end - 441, 441), 0.05);
    EXPECT_GT(wav.peak(0, end - 44100 * 2 + 4410, 4410), wav.peak(0, end - 8820, 4410));
}

// The header of long.wma states 2,009 frames more than it holds. With that
// as its length the tail was decided one block late: a fade-out of 3 began
// 2 s late, and one of 1 was never made (the last regular block reached the
// real end unfaded). The blocks must follow the real end.
class WmaFadeOut : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(WmaFadeOut, FollowsTheRealEndAndEndsInSilence)
{
    const int fadeOut = GetParam();
    write("WavOption", "Fade", QStringLiteral("1"));
    write("WavOption", "Fade In", QStringLiteral("1"));
    write("WavOption", "Fade Out", QString::number(fadeOut));
    const QString wma = config.dir() + QStringLiteral("/long.wma");
    ASSERT_TRUE(QFile::copy(testMedia(QStringLiteral("long.wma")), wma));
    run(engine::JobKind::ToWav, {wma});
    ASSERT_EQ(host.states.at(0), "finish");
    const Decoded source = decode(wma);
    const Decoded wav = decode(output(QStringLiteral("long.wav")));
    ASSERT_EQ(wav.frames(), source.frames());

    // A WMA source's blocks: 1 s fade-in, then 2 s, until fewer frames than
    // (fade-out + 1) seconds remain; the rest is one block, faded out.
    const size_t end = size_t(wav.frames());
    size_t tail = 44100;
    while (end - tail >= size_t(fadeOut + 1) * 44100)
        tail += 88200;
    const double level = wav.peak(0, tail - 22050, 22050);
    EXPECT_GT(level, 0.05);
    const size_t middle = tail + (end - tail) / 2;
    EXPECT_NEAR(wav.peak(0, middle - 2205, 4410) / level, 0.5, 0.1);
    EXPECT_LT(wav.peak(0, end - 441, 441), 0.01);
}

INSTANTIATE_TEST_SUITE_P(FadeOutSeconds, WmaFadeOut, ::testing::Values(1, 3));

TEST_F(EndToEnd, EncodesWavToMp3WithTags)
{
    run(engine::JobKind::ToMp3, {testMedia(QStringLiteral("mono22.wav")), testMedia(QStringLiteral("tagged.wav"))});
    for (const char *name : {"mono22", "tagged"}) {
        SCOPED_TRACE(name);
        const QString mp3 = output(QLatin1String(name) + QStringLiteral(".mp3"));
        const auto fields = probe(mp3);
        EXPECT_EQ(fields.value("codec_name"), "mp3");
        EXPECT_EQ(fields.value("sample_rate"), "44100");
        EXPECT_EQ(fields.value("channels"), "2");
        EXPECT_NEAR(probedSeconds(mp3), probedSeconds(testMedia(QLatin1String(name) + QStringLiteral(".wav"))), 0.15);
    }
    EXPECT_EQ(probe(output(QStringLiteral("tagged.mp3")))[QStringLiteral("TAG:title")], TestTitle);
    EXPECT_EQ(host.states, (std::vector<QString>{"finish", "finish"}));
}

// RIFF INFO written on Windows holds Windows-1252: "–" is byte 0x96.
TEST_F(EndToEnd, WindowsInfoTitleReachesTheMp3)
{
    run(engine::JobKind::ToMp3, {testMedia(QStringLiteral("info_cp1252.wav"))});
    EXPECT_EQ(host.states.at(0), "finish");
    EXPECT_EQ(probe(output(QStringLiteral("info_cp1252.mp3")))[QStringLiteral("TAG:title")],
              QStringLiteral("Café – “Tëst” €"));
}

// Without a bit rate the encoder chooses (128 kbit/s at 44.1 kHz stereo), not
// the 32 kbit/s that 8 snaps to.
TEST_F(EndToEnd, MissingBitrateLetsTheEncoderChoose)
{
    write("Mp3Option", "bitrate", QStringLiteral("unset")); // unreadable reads as missing
    run(engine::JobKind::Normalize, {testMedia(QStringLiteral("cbr.mp3"))});
    EXPECT_EQ(probe(output(QStringLiteral("cbr_NOM.mp3")))[QStringLiteral("bit_rate")], "128000");
}

TEST_F(EndToEnd, NormalizesMp3IntoNomFileWithTags)
{
    write("Mp3Option", "normalizesize", QStringLiteral("80"));
    run(engine::JobKind::Normalize, {testMedia(QStringLiteral("cbr.mp3"))});
    const QString nom = output(QStringLiteral("cbr_NOM.mp3"));
    EXPECT_EQ(host.states.at(0), "finish");
    EXPECT_EQ(probe(nom)[QStringLiteral("TAG:title")], TestTitle);
    // The level is the block's peak over both channels.
    const auto blockPeak = [](const QString &path) {
        const Decoded decoded = decode(path);
        return std::max(decoded.peak(0, 44100, 44100), decoded.peak(1, 44100, 44100));
    };
    const double sourcePeak = blockPeak(testMedia(QStringLiteral("cbr.mp3")));
    const double nomPeak = blockPeak(nom);
    EXPECT_LT(sourcePeak, 0.1);
    EXPECT_NEAR(nomPeak, 0.80, 0.05); // MP3 coding moves the peak a little
}

// Format is read per file: a value saved between two files decides the second.
TEST_F(EndToEnd, SettingsSavedBetweenFilesTakeEffect)
{
    write("WavOption", "Format", QStringLiteral("CD quality"));
    host.onState = [](int row, const QString &state) {
        if (row == 0 && state == QLatin1String("finish"))
            write("wavoption", "format", QStringLiteral("suited"));
    };
    run(engine::JobKind::ToWav, {testMedia(QStringLiteral("cbr.mp3")), testMedia(QStringLiteral("mono22.mp3"))});
    const auto first = probe(output(QStringLiteral("cbr.wav")));
    const auto second = probe(output(QStringLiteral("mono22.wav")));
    EXPECT_EQ(first.value("sample_rate"), "44100");
    EXPECT_EQ(first.value("channels"), "2");
    EXPECT_EQ(second.value("sample_rate"), "22050");
    EXPECT_EQ(second.value("channels"), "1");
}

// 5.1 sources of each kind through each job that takes them: CD quality and
// MP3 get a mix down (stereo, or mono when the mode says so) that does not
// clip; "suited" keeps the six channels, their speakers and their order.
struct Multichannel {
    const char *name;
    engine::JobKind kind;
    const char *setting; // WavOption/Format, or Mp3Option/mode
    int channels;
    const char *rate;
    const char *layout; // as ffprobe names it
};

void PrintTo(const Multichannel &c, std::ostream *os)
{
    *os << c.name << ' ' << c.setting;
}

class MultichannelSources : public EndToEnd, public ::testing::WithParamInterface<Multichannel> {};

TEST_P(MultichannelSources, ConvertWithEveryChannelAccountedFor)
{
    const Multichannel c = GetParam();
    if (c.kind == engine::JobKind::ToWav)
        write("WavOption", "Format", QLatin1String(c.setting));
    else
        write("Mp3Option", "mode", QLatin1String(c.setting));
    const QString source = testMedia(QStringLiteral("hostile files/") + QLatin1String(c.name));
    run(c.kind, {source});
    const QString converted = output(QStringLiteral("ch51") + (c.kind == engine::JobKind::ToWav ? ".wav" : ".mp3"));

    EXPECT_EQ(host.states.at(0), "finish");
    EXPECT_TRUE(log.with("ask ").empty());
    EXPECT_TRUE(log.with("message ").empty());
    const auto fields = probe(converted);
    EXPECT_EQ(fields.value("channels"), QString::number(c.channels));
    EXPECT_EQ(fields.value("sample_rate"), QLatin1String(c.rate));
    if (c.layout) { // a plain two-channel WAV header names no layout
        EXPECT_EQ(fields.value("channel_layout"), QLatin1String(c.layout));
    }
    EXPECT_NEAR(decodedSeconds(converted), decodedSeconds(source), 0.05);
    const Decoded decoded = decode(converted);
    const Decoded original = decode(source);
    for (int channel = 0; channel < c.channels; ++channel) {
        SCOPED_TRACE(channel);
        const double level = decoded.peak(channel);
        EXPECT_GT(level, 0.2);
        if (c.kind == engine::JobKind::ToWav) {
            EXPECT_LT(level, 0.995) << "clipped";
        }
        // Kept channels keep their order and level (the LFE tone is quieter).
        if (c.channels == 6) {
            EXPECT_NEAR(level, original.peak(channel), 0.02);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MultichannelSources,
    ::testing::Values(Multichannel{"ch51.ogg", engine::JobKind::ToWav, "CD quality", 2, "44100", nullptr},
                      Multichannel{"ch51.ogg", engine::JobKind::ToWav, "suited", 6, "48000", "5.1"},
                      Multichannel{"ch51.wma", engine::JobKind::ToWav, "CD quality", 2, "44100", nullptr},
                      Multichannel{"ch51.wma", engine::JobKind::ToWav, "suited", 6, "48000", "5.1(side)"},
                      Multichannel{"ch51.wav", engine::JobKind::ToMp3, "1", 2, "44100", "stereo"},
                      Multichannel{"ch51.wav", engine::JobKind::ToMp3, "0", 1, "44100", "mono"}),
    [](const auto &info) {
        return QString::fromLatin1(info.param.name).replace(QLatin1Char('.'), QLatin1Char('_')).toStdString()
               + (info.param.setting[0] == 'C' ? "_cd" : info.param.setting[0] == 's' ? "_suited"
                  : info.param.setting[0] == '0' ? "_mono" : "_stereo");
    });

// More channels than the writer takes: the row fails with the job's create
// message at once, instead of a question per block and a "finish" for a file
// without the audio.
TEST_F(EndToEnd, TooManyChannelsFailTheRowWithoutAnOutput)
{
    run(engine::JobKind::ToMp3, {testMedia(QStringLiteral("ch10.wav"))});
    const QString mp3 = output(QStringLiteral("ch10.mp3"));
    EXPECT_EQ(host.states.at(0), "failed");
    EXPECT_EQ(log.with("message "), std::vector<std::string>{"ERROR!|Failed to open file" + mp3.toStdString()});
    EXPECT_TRUE(log.with("ask ").empty());
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Yes to overwrite, then No to the damage question: the row fails and the
// earlier output stays byte for byte, no temporary file left beside it. With
// no earlier file the partial output (here the header alone: the damage is
// found in the first block) stays, to show how far it got.
TEST_F(EndToEnd, AFailedRowKeepsTheEarlierOutput)
{
    const QString wav = output(QStringLiteral("truncated.wav"));
    const QString earlier = testMedia(QStringLiteral("stereo44.wav"));
    ASSERT_TRUE(QFile::copy(earlier, wav));
    host.answers = {true, false};
    run(engine::JobKind::ToWav, {testMedia(QStringLiteral("truncated.mp3"))});
    EXPECT_EQ(log.with("ask "), (std::vector<std::string>{"ERROR|" + wav.toStdString() + " is already exist.Overwrite?",
                                                           "ERROR!|File read error!Continue?"}));
    EXPECT_EQ(host.states.at(0), "failed");
    QFile before(earlier), after(wav);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before.readAll());
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("truncated.wav")});

    ASSERT_TRUE(QFile::remove(wav));
    host.paths.clear();
    host.states.clear();
    log.entries.clear();
    host.answers = {false};
    run(engine::JobKind::ToWav, {testMedia(QStringLiteral("truncated.mp3"))});
    EXPECT_EQ(log.with("ask "), std::vector<std::string>{"ERROR!|File read error!Continue?"});
    EXPECT_EQ(host.states.at(0), "failed");
    EXPECT_EQ(probe(wav)[QStringLiteral("codec_name")], "pcm_s16le");
}

// Stop: the partial output is a valid, shorter file.
TEST_F(EndToEnd, StopLeavesAValidShorterFile)
{
    const QString source = config.dir() + QStringLiteral("/long.wav");
    ASSERT_TRUE(makeSine(source, 30));
    host.onProgress = [&](int percent) {
        if (percent >= 30)
            stop.fromWorker();
    };
    run(engine::JobKind::ToMp3, {source});
    const QString mp3 = output(QStringLiteral("long.mp3"));
    EXPECT_EQ(host.states.at(0), "stopped");
    EXPECT_EQ(probe(mp3)[QStringLiteral("codec_name")], "mp3");
    EXPECT_GT(probedSeconds(mp3), 5.0);
    EXPECT_LT(probedSeconds(mp3), 25.0);
    EXPECT_TRUE(log.with("writetags ").empty());
}

// Loudness mode with the real components, checked with FFmpeg's ebur128
// filter: the output's loudness is min(target, source + (ceiling - source
// true peak)), its true peak stays under the ceiling.
struct LoudnessCase {
    const char *source;
    bool limited; // the ceiling holds the gain back
};

class LoudnessToWav : public EndToEnd, public testing::WithParamInterface<LoudnessCase> {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        for (const char *section : {"WavOption", "Mp3Option"}) {
            write(section, "NormalizeMode", QStringLiteral("loudness"));
            write(section, "LoudnessTarget", QStringLiteral("-18"));
            write(section, "TruePeakCeiling", QStringLiteral("-1"));
        }
        write("WavOption", "Format", QStringLiteral("suited"));
        write("WavOption", "Normalize", QStringLiteral("yes"));
    }
};

double expectedLufs(const R128 &source)
{
    return std::min(-18.0, source.integrated + (-1.0 - source.truePeak));
}

TEST_P(LoudnessToWav, ReachesTheTargetUnderTheCeiling)
{
    const QString source = testMedia(QLatin1String(GetParam().source) + QStringLiteral(".wav"));
    run(engine::JobKind::ToWav, {source});
    const R128 in = measureR128(source);
    const R128 out = measureR128(output(QLatin1String(GetParam().source) + QStringLiteral(".wav")));
    EXPECT_NEAR(out.integrated, expectedLufs(in), 0.3);
    EXPECT_LE(out.truePeak, -1.0 + 0.2);
    const std::vector<std::string> reports = log.with("loudness 0 ");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].find("peak-limited") != std::string::npos, GetParam().limited) << reports[0];
}

INSTANTIATE_TEST_SUITE_P(Tones, LoudnessToWav,
                         testing::Values(LoudnessCase{"lufs_quiet", false}, LoudnessCase{"lufs_loud", false},
                                         LoudnessCase{"lufs_burst", true}, LoudnessCase{"lufs_steps", false}),
                         [](const testing::TestParamInfo<LoudnessCase> &info) {
                             return std::string(info.param.source);
                         });

TEST_F(LoudnessToWav, SilenceStaysSilent)
{
    run(engine::JobKind::ToWav, {testMedia(QStringLiteral("lufs_silent.wav"))});
    EXPECT_EQ(log.with("loudness 0 "), std::vector<std::string>{"silent, no gain"});
    EXPECT_LT(decode(output(QStringLiteral("lufs_silent.wav"))).peak(0, 0, 44100 * 4), 1e-4); // dither only
}

// A quiet first half and a loud second half keep their difference: one gain
// for the file, where peak per block would lift both halves alike.
TEST_F(LoudnessToWav, LoudSecondHalfGetsTheSameGainAsTheQuietFirst)
{
    const QString source = testMedia(QStringLiteral("lufs_steps.wav"));
    run(engine::JobKind::ToWav, {source});
    const Decoded in = decode(source);
    const Decoded out = decode(output(QStringLiteral("lufs_steps.wav")));
    const auto gainIn = [&](size_t second) {
        return 20 * std::log10(out.peak(0, second * 44100, 44100) / in.peak(0, second * 44100, 44100));
    };
    EXPECT_NEAR(gainIn(1), -8.0, 0.3); // -18 LUFS from the loud half's -10
    for (size_t second : {0, 2, 4, 5, 7, 9, 11}) {
        SCOPED_TRACE(second);
        EXPECT_NEAR(gainIn(second), gainIn(1), 0.1);
    }
}

TEST_F(LoudnessToWav, EncodeJobReachesTheTargetInMp3)
{
    const QString source = testMedia(QStringLiteral("lufs_quiet.wav"));
    run(engine::JobKind::ToMp3, {source});
    const R128 out = measureR128(output(QStringLiteral("lufs_quiet.mp3")));
    EXPECT_NEAR(out.integrated, expectedLufs(measureR128(source)), 0.5);
    EXPECT_LE(out.truePeak, -1.0 + 0.5);
}

// The target holds for the file as it is written: a surround source mixed
// down to stereo, a mono source written as stereo, stereo encoded as mono.
struct MixedCase {
    const char *name;
    engine::JobKind job;
    const char *source;
    const char *output;
    const char *wavFormat;
    const char *mp3Mode;
    double tolerance; // LU: MP3 encoding loses some of a tone
};

class LoudnessAsWritten : public EndToEnd, public testing::WithParamInterface<MixedCase> {};

TEST_P(LoudnessAsWritten, ReachesTheTarget)
{
    const MixedCase &c = GetParam();
    for (const char *section : {"WavOption", "Mp3Option"}) {
        write(section, "NormalizeMode", QStringLiteral("loudness"));
        write(section, "LoudnessTarget", QStringLiteral("-18"));
        write(section, "TruePeakCeiling", QStringLiteral("-1"));
    }
    write("WavOption", "Normalize", QStringLiteral("yes"));
    write("WavOption", "Format", QLatin1String(c.wavFormat));
    write("Mp3Option", "mode", QLatin1String(c.mp3Mode));
    run(c.job, {testMedia(QLatin1String(c.source))});
    const R128 out = measureR128(output(QLatin1String(c.output)));
    EXPECT_NEAR(out.integrated, -18.0, c.tolerance);
    EXPECT_LE(out.truePeak, -1.0 + c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, LoudnessAsWritten,
    testing::Values(
        MixedCase{"SurroundOggToCdWav", engine::JobKind::ToWav, "lufs_surround.ogg", "lufs_surround.wav", "CD quality", "1", 0.3},
        MixedCase{"SurroundWavToStereoMp3", engine::JobKind::ToMp3, "lufs_surround.wav", "lufs_surround.mp3", "suited", "1", 0.5},
        MixedCase{"MonoMp3ToCdWav", engine::JobKind::ToWav, "mono22.mp3", "mono22.wav", "CD quality", "1", 0.3},
        MixedCase{"StereoWavToMonoMp3", engine::JobKind::ToMp3, "lufs_quiet.wav", "lufs_quiet.mp3", "suited", "0", 0.5}),
    [](const testing::TestParamInfo<MixedCase> &info) { return std::string(info.param.name); });

// The normalize job's ReplayGain: read back by TagLib and by ffprobe. It is
// the loudness of the PCM handed to the encoder, which FFmpeg's measurement
// of the source plus the gain gives independently; the decoded MP3 measures
// up to 0.5 LU lower (LAME's encoding itself loses about 0.4 dB of a sine).
constexpr double EncoderLossLu = 0.6;
TEST_F(LoudnessToWav, NormalizeJobWritesReplayGainOfItsOutput)
{
    const QString source = testMedia(QStringLiteral("lufs_quiet.mp3"));
    run(engine::JobKind::Normalize, {source});
    const QString nom = output(QStringLiteral("lufs_quiet_NOM.mp3"));
    const R128 out = measureR128(nom);
    EXPECT_NEAR(out.integrated, expectedLufs(measureR128(source)), 0.5);

    const auto probed = probeReplayGain(nom);
    ASSERT_EQ(probed.count(QStringLiteral("REPLAYGAIN_TRACK_GAIN")), 1u);
    const QString gainText = probed.at(QStringLiteral("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_TRUE(gainText.endsWith(QLatin1String(" dB")) && (gainText.startsWith('+') || gainText.startsWith('-')))
        << gainText.toStdString();
    const std::vector<std::string> report = log.with("loudness 0 ");
    ASSERT_EQ(report.size(), 1u);
    const double applied = QString::fromStdString(report[0]).section(QLatin1String("gain "), 1).section(' ', 0, 0).toDouble();
    const double handedToEncoder = measureR128(source).integrated + applied;
    EXPECT_NEAR(gainText.section(QLatin1Char(' '), 0, 0).toDouble(), -18.0 - handedToEncoder, 0.15);
    EXPECT_NEAR(gainText.section(QLatin1Char(' '), 0, 0).toDouble(), -18.0 - out.integrated, EncoderLossLu);
    const Decoded decoded = decode(nom);
    const double samplePeak = std::max(decoded.peak(0), decoded.peak(1));
    EXPECT_NEAR(probed.at(QStringLiteral("REPLAYGAIN_TRACK_PEAK")).toDouble(), samplePeak, 0.02);
    EXPECT_EQ(probed.at(QStringLiteral("REPLAYGAIN_TRACK_PEAK")).section(QLatin1Char('.'), 1).size(), 6);

    TagLib::MPEG::File file(QFile::encodeName(nom).constData(), false);
    ASSERT_TRUE(file.hasID3v2Tag());
    const auto *frame = TagLib::ID3v2::UserTextIdentificationFrame::find(file.ID3v2Tag(), "REPLAYGAIN_TRACK_GAIN");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(QString::fromStdString(frame->fieldList().back().to8Bit()), gainText);
}

// The carried tags are written over the output's; the writer's ReplayGain stays.
TEST_F(EndToEnd, NormalizeJobKeepsReplayGainBesideCarriedTags)
{
    run(engine::JobKind::Normalize, {testMedia(QStringLiteral("cbr.mp3"))});
    const QString nom = output(QStringLiteral("cbr_NOM.mp3"));
    EXPECT_EQ(probe(nom)[QStringLiteral("TAG:title")], TestTitle);
    const auto probed = probeReplayGain(nom);
    ASSERT_EQ(probed.count(QStringLiteral("REPLAYGAIN_TRACK_GAIN")), 1u);
    EXPECT_NEAR(probed.at(QStringLiteral("REPLAYGAIN_TRACK_GAIN")).section(QLatin1Char(' '), 0, 0).toDouble(),
                -18.0 - measureR128(nom).integrated, EncoderLossLu);
}

// ReplayGain describes the file: a stereo source encoded as mono, and a
// mono source encoded as stereo, read as their outputs do.
struct ChannelsCase {
    const char *name, *source, *output, *mode;
};

class ReplayGainChannels : public EndToEnd, public testing::WithParamInterface<ChannelsCase> {};

TEST_P(ReplayGainChannels, AreThoseTheFileHolds)
{
    write("Mp3Option", "mode", QLatin1String(GetParam().mode));
    run(engine::JobKind::Normalize, {testMedia(QLatin1String(GetParam().source))});
    const QString nom = output(QLatin1String(GetParam().output));
    const auto probed = probeReplayGain(nom);
    ASSERT_EQ(probed.count(QStringLiteral("REPLAYGAIN_TRACK_GAIN")), 1u);
    EXPECT_NEAR(probed.at(QStringLiteral("REPLAYGAIN_TRACK_GAIN")).section(QLatin1Char(' '), 0, 0).toDouble(),
                -18.0 - measureR128(nom).integrated, EncoderLossLu);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplayGainChannels,
                         testing::Values(ChannelsCase{"StereoAsMono", "cbr.mp3", "cbr_NOM.mp3", "0"},
                                         ChannelsCase{"MonoAsStereo", "mono22.mp3", "mono22_NOM.mp3", "1"}),
                         [](const testing::TestParamInfo<ChannelsCase> &info) { return std::string(info.param.name); });

} // namespace
