#pragma once
#include "components/audio/writer/audiosink.h"
#include "components/audio/writer/chunkinput.h"
#include "components/audio/writer/mp3reservoir.h"
#include "components/audio/writer/mp3sink.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace components {

class OutputFile;

// The MP3 sink for a file: the parallel encoder when more than one core is
// there and the stream can be split (no resampling inside LAME),
// else the single encoder. Null when LAME refuses the settings.
std::unique_ptr<AudioSink> createMp3Sink(OutputFile &out, const Mp3Settings &settings, int inRate,
                                         int inChannels);

// Encodes one stream on several cores. The input is cut into chunks that start
// on frame boundaries (and on the CBR padding period, so every frame keeps the
// size a single encode gives it); each chunk gets its own LAME instance, fed
// some warm-up frames before its start so its psychoacoustic state and bit
// reservoir have settled. The encoders take their input as it arrives, and
// the writer is held back while most of a chunk waits unread, so the input
// in memory does not grow with the number of chunks in flight. The frames are joined in
// order where both encoders chose the same window, and their main data
// re-laid into one bit reservoir. Where no join holds, the left chunk's
// encoder, kept open for that, runs on through the next chunk.
// ReplayGain, when asked for, comes from the loudness meter fed the whole input.
class Mp3ParallelSink : public AudioSink {
public:
    // Null when the stream cannot be split this way, LAME refuses the
    // settings or no thread can be had. chunkFrames 0: about 24 s per chunk;
    // overlapFrames 0 leaves no frame to join at, so every chunk runs on
    // in its left neighbour's encoder.
    static std::unique_ptr<Mp3ParallelSink> create(OutputFile &out, const Mp3Settings &settings,
                                                   int inRate, int inChannels, int threads,
                                                   int chunkFrames = 0, int overlapFrames = 8);
    ~Mp3ParallelSink() override;

    bool write(const float *samples, int frames) override;
    bool finish() override;

    // Where the joins of the last finished file fell (frame numbers), and
    // how many chunks ran on in their left neighbour's encoder instead.
    const std::vector<long long> &joins() const { return joins_; }
    int serialJoins() const { return serialJoins_; }
    int frameSamples() const { return geometry_.frameSamples; }
    // Frames of input a chunk takes past its end (for the join after it).
    int tailFrames() const { return geometry_.overlap + geometry_.margin; }
    // The most input, in frames, held at once.
    long long peakHeld() const { return peakHeld_; }

private:
    struct Geometry {
        int frameSamples = 1152;
        int chunkFrames = 0;
        int warmup = 0;  // frames encoded before a chunk's start, a multiple of the padding period
        int overlap = 8; // frames past a chunk's end where the next one may take over
        int margin = 3;  // frames of input past the overlap: those frames see real audio and are complete
    };
    struct Piece;
    struct Encoder;
    struct Chunk;
    using ChunkPtr = std::shared_ptr<Chunk>;

    Mp3ParallelSink(OutputFile &out, const Mp3Settings &settings, int inRate, int inChannels,
                    Geometry geometry);
    bool startWorkers(int count);
    long long chunkFirst(long long k) const;
    long long inputEnd(long long k) const;

    // The writer's side.
    void addChunk();
    long long nextStop() const;
    void endPiece(Chunk &chunk);
    bool keepUp(bool finishing);
    bool joinReady();
    bool progressing() const;
    long long unread() const;
    void takeOver(Chunk &left, const ChunkPtr &right);
    bool place(const Chunk &chunk, long long to);
    bool patchTag();

    // The encoders' side, all under mutex_ but while LAME runs.
    void work();
    ChunkPtr unclaimed() const;
    void encode(ChunkPtr chunk, std::unique_lock<std::mutex> &lock);
    void release(Chunk &chunk);

    OutputFile &out_;
    Mp3Settings settings_;
    int rate_;
    int channels_;
    Geometry geometry_;
    long long cap_; // input frames the writer may get ahead of the encoders

    long long received_ = 0;
    long long nextChunk_ = 0;
    std::unique_ptr<ReplayGainTag> replayGain_; // when the settings ask for it
    long long streamStart_ = 0;                   // after the ReplayGain tag's room

    std::mutex mutex_;
    std::condition_variable work_;       // for the encoders: input, a chunk to run on, quit
    std::condition_variable writerWake_; // for the writer: room, an encoder parked or done
    std::deque<ChunkPtr> chunks_; // not yet joined, in order
    long long held_ = 0;          // input frames in chunks' pieces
    long long peakHeld_ = 0;
    int calls_ = 0;               // LAME calls running
    int idle_ = 0;                // workers without a chunk, started or not
    bool quit_ = false;
    bool finishing_ = false;
    std::vector<std::thread> workers_;

    ReservoirWriter writer_;
    long long cursor_ = 0; // next frame to write
    std::vector<std::uint8_t> tag_;
    bool tagReserved_ = false;
    bool failed_ = false;
    std::vector<long long> joins_;
    int serialJoins_ = 0;
};

} // namespace components
