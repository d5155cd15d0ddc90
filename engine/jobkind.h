#pragma once
#include "settings/keys.h"

#include <atomic>

namespace engine {

// The three jobs; None before the first job started.
enum class JobKind { None, Normalize, ToWav, ToMp3 };

// What differs between the jobs, one row per kind.
struct JobKindInfo {
    JobKind kind;
    // The job's settings section: fades, level and output folder.
    const settings::JobKeys *keys;
    // Appended to the source's name without its extension.
    const char *outputEnding;
    // Shown before the output path when the output cannot be created.
    const char *createFailure;
    // Appended to a file's name when the reader refuses it.
    const char *invalidFileSuffix;
    // The skin button; its overlays are "<button>_click" and "<button>_disable".
    const char *button;
    // Slot of the button's overlay among the four that findBut looks up.
    int overlaySlot;
    // The launch command's file dialog filter.
    const char *fileFilter;
    // The normalize command repaints the window before it examines the files.
    bool repaintBeforeListing;
    // The decode job makes its folder before it tests the source.
    bool directoryBeforeSourceTest;
    // The decode job empties the progress bar after every file, the others at the end.
    bool progressZeroPerFile;
    // The job was started and its worker has not ended yet.
    std::atomic<bool> *running;
};

// Kind must not be None.
const JobKindInfo &jobKindInfo(JobKind kind);

} // namespace engine
