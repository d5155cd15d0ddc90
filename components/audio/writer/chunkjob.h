#pragma once
#include "components/audio/writer/lamehandle.h"
#include "components/audio/writer/mp3reservoir.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace components {

class ChunkInput;
struct Mp3Settings;

// One LAME instance and what it made of a stretch of the stream. It is fed,
// parked and flushed by one thread at a time and takes no lock: whoever holds
// the job owns it. Its frames go either into its run, to be joined with other
// jobs' runs, or, for a job that makes the whole stream, straight to an output
// as LAME wrote them.
class ChunkJob {
public:
    // Null when LAME refuses the settings. `tagged`: the job begins the
    // stream, and its encoder reserves the info tag's first frame. Its frames
    // are numbered from firstFrame in the stream.
    static std::unique_ptr<ChunkJob> create(const Mp3Settings &settings, int inRate,
                                            int inChannels, bool tagged, long long firstFrame);
    // A job for the whole stream whose frames go to output, info tag's
    // frame included.
    static std::unique_ptr<ChunkJob> createDirect(const Mp3Settings &settings, int inRate,
                                                  int inChannels, Mp3Output output);

    // Input from its frame `from` on.
    bool feed(const ChunkInput &input, long long from);
    bool feed(const float *samples, long long frames);
    // All its input is in, and the next stretch may yet run on in it: its
    // frames so far are the run's, and the info tag is read.
    bool park();
    // The stream ends here: the frames LAME still holds, then the info tag.
    bool flush();

    const EncodedRun &run() const { return run_; }
    // The info tag as it stands after the latest park or flush; empty for
    // an untagged job, or when LAME left the tag out (a frame too small).
    const std::vector<std::uint8_t> &tag() const { return tag_; }

private:
    explicit ChunkJob(int inChannels);
    bool configure(const Mp3Settings &settings, int inRate, bool tagged);
    bool collect();

    LameHandle lame_;
    int channels_;
    bool tagged_ = false;
    std::vector<unsigned char> buffer_;
    Mp3Output output_;
    std::vector<std::uint8_t> made_; // LAME's output not yet in the run
    std::size_t tagLeft_ = 0;         // bytes of the info tag's frame still to drop from it
    bool tagSized_ = false;
    EncodedRun run_;
    std::vector<std::uint8_t> tag_;
};

} // namespace components
