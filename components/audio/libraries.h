#pragma once
#include <QString>
#include <vector>

namespace components {

// A library the audio work is done with, as this build loaded it.
struct Library {
    QString name;
    QString version;
    QString licence;
};

// FFmpeg's licence is the one its build states (Debian's is built with GPL
// parts, a minimal build is LGPL).
std::vector<Library> audioLibraries();

} // namespace components
