#pragma once
#include "components/audio/iaudiofile.h"

namespace settings {
class TIniFile;
}

// How a job sets up the encoder beyond the settings file's values.
struct Mp3EncoderSetup {
    // "mode" when the file has none; the encoder gets it plus one.
    int modeDefault;
    // SetEncoderFlag(true) after the bit rate.
    bool setEncoderFlag;
};

// Gives the writer's MP3 encoder the MP3 settings, in their order. The encoder
// is fetched anew for each call; what is not set keeps its value.
void configureMp3Encoder(components::IAudioFile &writer, const settings::TIniFile &ini, const Mp3EncoderSetup &setup);
