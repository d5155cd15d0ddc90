#pragma once

// Every key Sonvera reads or writes, spelled as a file written by Sonvera stores
// it. Names match without regard to case, so a file with other capitals reads
// the same; the spelling here is the one a first write creates.
namespace settings {

template <typename T>
struct Key {
    const char *section;
    const char *name;
    T fallback; // what a reader gets for a missing or unparsable value
};
using TextKey = Key<const char *>;
using IntKey = Key<int>;
using BoolKey = Key<bool>;
// An output folder; a missing value reads as the default output folder.
struct FolderKey {
    const char *section;
    const char *name;
};

namespace key {

inline constexpr char WavSection[] = "WavOption";
inline constexpr char Mp3Section[] = "Mp3option";
inline constexpr char BasicSection[] = "basic";

// The decode job and the WAV settings dialog.
inline constexpr FolderKey WavDir{WavSection, "Dir"};
inline constexpr TextKey WavNormalize{WavSection, "Normalize", ""}; // "yes" or "no"
inline constexpr IntKey WavNormalizeSize{WavSection, "Normalizesize", 98};
inline constexpr TextKey WavFormat{WavSection, "Format", "CD quality"}; // or "suited"
inline constexpr BoolKey WavFade{WavSection, "Fade", true};
inline constexpr IntKey WavFadeIn{WavSection, "Fade In", 5};
inline constexpr IntKey WavFadeOut{WavSection, "Fade Out", 5};
inline constexpr TextKey WavNormalizeMode{WavSection, "NormalizeMode", "block peak"}; // or "loudness"
inline constexpr TextKey WavLoudnessTarget{WavSection, "LoudnessTarget", "-18"};     // LUFS
inline constexpr TextKey WavTruePeakCeiling{WavSection, "TruePeakCeiling", "-1"};    // dBTP

// The encode and normalize jobs and the MP3 settings dialog.
inline constexpr FolderKey Mp3Dir{Mp3Section, "dir"};
inline constexpr IntKey Mp3Mode{Mp3Section, "mode", 1}; // 0 mono, 1 stereo; the encode job's default
inline constexpr int Mp3NormalizeJobMode = 2;            // the normalize job's default: joint stereo
inline constexpr BoolKey Mp3Normalize{Mp3Section, "normalize", true};
inline constexpr IntKey Mp3NormalizeSize{Mp3Section, "normalizesize", 98};
inline constexpr BoolKey Mp3Fade{Mp3Section, "fade", true};
inline constexpr IntKey Mp3FadeIn{Mp3Section, "fade in", 10};
inline constexpr IntKey Mp3FadeOut{Mp3Section, "fade out", 20};
inline constexpr TextKey Mp3QuickMode{Mp3Section, "quickmode", "high quality"};
inline constexpr IntKey Mp3Bitrate{Mp3Section, "bitrate", 0}; // 0: the encoder's own choice
inline constexpr IntKey Mp3SampleRate{Mp3Section, "samplerate", 44100};
inline constexpr TextKey Mp3NormalizeMode{Mp3Section, "NormalizeMode", "block peak"};
inline constexpr TextKey Mp3LoudnessTarget{Mp3Section, "LoudnessTarget", "-18"};
inline constexpr TextKey Mp3TruePeakCeiling{Mp3Section, "TruePeakCeiling", "-1"};

// The window's skin.
inline constexpr IntKey Skin{BasicSection, "skin", 1}; // 1..6 numbered, 0 the user's file
inline constexpr TextKey SkinName{BasicSection, "skin name", ""};

} // namespace key

// How a section's normalization works; read at the start of each file.
struct LoudnessKeys {
    TextKey mode;
    TextKey target;
    TextKey ceiling;
};
inline constexpr LoudnessKeys WavLoudnessKeys{key::WavNormalizeMode, key::WavLoudnessTarget, key::WavTruePeakCeiling};
inline constexpr LoudnessKeys Mp3LoudnessKeys{key::Mp3NormalizeMode, key::Mp3LoudnessTarget, key::Mp3TruePeakCeiling};

// The keys a job reads from its own section when it starts, and its folder.
struct JobKeys {
    FolderKey dir;
    BoolKey fade;
    IntKey normalizeSize;
    IntKey fadeIn;
    IntKey fadeOut;
    LoudnessKeys loudness;
};
inline constexpr JobKeys WavJobKeys{key::WavDir, key::WavFade, key::WavNormalizeSize, key::WavFadeIn, key::WavFadeOut,
                                    WavLoudnessKeys};
inline constexpr JobKeys Mp3JobKeys{key::Mp3Dir, key::Mp3Fade, key::Mp3NormalizeSize, key::Mp3FadeIn, key::Mp3FadeOut,
                                    Mp3LoudnessKeys};

} // namespace settings
