#pragma once
#include "engine/ijobhost.h"
#include "engine/jobkind.h"

#include <QStringList>
#include <vector>

// The button-state overlays of one situation: the four names looked up by
// findBut (normalize, to-WAV, to-MP3, stop) and the visibility calls that
// follow, in their order.
struct OverlayState {
    QStringList names;
    std::vector<IJobHost::OverlayCall> calls;
};

OverlayState jobStartOverlays(engine::JobKind kind);
OverlayState jobEndOverlays(engine::JobKind kind);
// After another skin was loaded while the job runs.
OverlayState skinRestoreOverlays(engine::JobKind kind);
