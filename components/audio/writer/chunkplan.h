#pragma once

namespace components {

// Where the parallel MP3 encoder cuts a stream, counted in the encoder's
// frames (frameSamples input frames each). Chunk k's own frames are
// [boundary(k - 1), boundary(k)); its encoder starts `warmup` frames earlier
// and takes input up to `overlap + margin` frames past its end, so the next
// chunk may take over anywhere in the overlap. Chunks start on CBR's padding
// period, so every frame has the size a single encode gives it.
struct ChunkPlan {
    int frameSamples = 1152;
    int chunkFrames = 0;
    int warmup = 0;  // a multiple of the padding period
    int overlap = 8; // frames past a chunk's end where the next one may take over
    int margin = 3;  // frames of input past the overlap: those see real audio and are complete

    // For LAME's frames of kbps at rate (no resampling) over fileChannels.
    // chunkFrames 0: about 24 s a chunk; overlap 0 leaves nothing to join
    // at, so every chunk runs on in its left neighbour's encoder.
    static ChunkPlan make(int rate, int kbps, int fileChannels, int frameSamples, int chunkFrames,
                          int overlap);

    // The frame chunk k's encoder starts at.
    long long first(long long k) const { return k == 0 ? 0 : k * chunkFrames - warmup; }
    // The first frame of chunk k + 1.
    long long boundary(long long k) const { return (k + 1) * chunkFrames; }
    // Chunk k's input, in input frames: from inputStart up to inputEnd,
    // unless the stream ends first.
    long long inputStart(long long k) const { return first(k) * frameSamples; }
    long long inputEnd(long long k) const
    {
        return (boundary(k) + overlap + margin) * (long long)frameSamples;
    }
};

} // namespace components
