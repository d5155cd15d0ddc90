#pragma once
#include "settings/keys.h"

#include <QString>

namespace settings {

class TIniFile;

// How a job normalizes: each block to its own peak level ("block peak"), or
// the whole file by one gain to a loudness target under a true-peak ceiling.
struct LoudnessChoice {
    bool loudness = false;
    double target = -18; // LUFS
    double ceiling = -1; // dBTP

    static constexpr double MinTarget = -40, MaxTarget = -5;
    static constexpr double MinCeiling = -9, MaxCeiling = 0;
};

inline constexpr char BlockPeakMode[] = "block peak";
inline constexpr char LoudnessMode[] = "loudness";

// A number in [minimum, maximum] from text, else fallback.
double decibelsFrom(const QString &text, double minimum, double maximum, double fallback);

// Missing, unreadable or out-of-range values read as their defaults; a mode
// other than "loudness" (any letter case) is block peak.
LoudnessChoice readLoudnessChoice(const TIniFile &ini, const LoudnessKeys &keys);
// The mode, then the target, then the ceiling.
void writeLoudnessChoice(TIniFile &ini, const LoudnessKeys &keys, const LoudnessChoice &choice);

} // namespace settings
