#pragma once

// What a job accepts of the settings file; a value beyond is taken as the
// nearest of these.
inline constexpr int MinNormalizeSize = 1; // percent of full scale
inline constexpr int MaxNormalizeSize = 100;
inline constexpr int MaxFadeSeconds = 3600;

// Settings a job reads once when it starts and keeps for its batch.
struct JobSettings {
    bool fadeEnabled = true;
    int fadeInSeconds = 0;
    int fadeOutSeconds = 0;
    int normalizeSize = 98;
};
