#include "engine/blockpipeline.h"

#include "engine/rowsession.h"

#include "platform/muldiv.h"

#include <algorithm>

namespace {

constexpr float FullVolume = 100.0f;
constexpr std::int32_t MillisecondsPerSecond = 1000;
// The most frames read at once: a longer block (a long fade, a file whose
// length and duration disagree) is read and worked on in pieces of this
// size, so that memory stays flat whatever the block's length: 47 s at
// 44.1 kHz, 64 MiB at most of eight channels of floats.
constexpr std::int64_t MaxPieceFrames = std::int64_t(1) << 21;

// Doubled in 32 bits as the block arithmetic has it, wrapping instead of
// overflowing, then widened.
std::int64_t twice32(std::int32_t value)
{
    return std::int32_t(std::uint32_t(value) * 2u);
}

// ((FadeOutSeconds + 1) * BlockSize) div 2 > Length - ReadPosition, in 64 bits.
bool beyondTailThreshold(std::int64_t blockSize, std::int32_t readPosition, std::int32_t length,
                         const JobSettings &settings)
{
    const std::int64_t remaining = std::int64_t(length) - readPosition;
    const std::int64_t threshold = (std::int64_t(settings.fadeOutSeconds) + 1) * blockSize / 2;
    return threshold > remaining;
}

} // namespace

BlockPipeline::BlockPipeline(const JobContext &context, const JobSettings &settings, RowSession &files,
                             Hooks hooks)
    : context_(context), settings_(settings), files_(files), hooks_(std::move(hooks))
{
}

std::int64_t BlockPipeline::nextBlockSize(std::int64_t blockSize, std::int32_t readPosition,
                                          std::int32_t length, std::int32_t framesPerSecond,
                                          const JobSettings &settings)
{
    if (readPosition == 0 && settings.fadeEnabled)
        return std::int64_t(settings.fadeInSeconds) * blockSize;
    blockSize = twice32(framesPerSecond);
    if (settings.fadeEnabled && readPosition != 0
        && beyondTailThreshold(blockSize, readPosition, length, settings))
        blockSize = std::int64_t(length) - readPosition;
    return blockSize;
}

bool BlockPipeline::fadesOut(std::int64_t blockSize, std::int32_t readPosition, std::int32_t length,
                             const JobSettings &settings)
{
    if (!settings.fadeEnabled || readPosition == 0)
        return false;
    if (beyondTailThreshold(blockSize, readPosition, length, settings))
        return true;
    // Below two seconds the threshold never exceeds the block, so the user's
    // fade-out would be dropped: the block that reaches the end fades instead.
    return settings.fadeOutSeconds < 2 && std::int64_t(readPosition) + blockSize >= length;
}

PipelineEnd BlockPipeline::run(bool wmaSource)
{
    components::IAudioFile &reader = *context_.reader;

    // Taken once: a Stop on the window thread may close the reader under us.
    Source source;
    source.length = reader.Length();
    source.channels = reader.Channels() > 0 ? reader.Channels() : 1;
    source.framesPerSecond = wmaSource ? reader.OutFrequency()
                                       : platform::MulDiv(source.length, MillisecondsPerSecond, reader.Duration());
    source.oneSecond = reader.OutFrequency();

    // Only blocks normalised to their own peak need it known ahead.
    if (!constantGain_ && hooks_.normalizeThisBlock() && !measureLongBlocks(source))
        return PipelineEnd::Stopped;

    std::int64_t blockSize = source.framesPerSecond;
    std::int32_t readPosition = 0;
    progress(0);
    while (readPosition < source.length) {
        if (hooks_.stopRequested())
            return PipelineEnd::Stopped;
        blockSize = nextBlockSize(blockSize, readPosition, source.length, source.framesPerSecond, settings_);
        switch (moveBlock(source, blockSize, readPosition)) {
        case Moved::Block:
            break;
        case Moved::SourceEnded:
            progress(100);
            // Whether it was stored, the job loop's own store() of the row learns.
            files_.store();
            return hooks_.stopRequested() ? PipelineEnd::Stopped : PipelineEnd::Done;
        case Moved::Declined:
            return PipelineEnd::Declined;
        case Moved::Stopped:
            return PipelineEnd::Stopped;
        }
    }
    return hooks_.stopRequested() ? PipelineEnd::Stopped : PipelineEnd::Done;
}

std::vector<BlockPipeline::LongBlock> BlockPipeline::longBlocks(const Source &source, const JobSettings &settings)
{
    std::vector<LongBlock> blocks;
    std::int64_t blockSize = source.framesPerSecond;
    std::int32_t position = 0;
    while (position < source.length) {
        blockSize = nextBlockSize(blockSize, position, source.length, source.framesPerSecond, settings);
        if (blockSize > MaxPieceFrames)
            blocks.push_back({position, blockSize, 0.0f});
        const std::int64_t delivered = blockSize > 0 ? blockSize : source.oneSecond;
        if (delivered <= 0)
            break;
        position = std::int32_t(std::min<std::int64_t>(std::int64_t(position) + delivered, source.length));
    }
    return blocks;
}

