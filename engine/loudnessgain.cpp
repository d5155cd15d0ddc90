#include "engine/loudnessgain.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <system_error>

namespace engine {

namespace {

// Long blocks: on a loaded machine every hand-over between the decoding and
// the measuring thread waits for the scheduler (about 10 s over a 10-minute
// file in two-second blocks at a load of 13 on two cores, against 2.5 s for
// the conversion itself).
constexpr int AnalysisBlockSeconds = 20;
// ...up to this size (20 s of 48 kHz stereo), so that a source of many
// channels at a high rate does not hold hundreds of megabytes.
constexpr long long AnalysisBlockBytes = 8 << 20;

double toDecibels(double linear)
{
    return 20.0 * std::log10(linear);
}

QString signedDecibels(double value)
{
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', 1);
}

// The meter's work on one block, on a thread of its own where one can be had.
std::future<void> measureAside(components::ILoudnessMeter &meter, std::shared_ptr<components::SampleBlock> block,
                               int channels)
{
    auto work = [&meter, block, channels] {
        meter.add(block->samples.data(), (long long)block->samples.size() / channels);
    };
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error &) {
        work();
        return {};
    }
}

} // namespace

LoudnessGain chooseLoudnessGain(const components::Loudness &measured, const settings::LoudnessChoice &choice)
{
    LoudnessGain gain;
    gain.measured = measured;
    if (measured.silent())
        return gain;
    gain.decibels = choice.target - measured.integrated;
    const double peak = std::max(measured.truePeak, measured.samplePeak);
    if (peak > 0 && toDecibels(peak) + gain.decibels > choice.ceiling) {
        gain.decibels = choice.ceiling - toDecibels(peak);
        gain.peakLimited = true;
    }
    return gain;
}

QString loudnessSummary(const LoudnessGain &gain, const settings::LoudnessChoice &choice)
{
    if (gain.measured.silent())
        return QStringLiteral("silent, no gain");
    QString text = QStringLiteral("%1 LUFS, gain %2 dB")
                       .arg(QString::number(gain.measured.integrated, 'f', 1), signedDecibels(gain.decibels));
    if (gain.peakLimited)
        text += QStringLiteral(" (peak-limited to %1 dBTP)").arg(QString::number(choice.ceiling, 'f', 1));
    return text;
}

std::optional<components::Loudness> measureSource(const SourceAccess &source, components::ILoudnessMeter &meter)
{
    components::IAudioFile &reader = source.reader;
    const long long length = reader.Length();
    const int rate = reader.OutFrequency();
    const long long frameBytes = (long long)sizeof(float) * std::max(reader.OutChannels(), 1);
    const int blockFrames = int(std::min<long long>((long long)rate * AnalysisBlockSeconds, AnalysisBlockBytes / frameBytes));
    source.progress(0);
    std::future<void> measuring;
    long long frames = 0;
    int shown = 0;
    while (!source.stopRequested()) {
        auto block = std::make_shared<components::SampleBlock>(reader.ReadBlock(blockFrames));
        // The end, or a reader that failed: the conversion pass asks about the latter.
        if (block->empty())
            break;
        // Unmixable, the writer cannot take it either: the conversion pass fails the file.
        if (!source.writer.MixAsWritten(*block))
            return components::Loudness{};
        const int channels = std::max(block->channels, 1);
        // The first block names the speakers. A format the meter cannot
        // take reads as silent: the file keeps its level.
        if (frames == 0 && !meter.start(rate, channels, block->channelMask, true))
            return components::Loudness{};
        if (measuring.valid())
            measuring.wait();
        measuring = measureAside(meter, block, channels);
        frames += (long long)block->samples.size() / channels;
        const int percent = length > 0 ? int(std::min<long long>(100, frames * 100 / length)) : 100;
        if (percent != shown)
            source.progress(shown = percent);
    }
    if (measuring.valid())
        measuring.wait();
    if (source.stopRequested())
        return std::nullopt;
    return frames > 0 ? meter.result() : components::Loudness{};
}

} // namespace engine
