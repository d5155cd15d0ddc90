#pragma once
#include "engine/jobcontext.h"
#include "engine/jobsettings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// How one file's blocks ended.
enum class PipelineEnd {
    Done,     // every frame moved, or the reader gave an empty block
    Declined, // the user answered No to a read or write question; both files left open
    Stopped,  // the stop request was seen
};

// Moves one opened source into one created output, block by block: the fade-in
// block first, then two-second blocks, the rest of the file as one last block
// once about the fade-out length is left; normalises and fades each block
// where asked and reports the progress.
class RowSession;

class BlockPipeline {
public:
    struct Hooks {
        std::function<bool()> stopRequested;
        std::function<bool()> normalizeThisBlock; // asked anew for every block
    };

    // The empty block that ends a source ends the row's files: files.store().
    BlockPipeline(const JobContext &context, const JobSettings &settings, RowSession &files, Hooks hooks);

    // wmaSource: the source counts as WMA; its frames per second are then the
    // reader's OutFrequency instead of Length over Duration.
    PipelineEnd run(bool wmaSource);
    // Loudness mode: a block that is normalised gets this one gain instead
    // of being raised to its own peak level.
    void useConstantGain(double decibels) { constantGain_ = decibels; }
    // The question answered No when the run was Declined.
    const QString &declinedQuestion() const { return declined_; }

    // The size of the next block (the arithmetic, exposed for its own tests).
    static std::int64_t nextBlockSize(std::int64_t blockSize, std::int32_t readPosition,
                                      std::int32_t length, std::int32_t framesPerSecond,
                                      const JobSettings &settings);
    // True when the block of that size at that position is faded out: the
    // stretched last block, or with a fade-out under two seconds the block
    // that reaches the end.
    static bool fadesOut(std::int64_t blockSize, std::int32_t readPosition, std::int32_t length,
                         const JobSettings &settings);

private:
    // What run() takes of the reader once.
    struct Source {
        std::int32_t length = 0;
        std::int32_t channels = 1;
        std::int32_t framesPerSecond = 0;
        std::int32_t oneSecond = 0; // what a request for no frames gives
    };
    // A block read in pieces, and the peak of all of it.
    struct LongBlock {
        std::int32_t start;
        std::int64_t size;
        float peak;
    };
    // What is done to a block, whole or piece by piece.
    struct Span {
        bool fadeIn;
        bool fadeOut;
        bool normalized;
        std::int64_t frames;       // of a pieced block the source holds; 0 for a whole one
        std::optional<float> peak; // of a pieced block, when measured
    };
    enum class Moved { Block, SourceEnded, Declined, Stopped };

    // The blocks past the piece size, as run() will meet them.
    static std::vector<LongBlock> longBlocks(const Source &source, const JobSettings &settings);
    // False when a stop came first.
    bool measureLongBlocks(const Source &source);
    std::optional<float> longBlockPeak(std::int32_t start) const;
    Moved moveBlock(const Source &source, std::int64_t blockSize, std::int32_t &readPosition);
    void normalize(components::SampleBlock &block, const Span &span, bool first);
    void fade(components::SampleBlock &block, const Span &span, std::int64_t first, std::int64_t frames, float from,
              float to);
    bool carryOn(bool failed, const char *question);
    void progress(int percent);

    JobContext context_;
    JobSettings settings_;
    RowSession &files_;
    Hooks hooks_;
    QString declined_;
    std::optional<double> constantGain_;
    std::vector<LongBlock> longBlocks_;
};
