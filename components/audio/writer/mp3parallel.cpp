#include "components/audio/writer/mp3parallel.h"

#include "components/audio/threadbudget.h"
#include "components/audio/writer/outputfile.h"

#include <lame/lame.h>

#include <algorithm>
#include <chrono>

namespace components {

namespace {
// Input is handed to an encoder in pieces of one LAME call.
constexpr long long PieceFrames = EncodeCallFrames;
// Unread input the writer may hold, in eighths of a chunk's input. The next
// chunk's encoder can only start once the writer is past the current chunk,
// so two encoders at work need about half a chunk waiting; with half, the
// workers stood idle 0.4-0.65 s in a 3 s job, with 7/8 about 0.02 s.
constexpr long long CapEighths = 7;

// LAME set up for the stream, to read what it will make of it.
struct Probe {
    LameHandle lame;
    bool ok;
    Probe(const Mp3Settings &settings, int inRate, int inChannels)
        : ok(lame && configureLame(lame.get(), settings, inRate, inChannels, true))
    {
    }
};
} // namespace

std::unique_ptr<AudioSink> createMp3Sink(OutputFile &out, const Mp3Settings &settings, int inRate,
                                         int inChannels)
{
    Mp3Split split;
    split.threads = ThreadBudget::process().encodeThreads();
    return Mp3Sink::create(out, settings, inRate, inChannels, split);
}

bool Mp3ChunkedStream::splits(const Mp3Settings &settings, int inRate, int inChannels)
{
    const Probe probe(settings, inRate, inChannels);
    return probe.ok && lame_get_out_samplerate(probe.lame.get()) == inRate
           && lame_get_VBR(probe.lame.get()) == vbr_off;
}

std::unique_ptr<Mp3ChunkedStream> Mp3ChunkedStream::create(OutputFile &out,
                                                           const Mp3Settings &settings,
                                                           int inRate, int inChannels,
                                                           const Mp3Split &split,
                                                           long long streamStart)
{
    const Probe probe(settings, inRate, inChannels);
    if (!probe.ok)
        return nullptr;
    lame_global_struct *lame = probe.lame.get();
    const ChunkPlan plan =
        ChunkPlan::make(inRate, lame_get_brate(lame), lame_get_mode(lame) == MONO ? 1 : 2,
                        lame_get_framesize(lame), split.chunkFrames, split.overlap);
    std::unique_ptr<Mp3ChunkedStream> stream(
        new Mp3ChunkedStream(out, settings, inRate, inChannels, plan, streamStart));
    stream->scheduler_ =
        ChunkScheduler::create(split.threads, plan.inputEnd(0) * CapEighths / 8);
    return stream->scheduler_ ? std::move(stream) : nullptr;
}

Mp3ChunkedStream::Mp3ChunkedStream(OutputFile &out, const Mp3Settings &settings, int inRate,
                                   int inChannels, const ChunkPlan &plan, long long streamStart)
    : settings_(settings), rate_(inRate), channels_(inChannels), plan_(plan),
      streamStart_(streamStart), joiner_(out, plan.frameSamples)
{
}

bool Mp3ChunkedStream::write(const float *samples, int frames)
{
    while (!failed_ && frames > 0) {
        if (received_ == plan_.inputStart(nextChunk_))
            addChunk();
        // Up to where a piece is whole, a chunk's input ends or the next one's begins.
        const int take = int(std::min<long long>(frames, nextStop() - received_));
        const std::size_t count = std::size_t(take) * std::size_t(channels_);
        for (Chunk &c : chunks_)
            if (!c.fed)
                c.open.append(samples, count);
        received_ += take;
        samples += count;
        frames -= take;
        for (Chunk &c : chunks_)
            if (!c.fed && (received_ - c.openStart == PieceFrames || received_ == c.inputEnd))
                endPiece(c);
        do
            failed_ = !advanceAll() || !joinReady(false);
        while (!failed_ && !scheduler_->waitForRoom());
    }
    return !failed_;
}

void Mp3ChunkedStream::addChunk()
{
    Chunk &c = chunks_.emplace_back();
    c.index = nextChunk_++;
    c.inputEnd = plan_.inputEnd(c.index);
    c.openStart = received_;
    if (c.index > 0)
        c.keepFrom = plan_.inputEnd(c.index - 1);
    c.queue = scheduler_->openQueue(c.keepFrom);
}

long long Mp3ChunkedStream::nextStop() const
{
    long long stop = plan_.inputStart(nextChunk_);
    for (const Chunk &c : chunks_)
        if (!c.fed)
            stop = std::min({stop, c.openStart + PieceFrames, c.inputEnd});
    return stop;
}

// Hands the chunk's gathered input to its encoder.
void Mp3ChunkedStream::endPiece(Chunk &chunk)
{
    auto piece = std::make_shared<InputPiece>();
    piece->start = chunk.openStart;
    piece->end = received_;
    piece->input = std::move(chunk.open);
    chunk.open = ChunkInput();
    chunk.openStart = received_;
    chunk.fed = received_ == chunk.inputEnd;
    if (piece->end > piece->start)
        scheduler_->push(*chunk.queue, std::move(piece));
    if (chunk.fed)
        scheduler_->close(*chunk.queue, chunk.last);
}

// A task for the chunk's job, new (null: made on the worker) or one that
// goes on, over the chunk's queue.
void Mp3ChunkedStream::start(Chunk &chunk)
{
    chunk.state = Chunk::State::Running;
    chunk.handBack = std::make_shared<std::atomic<long long>>(chunk.handBackAt);
    chunk.result = scheduler_->run(std::packaged_task<JobResult()>(
        [this, queue = chunk.queue, job = std::move(chunk.job), index = chunk.index,
         from = chunk.from, handBack = chunk.handBack]() mutable {
            if (!job)
                job = ChunkJob::create(settings_, rate_, channels_, index == 0, plan_.first(index));
            return job ? encodeQueue(*queue, std::move(job), from, *handBack) : JobResult();
        }));
}

// On a worker: the job over the pieces queued, from input frame `from` on;
// handed back once its run reaches handBackAt, for the join before the chunk;
// parked for the join after it, or flushed at the stream's end.
JobResult Mp3ChunkedStream::encodeQueue(ChunkScheduler::Queue &queue, JobPtr job, long long from,
                                        const std::atomic<long long> &handBackAt)
{
    using End = ChunkScheduler::End;
    for (;;) {
        const long long at = handBackAt.load(std::memory_order_relaxed);
        if (at >= 0 && job->run().end() >= at)
            return {std::move(job), JobResult::State::Paused};
        End end;
        const PiecePtr piece = scheduler_->take(queue, &end);
        if (piece) {
            if (!job->feed(piece->input, std::max(0LL, from - piece->start)))
                return {};
            continue;
        }
        if (end == End::Empty)
            return {std::move(job), JobResult::State::Starved};
        const bool ok = end == End::Last ? job->flush() : end == End::Closed && job->park();
        return {ok ? std::move(job) : nullptr, JobResult::State::Complete};
    }
}

// Takes in the chunk's task's result, if it has one; waiting for it, finishing.
Mp3ChunkedStream::Ready Mp3ChunkedStream::collect(Chunk &chunk, bool wait)
{
    using State = Chunk::State;
    if (chunk.state != State::Running)
        return Ready::Yes;
    if (!wait && chunk.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return Ready::Pending;
    JobResult result = chunk.result.get();
    if (!result.job)
        return Ready::Failed;
    chunk.job = std::move(result.job);
    chunk.state = result.state == JobResult::State::Starved  ? State::Idle
                  : result.state == JobResult::State::Paused ? State::Paused
                                                             : State::Complete;
    return Ready::Yes;
}

// Takes in the chunk's task's result and starts the next task it has work
// for. Yes once the chunk is paused or complete; waiting for that, finishing.
Mp3ChunkedStream::Ready Mp3ChunkedStream::advance(Chunk &chunk, bool wait)
{
    for (;;) {
        const Ready r = collect(chunk, wait);
        if (r != Ready::Yes || chunk.state != Chunk::State::Idle)
            return r;
        if (!scheduler_->ready(*chunk.queue))
            return Ready::Pending;
        start(chunk);
    }
}

// The chunk's job in the writer's hands with its run up to `frames`, or
// complete: a running task hands it back once there. Waiting, finishing.
Mp3ChunkedStream::Ready Mp3ChunkedStream::hold(Chunk &chunk, long long frames, bool wait)
{
    using State = Chunk::State;
    handBackAt(chunk, frames);
    for (;;) {
        const Ready r = collect(chunk, wait);
        if (r != Ready::Yes)
            return r;
        if (chunk.state != State::Idle || chunk.job->run().end() >= frames)
            return Ready::Yes;
        // Short of it, and starved: on when there is input.
        const Ready a = advance(chunk, wait);
        if (a != Ready::Yes)
            return a;
    }
}

void Mp3ChunkedStream::handBackAt(Chunk &chunk, long long frames)
{
    chunk.handBackAt = frames;
    if (chunk.state == Chunk::State::Running)
        chunk.handBack->store(frames, std::memory_order_relaxed);
}

bool Mp3ChunkedStream::advanceAll()
{
    for (Chunk &c : chunks_)
        if (advance(c, false) == Ready::Failed)
            return false;
    return true;
}

// Joins the front chunk to the next one as soon as their runs tell where;
// waiting for them, finishing.
bool Mp3ChunkedStream::joinReady(bool wait)
{
    using State = Chunk::State;
    while (chunks_.size() >= 2) {
        Chunk &left = chunks_[0];
        Chunk &right = chunks_[1];
        const Ready l = advance(left, wait);
        if (l != Ready::Yes)
            return l == Ready::Pending;
        const long long boundary = plan_.boundary(left.index);
        // Until the writer's ask, each encodes on; with its run past the
        // overlap, the right one tells the join.
        const Ready r = hold(right, std::max(right.handBackAt, boundary + plan_.overlap), wait);
        if (r != Ready::Yes)
            return r == Ready::Pending;
        // Only the right one of a pair is asked to hand its job back.
        Q_ASSERT_X(left.state == State::Complete, "joinReady", "only a whole left run tells the join");
        const EncodedRun &leftRun = left.job->run();
        const long long join =
            joiner_.chooseJoin(leftRun, right.job->run(), boundary, plan_.overlap, right.last,
                               right.state == State::Complete);
        if (right.state == State::Paused)
            right.state = State::Idle;
        if (join == JoinPending) {
            // Asked again one frame on: it depends on frames still to come.
            right.handBackAt = right.job->run().end() + 1;
            continue;
        }
        right.handBackAt = -1;
        if (join < 0) {
            runOn(left, right);
        } else {
            if (!joiner_.place(leftRun, left.job->tag(), join))
                return false;
            scheduler_->release(*right.queue);
        }
        chunks_.pop_front();
    }
    return true;
}

// No join holds: the left chunk's encoder goes on through the right chunk's
// input, from where its own ended, in place of the right one's. Its frames
// up to here are those of the left run, bit for bit.
void Mp3ChunkedStream::runOn(Chunk &left, Chunk &right)
{
    scheduler_->rewind(*right.queue);
    right.job = std::move(left.job);
    right.from = right.keepFrom;
    right.state = Chunk::State::Idle;
}

bool Mp3ChunkedStream::finish(long long inputFrames, std::vector<std::uint8_t> &tag)
{
    Q_ASSERT(inputFrames == received_ && received_ > 0);
    if (failed_)
        return false;
    // The first chunk whose input is not complete takes the rest and is the
    // last; any in its warm-up after it goes. There is one: the newest
    // chunk's input always reaches past what was received.
    const auto last = std::find_if(chunks_.begin(), chunks_.end(), [](const Chunk &c) { return !c.fed; });
    Q_ASSERT(last != chunks_.end());
    if (last == chunks_.end())
        return false;
    for (auto c = last + 1; c != chunks_.end(); ++c)
        scheduler_->cancel(*c->queue);
    chunks_.erase(last + 1, chunks_.end());
    Chunk &end = chunks_.back();
    end.last = true;
    end.inputEnd = received_;
    endPiece(end);
    if (!joinReady(true) || advance(chunks_.front(), true) != Ready::Yes)
        return false;
    // What is left is the last chunk alone, all its input encoded.
    Q_ASSERT(chunks_.size() == 1 && chunks_.front().state == Chunk::State::Complete);
    const EncodedRun &run = chunks_.front().job->run();
    return joiner_.place(run, chunks_.front().job->tag(), run.end())
           && joiner_.finish(received_, streamStart_, tag);
}

} // namespace components
