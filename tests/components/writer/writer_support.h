#pragma once
// Signals fed to the writer; the checks of its files are in support/media.h.
#include "components/audio/sampleblock.h"
#include "components/audio/writer/audiowriter.h"

#include <vector>

namespace writertest {

// <cmath> has no M_PI in strict C++ (MinGW).
constexpr double Pi = 3.14159265358979323846;

// A sine of `frequency` Hz; channel c has amplitude amps[c].
components::SampleBlock sine(int rate, const std::vector<float> &amps, int firstFrame, int frames,
                             double frequency = 440.0);

// Feeds `frames` frames of sine() in blocks of `blockFrames`; false on the
// first failed write.
bool feed(components::AudioWriter &writer, int rate, const std::vector<float> &amps, int frames,
          int blockFrames = 20000);

} // namespace writertest
