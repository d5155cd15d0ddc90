#pragma once
#include "components/audio/iaudiofile.h"
#include "components/audio/iaudioinformation.h"
#include "components/audio/iaudiotransform.h"
#include "components/audio/iloudnessmeter.h"
#include "engine/ijobhost.h"
#include "settings/loudnesschoice.h"

#include <optional>

// What a worker works with: the host and the four audio component instances
// (owned by the window, or by the batch tool), and the meter of loudness mode.
struct JobContext {
    IJobHost *host = nullptr;
    components::IAudioFile *reader = nullptr;      // AudioFileRead
    components::IAudioFile *writer = nullptr;      // AudioFileWrite
    components::IAudioTransform *transform = nullptr;   // AudioTransform
    components::IAudioInformation *information = nullptr; // AudioInformation1
    components::ILoudnessMeter *meter = nullptr;
    // Set: the normalization of this run, instead of the settings file's keys.
    std::optional<settings::LoudnessChoice> loudnessOverride;
};
