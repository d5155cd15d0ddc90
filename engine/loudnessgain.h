#pragma once
#include "components/audio/iaudiofile.h"
#include "components/audio/iloudnessmeter.h"
#include "settings/loudnesschoice.h"

#include <QString>
#include <functional>
#include <optional>

namespace engine {

// The one gain a file gets in loudness mode.
struct LoudnessGain {
    components::Loudness measured;
    double decibels = 0;      // 0 for a silent source
    bool peakLimited = false; // the ceiling held it below target - loudness
};

// target - loudness, lowered where the source's true peak would pass the
// ceiling. A silent source (nothing above the meter's gate) gets no gain.
LoudnessGain chooseLoudnessGain(const components::Loudness &measured, const settings::LoudnessChoice &choice);
// "-23.4 LUFS, gain +5.4 dB (peak-limited to -1.0 dBTP)", or "silent, no gain".
QString loudnessSummary(const LoudnessGain &gain, const settings::LoudnessChoice &choice);

// How the measuring pass reaches the source and the front end.
struct SourceAccess {
    components::IAudioFile &reader;          // open at the source's start
    components::IAudioFile &writer;          // its file created: measured is what the file will hold
    std::function<bool()> stopRequested;
    std::function<void(int)> progress;       // share of Length read, 0 to 100
};

// Measures the open source to its end, mixed to the channels the output
// holds: its loudness, sample peak and true peak, in one pass. Each block is measured on a second thread while the
// next one is decoded. Empty when the stop request was seen.
std::optional<components::Loudness> measureSource(const SourceAccess &source, components::ILoudnessMeter &meter);

} // namespace engine
