#pragma once
#include "components/audio/iaudiofile.h"
#include "components/audio/iaudioinformation.h"
#include "components/audio/iaudiotransform.h"
#include "components/audio/iloudnessmeter.h"

#include <memory>

namespace components {

// The real components (FFmpeg, LAME, TagLib), without their headers. A
// writer made with a tag component stores each output with the tags that
// component was told to give it (IAudioInformation::TagOnStore).
std::unique_ptr<IAudioFile> createAudioFile(IAudioInformation *tags = nullptr);
std::unique_ptr<IAudioTransform> createAudioTransform();
std::unique_ptr<IAudioInformation> createAudioInformation();
std::unique_ptr<ILoudnessMeter> createLoudnessMeter();

} // namespace components
