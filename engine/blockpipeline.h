#pragma once
#include "engine/jobcontext.h"
#include "engine/jobsettings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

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
    bool carryOn(bool failed, const char *question);
    void normalize(components::SampleBlock &block);
    void progress(int percent);

    JobContext context_;
    JobSettings settings_;
    RowSession &files_;
    Hooks hooks_;
    QString declined_;
    std::optional<double> constantGain_;
};