// The peaks of the blocks too long to hold, found ahead of the conversion by
// reading the source to the last of them, which is then opened again from
// its start. A read error here is left to the conversion to ask about.
bool BlockPipeline::measureLongBlocks(const Source &source)
{
    longBlocks_ = longBlocks(source, settings_);
    if (longBlocks_.empty())
        return true;
    components::IAudioFile &reader = *context_.reader;
    std::int64_t position = 0;
    for (LongBlock &block : longBlocks_) {
        const std::int64_t end = std::min<std::int64_t>(block.start + block.size, source.length);
        while (position < end) {
            if (hooks_.stopRequested())
                return false;
            const std::int64_t until = position < block.start ? block.start : end;
            const components::SampleBlock piece =
                reader.ReadBlock(std::int32_t(std::min(MaxPieceFrames, until - position)));
            if (piece.empty())
                break;
            if (position >= block.start)
                block.peak = std::max(block.peak, context_.transform->BlockPeak(piece));
            position += piece.elementCount() / source.channels;
        }
    }
    files_.reopenSource();
    return true;
}

// One block from the reader to the writer: whole, or past MaxPieceFrames in
// pieces that get the gains the whole block would have got.
BlockPipeline::Moved BlockPipeline::moveBlock(const Source &source, std::int64_t blockSize, std::int32_t &readPosition)
{
    components::IAudioFile &reader = *context_.reader;
    components::IAudioFile &writer = *context_.writer;
    const bool pieced = blockSize > MaxPieceFrames;
    const Span span{readPosition == 0 && settings_.fadeEnabled,
                    fadesOut(blockSize, readPosition, source.length, settings_),
                    hooks_.normalizeThisBlock(),
                    pieced ? std::min<std::int64_t>(blockSize, std::int64_t(source.length) - readPosition) : 0,
                    pieced ? longBlockPeak(readPosition) : std::nullopt};
    std::int64_t done = 0;
    do {
        if (done > 0 && hooks_.stopRequested())
            return Moved::Stopped;
        const std::int64_t ask = pieced ? std::min(MaxPieceFrames, blockSize - done) : blockSize;
        components::SampleBlock block = reader.ReadBlock(std::int32_t(ask));
        if (!carryOn(reader.ErrorCode() != 0, "File read error!Continue?"))
            return Moved::Declined;
        const std::int64_t frames = block.elementCount() / std::max(block.channels, 1);
        if (span.normalized)
            normalize(block, span, done == 0);
        if (span.fadeIn)
            fade(block, span, done, frames, 0.0f, FullVolume);
        if (span.fadeOut)
            fade(block, span, done, frames, FullVolume, 0.0f);
        writer.WriteBlock(block);
        if (!carryOn(writer.ErrorCode() != 0, "File write error!Continue?"))
            return Moved::Declined;

        const int elements = block.elementCount();
        readPosition = std::int32_t(
            std::min<std::int64_t>(std::int64_t(readPosition) + elements / source.channels, source.length));
        progress(int(std::int64_t(readPosition) * 100 / source.length));
        if (elements == 0)
            return Moved::SourceEnded;
        done += frames;
    } while (pieced && done < span.frames);
    return Moved::Block;
}

std::optional<float> BlockPipeline::longBlockPeak(std::int32_t start) const
{
    for (const LongBlock &block : longBlocks_)
        if (block.start == start)
            return block.peak;
    return std::nullopt;
}

// A piece of a long block takes the block's gain; where its peak is not
// known (a reader that delivered other than it was asked), the piece's own.
void BlockPipeline::normalize(components::SampleBlock &block, const Span &span, bool first)
{
    components::IAudioTransform &transform = *context_.transform;
    if (constantGain_) {
        if (*constantGain_ != 0)
            transform.GainBlock(block, float(*constantGain_));
    } else if (span.peak) {
        transform.NormalizePiece(block, float(settings_.normalizeSize), *span.peak, first);
    } else {
        transform.NormalizeBlock(block, float(settings_.normalizeSize), -1);
    }
}

// The fade of a whole block, or a piece's stretch of the line the whole
// block's fade follows from its first frame to its last.
void BlockPipeline::fade(components::SampleBlock &block, const Span &span, std::int64_t first, std::int64_t frames,
                         float from, float to)
{
    if (span.frames == 0) {
        context_.transform->FadeBlock(block, from, to);
        return;
    }
    const auto at = [&](std::int64_t frame) {
        return span.frames > 1 ? from + (to - from) * float(double(frame) / double(span.frames - 1)) : from;
    };
    context_.transform->FadeBlock(block, at(first), at(first + std::max<std::int64_t>(frames, 1) - 1));
}

// No question once a stop is requested: the block goes on as if answered Yes.
// After No the caller closes both files: it keeps or drops the output.
bool BlockPipeline::carryOn(bool failed, const char *question)
{
    if (!failed || hooks_.stopRequested())
        return true;
    const QString text = QString::fromLatin1(question);
    if (context_.host->askYesNo(text, QStringLiteral("ERROR!")))
        return true;
    declined_ = text;
    return false;
}

// A stopped file's bar belongs to Stop, which has zeroed it.
void BlockPipeline::progress(int percent)
{
    if (!hooks_.stopRequested())
        context_.host->setProgress(percent);
}
