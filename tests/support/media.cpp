/*
 * Checks audio files by running the ffprobe and ffmpeg tools through runProcess() and parsing
 * their text or raw PCM output. probe() flattens ffprobe's JSON into a name-to-text map that
 * probedSeconds() and decode() both read from. decode() takes the channel count from that map to
 * split ffmpeg's interleaved 16-bit output into frames. Other helpers parse ffmpeg's loudness
 * summary or ffprobe's ReplayGain lines, or make a sine source.
 */
#include "support/media.h"

#include "support/files.h"
#include "support/process.h"
#include "support/temp_config.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstring>

namespace {

// Copies only scalar members, with numbers turned into text through QVariant. Nested objects and
// arrays such as disposition or tags are skipped, so probe() passes the tags in separately under
// the TAG: prefix.
void addFields(QMap<QString, QString> &fields, const QJsonObject &object, const QString &prefix = {})
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isObject() && !it->isArray())
            fields.insert(prefix + it.key(), it->toVariant().toString());
    }
}

// The RIFF size at bytes 4 to 7 is little-endian and counts everything after those eight bytes, so
// a 1000-byte file must hold 992. A file that cannot be opened fails, while one not starting with
// RIFF passes.
bool riffSizeAgrees(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(8);
    if (!head.startsWith("RIFF"))
        return true; // not a RIFF file
    // The top byte is widened to quint32 before the shift, so a set high bit never lands in a
    // signed int's sign bit.
    const quint32 riff = quint8(head[4]) | quint8(head[5]) << 8 | quint8(head[6]) << 16 | quint32(quint8(head[7])) << 24;
    // The sum is taken in qint64 so adding 8 to a size near 4 GiB cannot wrap.
    return qint64(riff) + 8 == f.size();
}

} // namespace

