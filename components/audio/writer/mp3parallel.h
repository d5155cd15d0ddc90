#pragma once
#include "components/audio/writer/audiosink.h"
#include "components/audio/writer/chunkplan.h"
#include "components/audio/writer/chunkscheduler.h"
#include "components/audio/writer/mp3reservoir.h"
#include "components/audio/writer/mp3sink.h"

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <vector>

namespace components {

class OutputFile;

// The MP3 sink for a file: split over the encoder threads the budget gives,
// where the stream can be split. Null when LAME refuses the settings.
std::unique_ptr<AudioSink> createMp3Sink(OutputFile &out, const Mp3Settings &settings, int inRate,
                                         int inChannels);

// One stream encoded on several cores. The input is cut into chunks
// (ChunkPlan); each gets a job of its own (ChunkJob) that the scheduler runs
// as its input comes (ChunkScheduler). The writer's thread joins the jobs'
// runs in order where both encoders agree (StreamJoiner): once the left
// chunk's job is complete, the right one's task is asked to hand its job back
// at its next piece, so the writer reads its run, decides the join and starts
// it again; until then both encode. Where no join holds, the left chunk's
// job, parked for that, runs on through the next chunk's input, kept until
// then. ReplayGain comes from the sink's meter.
class Mp3ChunkedStream : public Mp3Stream {
public:
    // Whether LAME makes this stream without resampling at a constant bit
    // rate, so that chunks can be cut on frame boundaries.
    static bool splits(const Mp3Settings &settings, int inRate, int inChannels);
    // Null when LAME refuses the settings or no thread can be had.
    static std::unique_ptr<Mp3ChunkedStream> create(OutputFile &out, const Mp3Settings &settings,
                                                    int inRate, int inChannels,
                                                    const Mp3Split &split, long long streamStart);

    bool write(const float *samples, int frames) override;
    bool finish(long long inputFrames, std::vector<std::uint8_t> &tag) override;

private:
    // The writer's record of one chunk.
    struct Chunk {
        long long index = 0;
        long long inputEnd = 0; // unless it is the last
        bool last = false;
        std::shared_ptr<ChunkScheduler::Queue> queue;
        ChunkInput open; // input not yet a whole piece
        long long openStart = 0;
        bool fed = false; // all its input is in its queue
        // Its input from keepFrom on stays in its queue until the join
        // before it is decided, for its left neighbour's encoder to run on
        // through.
        long long keepFrom = -1;
        // Idle: no task, waiting for input (or, paused, for a decision).
        enum class State { Idle, Running, Paused, Complete };
        State state = State::Idle;
        JobPtr job;                 // while no task holds it; null before the first
        std::future<JobResult> result; // while Running
        long long from = 0;         // where its job reads on from
        // Its job comes back to the writer once its run ends at or past this
        // frame (-1: not before its input ends), for the join before it.
        long long handBackAt = -1;
        std::shared_ptr<std::atomic<long long>> handBack; // the running task's handBackAt
    };
    enum class Ready { Yes, Pending, Failed };

    Mp3ChunkedStream(OutputFile &out, const Mp3Settings &settings, int inRate, int inChannels,
                     const ChunkPlan &plan, long long streamStart);

    void addChunk();
    long long nextStop() const;
    void endPiece(Chunk &chunk);
    bool joinReady(bool wait);
    Ready collect(Chunk &chunk, bool wait);
    Ready advance(Chunk &chunk, bool wait);
    Ready hold(Chunk &chunk, long long frames, bool wait);
    void handBackAt(Chunk &chunk, long long frames);
    bool advanceAll();
    void runOn(Chunk &left, Chunk &right);
    void start(Chunk &chunk);
    JobResult encodeQueue(ChunkScheduler::Queue &queue, JobPtr job, long long from,
                          const std::atomic<long long> &handBackAt);

    Mp3Settings settings_;
    int rate_;
    int channels_;
    ChunkPlan plan_;
    long long streamStart_;
    StreamJoiner joiner_;
    long long received_ = 0;
    long long nextChunk_ = 0;
    std::deque<Chunk> chunks_; // not yet joined, in order
    bool failed_ = false;
    // Last, so that its threads stop before anything they use goes.
    std::unique_ptr<ChunkScheduler> scheduler_;
};

} // namespace components
