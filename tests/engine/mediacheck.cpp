/*
 * Test helpers that run ffprobe and ffmpeg as child processes, each waiting up to two minutes, and
 * turn their text or raw PCM output into maps, sample vectors or numbers. A failed run shows up as
 * an empty result, -1 or NaN. Calls share no state, and each one starts its own process.
 */
#include "mediacheck.h"

#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Returns the tool's standard output, or an empty array when it does not finish within 120 s or
// exits non-zero, so callers see any failure as no output.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

std::map<QString, QString> probe(const QString &path)
{
    const QByteArray out = runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
         QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,sample_rate,channels,channel_layout,bits_per_sample,bit_rate:format=duration:format_tags=title"),
         QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path});
    std::map<QString, QString> fields;
    // Each line is key=value. The key is the text before the first '=' and the value is everything
    // after it, so a value holding '=' stays whole. A repeated key keeps its last value, and no
    // output gives an empty map.
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        fields[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
    return fields;
}

double probedSeconds(const QString &path)
{
    const auto fields = probe(path);
    const auto it = fields.find(QStringLiteral("duration"));
    // Returns -1 when ffprobe gives no duration; a value that is not a number reads as 0.
    return it == fields.end() ? -1.0 : it->second.toDouble();
}

std::vector<short> decodeChannel(const QString &path, int channel)
{
    const QByteArray raw = runTool(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                    QStringLiteral("-af"), QStringLiteral("pan=mono|c0=c%1").arg(channel), QStringLiteral("-f"),
                                    QStringLiteral("s16le"), QStringLiteral("-")});
    // The byte count is rounded down to whole 16-bit samples, so empty output gives an empty
    // vector.
    std::vector<short> samples(size_t(raw.size()) / sizeof(short));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(short));
    return samples;
}

double decodedSeconds(const QString &path)
{
    constexpr int Rate = 8000;
    const QByteArray raw = runTool(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                    QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QString::number(Rate),
                                    QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    // The audio is downmixed to mono at 8,000 Hz, so every 2 bytes are one sample: 160,000 bytes
    // give 80,000 samples, or 10 s.
    return raw.isEmpty() ? -1.0 : double(raw.size()) / sizeof(short) / Rate;
}

double peak(const std::vector<short> &samples, size_t from, size_t count)
{
    int highest = 0;
    // The end is clamped to the vector's size, so a span running past the end is cut short, and
    // one starting past it gives 0. Dividing by 32,768 maps -32,768 to exactly 1.0.
    for (size_t i = from; i < std::min(samples.size(), from + count); ++i)
        highest = std::max(highest, std::abs(int(samples[i])));
    return highest / 32768.0;
}

R128 measureR128(const QString &path)
{
    QProcess process;
    // ffmpeg writes its ebur128 report to standard error, and merging the channels lets readAll
    // collect it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostats"), QStringLiteral("-i"), path,
                                             QStringLiteral("-af"), QStringLiteral("ebur128=peak=true"),
                                             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const double nan = std::nan("");
    R128 found{nan, nan};
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return found;
    // The summary comes last: "I: -23.0 LUFS" and, under "True peak:", "Peak: -1.0 dBFS".
    const QString text = QString::fromUtf8(process.readAll());
    const QString summary = text.mid(text.lastIndexOf(QLatin1String("Summary:")));
    // A field that is not found stays NaN, and a later "Peak:" line in the summary replaces an
    // earlier one.
    for (const QString &line : summary.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() >= 2 && words[0] == QLatin1String("I:"))
            found.integrated = words[1].toDouble();
        if (words.size() >= 2 && words[0] == QLatin1String("Peak:"))
            found.truePeak = words[1].toDouble();
    }
    return found;
}

std::map<QString, QString> probeReplayGain(const QString &path)
{
    const QByteArray out = runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("format_tags=REPLAYGAIN_TRACK_GAIN,REPLAYGAIN_TRACK_PEAK"), QStringLiteral("-of"),
         QStringLiteral("default=noprint_wrappers=1:nokey=0"), path});
    std::map<QString, QString> fields;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        fields[line.section(QLatin1Char('='), 0, 0).section(QLatin1Char(':'), 1)] = line.section(QLatin1Char('='), 1);
    return fields;
}

bool makeSine(const QString &path, int seconds, int rate)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                   QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
    // Makes a 440 Hz tone from the lavfi sine source, widened to two channels of 16-bit PCM, with
    // -y overwriting any existing file. Returns true only when ffmpeg exits with 0 within 120 s.
    return process.waitForFinished(120000) && process.exitCode() == 0;
}
