/*
 * Holds one fixed description per job kind and hands out references to it. Each description is
 * built once, on the first call, into a function-local static, so the references stay valid for
 * the rest of the program. Normalize and ToMp3 read the same settings section, Mp3JobKeys. ToWav
 * is the only kind that makes its folder before testing the source and empties the progress bar
 * after every file.
 */
#include "engine/jobkind.h"

#include "engine/globals.h"

namespace engine {

namespace {

JobKindInfo normalizeInfo()
{
    // Value-initialising zeroes every field, so a field left unset reads as null or false.
    JobKindInfo info{};
    info.kind = JobKind::Normalize;
    info.keys = &settings::Mp3JobKeys;
    info.outputEnding = "_NOM.mp3";
    info.createFailure = "Failed to create Wavfile ";
    info.invalidFileSuffix = " is not a valid MP3 file!";
    info.button = "normalize";
    info.overlaySlot = 0;
    info.fileFilter = "mp3文件(*.mp3)|*.mp3";
    info.repaintBeforeListing = true;
    info.directoryBeforeSourceTest = false;
    info.progressZeroPerFile = false;
    // This points at the process-wide flag from globals.h, so all copies of the description share
    // one flag.
    info.running = &NormalizeRunning;
    return info;
}

JobKindInfo toWavInfo()
{
    JobKindInfo info{};
    info.kind = JobKind::ToWav;
    info.keys = &settings::WavJobKeys;
    info.outputEnding = ".wav";
    info.createFailure = "Failed to create Wavfile ";
    info.invalidFileSuffix = " is not a valid file!";
    info.button = "towav";
    info.overlaySlot = 1;
    info.fileFilter = "mp3 files(*.mp3)|*.mp3|ogg files(*.ogg)|*.ogg|wma files(*.wma)|*.wma";
    info.repaintBeforeListing = false;
    info.directoryBeforeSourceTest = true;
    info.progressZeroPerFile = true;
    info.running = &ToWavRunning;
    return info;
}

JobKindInfo toMp3Info()
{
    JobKindInfo info{};
    info.kind = JobKind::ToMp3;
    info.keys = &settings::Mp3JobKeys;
    info.outputEnding = ".mp3";
    info.createFailure = "Failed to open file";
    info.invalidFileSuffix = " is not a valid WAV file!";
    info.button = "tomp3";
    info.overlaySlot = 2;
    info.fileFilter = "wave文件(*.wav)|*.wav";
    info.repaintBeforeListing = false;
    info.directoryBeforeSourceTest = false;
    info.progressZeroPerFile = false;
    info.running = &ToMp3Running;
    return info;
}

} // namespace

const JobKindInfo &jobKindInfo(JobKind kind)
{
    // The statics are initialised once, on first use; C++ makes that initialisation thread-safe.
    static const JobKindInfo normalize = normalizeInfo();
    static const JobKindInfo toWav = toWavInfo();
    static const JobKindInfo toMp3 = toMp3Info();
    switch (kind) {
    case JobKind::Normalize: return normalize;
    case JobKind::ToWav: return toWav;
    // None falls through to ToMp3, matching createWorker.
    case JobKind::ToMp3:
    case JobKind::None: break;
    }
    return toMp3;
}

} // namespace engine
