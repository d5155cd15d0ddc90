#include "components/audio/writer/chunkjob.h"

#include "components/audio/writer/chunkinput.h"
#include "components/audio/writer/mp3sink.h"

#include <lame/lame.h>

#include <algorithm>

namespace components {

std::unique_ptr<ChunkJob> ChunkJob::create(const Mp3Settings &settings, int inRate,
                                           int inChannels, bool tagged, long long firstFrame)
{
    std::unique_ptr<ChunkJob> job(new ChunkJob(inChannels));
    job->run_.first = firstFrame;
    job->output_ = [made = &job->made_](const unsigned char *bytes, std::size_t size) {
        made->insert(made->end(), bytes, bytes + size);
        return true;
    };
    // An untagged encoder writes no tag frame to drop.
    job->tagSized_ = !tagged;
    return job->configure(settings, inRate, tagged) ? std::move(job) : nullptr;
}

std::unique_ptr<ChunkJob> ChunkJob::createDirect(const Mp3Settings &settings, int inRate,
                                                 int inChannels, Mp3Output output)
{
    std::unique_ptr<ChunkJob> job(new ChunkJob(inChannels));
    job->output_ = std::move(output);
    job->tagSized_ = true; // the tag's frame goes out with the rest
    if (!job->configure(settings, inRate, true))
        return nullptr;
    return job;
}

ChunkJob::ChunkJob(int inChannels) : channels_(inChannels) {}

bool ChunkJob::configure(const Mp3Settings &settings, int inRate, bool tagged)
{
    tagged_ = tagged;
    if (!lame_ || !configureLame(lame_.get(), settings, inRate, channels_, tagged))
        return false;
    // LAME makes more output samples than it is given when it resamples up.
    const int outRate = lame_get_out_samplerate(lame_.get());
    buffer_.resize(mp3BufferBytes(std::max(1, (outRate + inRate - 1) / inRate)));
    return true;
}

bool ChunkJob::feed(const ChunkInput &input, long long from)
{
    return input.encode(lame_.get(), channels_, buffer_, output_, from) && collect();
}

bool ChunkJob::feed(const float *samples, long long frames)
{
    return encodeFrames(lame_.get(), samples, frames, channels_, buffer_, output_) && collect();
}

bool ChunkJob::park()
{
    if (!tagged_)
        return true;
    tag_.resize(lame_get_lametag_frame(lame_.get(), nullptr, 0));
    return lame_get_lametag_frame(lame_.get(), tag_.data(), tag_.size()) == tag_.size();
}

bool ChunkJob::flush()
{
    return flushFrames(lame_.get(), buffer_, output_) && collect() && park();
}

// LAME's output so far into the run, less the info tag's frame that leads
// it (unless LAME left the tag out).
bool ChunkJob::collect()
{
    if (made_.empty())
        return true;
    if (!tagSized_) {
        tagLeft_ = lame_get_lametag_frame(lame_.get(), nullptr, 0);
        tagSized_ = true;
    }
    const std::size_t skip = std::min(tagLeft_, made_.size());
    tagLeft_ -= skip;
    const bool ok = run_.add(made_.data() + skip, made_.size() - skip);
    made_.clear();
    return ok;
}

} // namespace components
