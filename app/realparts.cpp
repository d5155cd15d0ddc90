/*
 * Assembles the production MainParts and adapts the engine's job workers to IJobWorkers. create
 * passes a new worker thread to the caller, and the other two calls reach that worker through a
 * cast.
 */
#include "app/mainform.h"

#include "app/filechooser.h"
#include "app/messageboxes.h"
#include "components/audio/factory.h"
#include "engine/frontend.h"
#include "engine/jobworker.h"

namespace {

class JobWorkers : public IJobWorkers {
public:
    QThread *create(engine::JobKind kind, const JobContext &context) override
    {
        // Releasing the unique_ptr makes the caller the owner of the thread.
        return engine::createWorker(kind, context).release();
    }
    // The casts treat every thread as a JobWorker, so only threads returned by create should be
    // passed here.
    void requestStop(QThread *worker) override { static_cast<JobWorker *>(worker)->requestStop(); }
    int currentRow(QThread *worker) override { return static_cast<JobWorker *>(worker)->currentRow(); }
};

} // namespace

MainParts realMainParts()
{
    MainParts parts;
    // Created first because the writing audio file is handed its pointer. That pointer stays valid
    // only while this unique_ptr lives.
    parts.audioInformation = components::createAudioInformation();
    parts.audioFileRead = components::createAudioFile();
    parts.audioFileWrite = components::createAudioFile(parts.audioInformation.get());
    parts.audioTransform = components::createAudioTransform();
    parts.loudnessMeter = components::createLoudnessMeter();
    parts.skin = components::createSkinEngine();
    parts.messages = std::make_unique<QtMessageBoxes>();
    parts.files = std::make_unique<QtFileChooser>();
    parts.workers = std::make_unique<JobWorkers>();
    return parts;
}