QMap<QString, QString> probe(const QString &path)
{
    const ProcessResult r = runProcess(QStringLiteral("ffprobe"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                                        QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    QMap<QString, QString> fields;
    if (!r.succeeded())
        return fields;
    const QJsonObject probed = QJsonDocument::fromJson(r.out).object();
    bool audioSeen = false;
    for (const QJsonValue stream : probed[QStringLiteral("streams")].toArray()) {
        const QJsonObject s = stream.toObject();
        // A cover picture is only flagged and never merged, so its fields cannot overwrite the
        // audio stream's. Only the first audio stream's fields are kept.
        if (s[QStringLiteral("disposition")].toObject()[QStringLiteral("attached_pic")].toInt() == 1)
            fields.insert(QStringLiteral("attached_pic"), QStringLiteral("1"));
        else if (!audioSeen && s[QStringLiteral("codec_type")].toString() == QLatin1String("audio")) {
            addFields(fields, s);
            audioSeen = true;
        }
    }
    const QJsonObject format = probed[QStringLiteral("format")].toObject();
    fields.insert(QStringLiteral("duration"), format[QStringLiteral("duration")].toString());
    addFields(fields, format[QStringLiteral("tags")].toObject(), QStringLiteral("TAG:"));
    return fields;
}

double probedSeconds(const QString &path)
{
    bool ok = false;
    const double seconds = probe(path).value(QStringLiteral("duration")).toDouble(&ok);
    return ok ? seconds : -1.0;
}

double decodedSeconds(const QString &path)
{
    // Mono at a low rate: only the length counts.
    constexpr int Rate = 8000;
    const ProcessResult r = runProcess(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                        QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                        QString::number(Rate), QStringLiteral("-f"), QStringLiteral("s16le"),
                                        QStringLiteral("-")});
    // Each mono sample is 2 bytes at 8000 per second, so 160000 bytes of output give 160000 / 2 /
    // 8000 = 10 seconds.
    return !r.succeeded() || r.out.isEmpty() ? -1.0 : double(r.out.size()) / sizeof(std::int16_t) / Rate;
}

double Decoded::peak(int channel, std::size_t fromFrame, std::size_t count) const
{
    const std::size_t all = std::size_t(frames());
    // count is capped at the frame total first, so adding it to fromFrame cannot wrap with the
    // SIZE_MAX default. With 100 frames, fromFrame 90 and the default count, end is min(100, 190)
    // = 100.
    const std::size_t end = std::min(all, fromFrame + std::min(count, all));
    int highest = 0;
    for (std::size_t frame = fromFrame; frame < end; ++frame)
        highest = std::max(highest, std::abs(int(samples[frame * std::size_t(channels) + std::size_t(channel)])));
    // Dividing by 32768 maps -32768 to exactly 1.0 and 16384 to 0.5. An empty range gives 0.
    return highest / 32768.0;
}

Decoded decode(const QString &path)
{
    Decoded d;
    d.channels = probe(path).value(QStringLiteral("channels")).toInt();
    const ProcessResult r = runProcess(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                                  path, QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    // A channel count of zero, for example from a failed probe, leaves ok false and samples empty.
    if (d.channels == 0 || !r.succeeded())
        return d;
    // An odd trailing byte is dropped by the integer division.
    d.samples.resize(std::size_t(r.out.size()) / sizeof(std::int16_t));
    std::memcpy(d.samples.data(), r.out.constData(), d.samples.size() * sizeof(std::int16_t));
    d.ok = true;
    return d;
}

bool decodesToTheEnd(const QString &path)
{
    if (!riffSizeAgrees(path))
        return false;
    // -xerror makes ffmpeg exit with failure at the first decode error, and any error-level text
    // on stderr also counts as failure.
    const ProcessResult r = runProcess(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-xerror"), QStringLiteral("-i"),
                                        path, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                       60000);
    return r.succeeded() && r.err.trimmed().isEmpty();
}

bool makeSine(const QString &path, int seconds, int rate)
{
    return runProcess(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                       QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path})
        .succeeded();
}

R128 measureR128(const QString &path)
{
    // NaN defaults make any numeric comparison in a test fail when the tool or the parse fails.
    const double nan = std::nan("");
    R128 found{nan, nan};
    const ProcessResult run = runProcess(QStringLiteral("ffmpeg"),
                                         {QStringLiteral("-nostats"), QStringLiteral("-i"), path, QStringLiteral("-af"),
                                          QStringLiteral("ebur128=peak=true"), QStringLiteral("-f"),
                                          QStringLiteral("null"), QStringLiteral("-")});
    if (!run.succeeded())
        return found;
    // The summary comes last: "I: -23.0 LUFS" and, under "True peak:", "Peak: -1.0 dBFS".
    const QString text = QString::fromUtf8(run.err + run.out);
    // Starting at the last Summary: keeps the parse to the final totals. The filter logs to
    // stderr, which is why err comes first.
    const QString summary = text.mid(text.lastIndexOf(QLatin1String("Summary:")));
    for (const QString &line : summary.split(QLatin1Char('\n'))) {
        // simplified() strips the indentation so the label is the first word, as in "I: -23.0
        // LUFS" giving -23.0.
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
    const ProcessResult run = runProcess(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("format_tags=REPLAYGAIN_TRACK_GAIN,REPLAYGAIN_TRACK_PEAK"), QStringLiteral("-of"),
         QStringLiteral("default=noprint_wrappers=1:nokey=0"), path});
    std::map<QString, QString> fields;
    // A line reads like TAG:REPLAYGAIN_TRACK_GAIN=-6.50 dB. The key is the text before the first
    // '=' with everything up to its first ':' removed, and the value is everything after that '='.
    // A failed run yields an empty map.
    for (const QString &line : QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        fields[line.section(QLatin1Char('='), 0, 0).section(QLatin1Char(':'), 1)] = line.section(QLatin1Char('='), 1);
    return fields;
}

std::vector<float> madeDecode(const QString &name)
{
    const QByteArray bytes = readFile(testMedia("decoded/" + QFileInfo(name).fileName() + ".f32"));
    // A missing file gives zero samples, and a trailing partial float is dropped.
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}
