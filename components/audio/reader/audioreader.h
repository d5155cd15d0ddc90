#pragma once
#include "components/audio/sampleblock.h"

#include <QString>
#include <memory>

namespace components {

// Decodes a source with FFmpeg into interleaved float blocks.
class AudioReader {
public:
    AudioReader();
    ~AudioReader();

    // False when the file is missing, no audio, has no audio stream, or is WMA
    // while WMA is not enabled.
    bool open(const QString &fileName, bool wmaEnabled);
    void close();
    bool isOpen() const;
    // At most `frames` frames; empty at the end. *damaged is set when the
    // source ends early or a damaged stretch was skipped in this block.
    SampleBlock read(int frames, bool *damaged);

    // The first call after open() measures the source: it may decode the
    // file's tail (or all of it, for a chained Ogg file or a WMA file) and
    // starts the decoding ahead. Later calls only read the figure.
    int length();
    int frequency() const;
    int channels() const;
    int durationMs() const;
    int outChannels() const;
    int outFrequency() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace components
