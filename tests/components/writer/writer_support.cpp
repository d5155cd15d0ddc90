/*
 * Generates interleaved sine blocks and feeds them to an AudioWriter in consecutive pieces, so
 * tests can write one unbroken tone of any length.
 */
#include "writer_support.h"

#include <algorithm>
#include <cmath>

namespace writertest {

using components::SampleBlock;

SampleBlock sine(int rate, const std::vector<float> &amps, int firstFrame, int frames,
                 double frequency)
{
    SampleBlock block;
    block.channels = int(amps.size());
    block.samples.reserve(std::size_t(frames) * amps.size());
    for (int i = 0; i < frames; ++i) {
        const double s = std::sin(2 * writertest::Pi * frequency * (firstFrame + i) / rate);
        for (float a : amps)
            block.samples.push_back(float(a * s));
    }
    return block;
}

bool feed(components::AudioWriter &writer, int rate, const std::vector<float> &amps, int frames,
          int blockFrames)
{
    // For frames 50000 and blockFrames 20000, blocks of 20000, 20000 and 10000 frames start at
    // frames 0, 20000 and 40000, so sine continues the phase.
    for (int done = 0; done < frames; done += blockFrames) {
        if (!writer.write(sine(rate, amps, done, std::min(blockFrames, frames - done))))
            return false;
    }
    return true;
}

} // namespace writertest
