/*
 * Builds, for each job kind, the overlay names and the ordered visibility calls for job start, job
 * end and skin restore. Names always come as normalize, to-WAV, to-MP3, stop, with the job's own
 * button as _click and the rest as _disable. Each call picks its name by slot index.
 */
#include "engine/overlays.h"

namespace {

using engine::JobKind;

constexpr int StopSlot = 3;
constexpr JobKind ButtonKinds[] = {JobKind::Normalize, JobKind::ToWav, JobKind::ToMp3};

// The job's own button comes first; the other two follow it round the
// normalize, to-WAV, to-MP3 order, forwards or backwards.
struct Order {
    int own;
    int next;
    int afterNext;
};

Order orderFrom(JobKind kind, bool forwards)
{
    const int own = engine::jobKindInfo(kind).overlaySlot;
    const int step = forwards ? 1 : 2;
    // Forwards from an own slot of 1 gives 1, 2, 0. Backwards uses a step of 2, which moves back
    // one modulo three, so it gives 1, 0, 2.
    return {own, (own + step) % 3, (own + 2 * step) % 3};
}

QStringList namesOf(JobKind kind)
{
    QStringList names;
    for (JobKind button : ButtonKinds)
        names << QString::fromLatin1(engine::jobKindInfo(button).button)
                     + (button == kind ? QStringLiteral("_click") : QStringLiteral("_disable"));
    names << QStringLiteral("stop_disable");
    return names;
}

struct Step {
    int slot;
    bool visible;
};

OverlayState build(JobKind kind, std::initializer_list<Step> steps)
{
    OverlayState state{namesOf(kind), {}};
    for (const Step &s : steps)
        state.calls.push_back({state.names[s.slot], s.visible});
    return state;
}

} // namespace

OverlayState jobStartOverlays(JobKind kind)
{
    const Order o = orderFrom(kind, true);
    return build(kind, {{StopSlot, false}, {o.own, true}, {o.next, true}, {o.afterNext, true}});
}

OverlayState jobEndOverlays(JobKind kind)
{
    const Order o = orderFrom(kind, false);
    return build(kind, {{o.own, false}, {StopSlot, true}, {o.next, false}, {o.afterNext, false}});
}

OverlayState skinRestoreOverlays(JobKind kind)
{
    const Order o = orderFrom(kind, true);
    return build(kind, {{o.own, true}, {StopSlot, false}, {o.next, true}, {o.afterNext, true}});
}
