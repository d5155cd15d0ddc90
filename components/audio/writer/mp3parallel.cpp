#include "components/audio/writer/mp3parallel.h"

#include "components/audio/writer/mpegformat.h"
#include "components/audio/writer/outputfile.h"

#include <lame/lame.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>

namespace components {
namespace {
constexpr int ChunkSeconds = 24;
constexpr int MinWarmupFrames = 16;
// More would only hold more chunks in memory for little gain: the writer
// thread and the joins are serial.
constexpr int MaxThreads = 4;
// Input is handed to an encoder in pieces of one LAME call.
constexpr long long PieceFrames = EncodeCallFrames;
// Unread input the writer may hold, in eighths of a chunk's input. The next
// chunk's encoder can only start once the writer is past the current chunk,
// so two encoders at work need about half a chunk waiting; with half, the
// workers stood idle 0.4-0.65 s in a 3 s job, with 7/8 about 0.02 s.
constexpr long long CapEighths = 7;

long long roundUp(long long n, long long step)
{
    return (n + step - 1) / step * step;
}

// Frames after which LAME's CBR padding repeats: frames must start on this
// period for a chunk's frame sizes to match a single encode.
int paddingPeriod(int rate, int kbps)
{
    const long long perSlot = rate >= 32000 ? 144000 : 72000;
    const int frac = int(perSlot * kbps % rate);
    return frac == 0 ? 1 : rate / std::gcd(frac, rate);
}

// How many frames behind its input an encoder's output is complete: one
// frame of look-ahead, and the frames whose main data may still be laid
// into the last one's payload (the bit reservoir reaches 511 bytes back, 255
// for MPEG-2). Left chunks have this much input past the overlap, so its
// frames are complete without a flush.
int framesBehind(int rate, int kbps, bool mono)
{
    const bool mpeg1 = rate >= 32000;
    const int bytes = int((mpeg1 ? 144000LL : 72000LL) * kbps / rate);
    const int payload = bytes - 4 - (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const int back = mpeg1 ? 511 : 255;
    return 1 + (back + payload - 1) / payload;
}

void putBig(std::uint8_t *p, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        p[i] = std::uint8_t(v);
}
} // namespace

struct Mp3ParallelSink::Piece {
    long long start = 0; // its first input frame in the stream
    ChunkInput input;
    long long end = 0;
};

// One LAME instance and what it has put out; parked between chunks.
struct Mp3ParallelSink::Encoder {
    LameHandle lame;
    bool tagged = false;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(mp3BufferBytes());
    std::vector<std::uint8_t> out;
    std::size_t tagLeft = 0; // bytes of the info tag's frame still to drop from the output
    bool tagSized = false;

    // The output so far into the run, less the info tag's frame that leads
    // it (unless LAME left the tag out, a frame too small to hold it).
    bool take(EncodedRun &run)
    {
        if (!tagSized && !out.empty()) {
            tagLeft = lame_get_lametag_frame(lame.get(), nullptr, 0);
            tagSized = true;
        }
        const std::size_t skip = std::min(tagLeft, out.size());
        tagLeft -= skip;
        const bool ok = run.add(out.data() + skip, out.size() - skip);
        out.clear();
        return ok;
    }
    bool readTag(std::vector<std::uint8_t> &tag) const
    {
        if (!tagged)
            return true;
        tag.resize(lame_get_lametag_frame(lame.get(), nullptr, 0));
        return lame_get_lametag_frame(lame.get(), tag.data(), tag.size()) == tag.size();
    }
};

struct Mp3ParallelSink::Chunk {
    // Paused: its input is encoded and its encoder parked, until the join
    // after it is decided. Resumed: a left neighbour's parked encoder is to
    // run on through it.
    enum class State { Waiting, Encoding, Paused, Resumed, Done, Failed };

    long long first = 0;    // frame number of the encoder's first frame
    long long boundary = 0; // first frame of the next chunk
    long long inputEnd = 0; // input frame where its input ends, unless it is the last
    bool tagged = false;    // the stream's first chunk: its encoder reserves the info tag

    // The writer's alone: input not yet a whole piece.
    ChunkInput open;
    long long openStart = 0;
    bool fed = false; // all its input is in pieces (the writer's copy of `closed`)

    // Under the sink's lock.
    std::deque<std::shared_ptr<const Piece>> pieces; // input not read, or kept
    bool closed = false;
    bool last = false;
    long long readTo = 0;   // input its encoder has read
    long long keepFrom = -1; // input read from here on stays until the join before is decided
    int ticket = 0;          // which encoder may fill it
    State state = State::Waiting;
    std::unique_ptr<Encoder> encoder; // parked
    EncodedRun run;
    std::vector<std::uint8_t> tag;

    // Input handed to it that its encoder has not read.
    long long unread() const
    {
        return pieces.empty() ? 0 : std::max(0LL, pieces.back()->end - readTo);
    }
};

std::unique_ptr<AudioSink> createMp3Sink(OutputFile &out, const Mp3Settings &settings, int inRate,
                                         int inChannels)
{
    const int threads = int(std::thread::hardware_concurrency());
    if (threads >= 2) {
        if (auto sink = Mp3ParallelSink::create(out, settings, inRate, inChannels, threads))
            return sink;
    }
    return Mp3Sink::create(out, settings, inRate, inChannels);
}

std::unique_ptr<Mp3ParallelSink> Mp3ParallelSink::create(OutputFile &out,
                                                         const Mp3Settings &settings, int inRate,
                                                         int inChannels, int threads,
                                                         int chunkFrames, int overlapFrames)
{
    if (!settings.supported() || threads < 2)
        return nullptr;
    LameHandle probe;
    if (!probe || !configureLame(probe.get(), settings, inRate, inChannels, true)
        || lame_get_out_samplerate(probe.get()) != inRate || lame_get_VBR(probe.get()) != vbr_off)
        return nullptr;
    Geometry g;
    g.frameSamples = lame_get_framesize(probe.get());
    g.overlap = overlapFrames;
    const int kbps = lame_get_brate(probe.get());
    g.margin = std::max(g.margin, framesBehind(inRate, kbps, lame_get_mode(probe.get()) == MONO));
    const int period = paddingPeriod(inRate, kbps);
    g.warmup = int(roundUp(MinWarmupFrames, period));
    const long long wanted = chunkFrames > 0 ? chunkFrames
                                             : (long long)ChunkSeconds * inRate / g.frameSamples;
    g.chunkFrames = int(roundUp(std::max<long long>(wanted, g.warmup + g.overlap), period));
    std::unique_ptr<Mp3ParallelSink> sink(
        new Mp3ParallelSink(out, settings, inRate, inChannels, g));
    if (settings.replayGain) {
        sink->replayGain_ = ReplayGainTag::create(inRate, inChannels, mp3FileChannels(settings, inChannels));
        if (!sink->replayGain_ || !sink->replayGain_->reserve(out))
            return nullptr;
    }
    sink->streamStart_ = out.size();
    if (!sink->startWorkers(std::min(threads, MaxThreads)))
        return nullptr;
    return sink;
}

Mp3ParallelSink::Mp3ParallelSink(OutputFile &out, const Mp3Settings &settings, int inRate,
                                 int inChannels, Geometry geometry)
    : out_(out), settings_(settings), rate_(inRate), channels_(inChannels), geometry_(geometry),
      cap_(inputEnd(0) * CapEighths / 8), writer_(out)
{
}

bool Mp3ParallelSink::startWorkers(int count)
{
    // Idle from the start: a worker not yet running will take a chunk.
    idle_ = count;
    try {
        while (int(workers_.size()) < count)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

Mp3ParallelSink::~Mp3ParallelSink()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

long long Mp3ParallelSink::chunkFirst(long long k) const
{
    return k == 0 ? 0 : k * geometry_.chunkFrames - geometry_.warmup;
}

long long Mp3ParallelSink::inputEnd(long long k) const
{
    return ((k + 1) * geometry_.chunkFrames + geometry_.overlap + geometry_.margin)
           * geometry_.frameSamples;
}

bool Mp3ParallelSink::write(const float *samples, int frames)
{
    if (failed_)
        return false;
    if (replayGain_ && !replayGain_->add(samples, frames)) {
        failed_ = true;
        return false;
    }
    while (!failed_ && frames > 0) {
        if (received_ == chunkFirst(nextChunk_) * geometry_.frameSamples)
            addChunk();
        // Up to where a piece is whole, a chunk's input ends or the next one's begins.
        const int take = int(std::min<long long>(frames, nextStop() - received_));
        const std::size_t count = std::size_t(take) * std::size_t(channels_);
        for (const ChunkPtr &c : chunks_)
            if (!c->fed)
                c->open.append(samples, count);
        received_ += take;
        samples += count;
        frames -= take;
        for (const ChunkPtr &c : chunks_)
            if (!c->fed && (received_ - c->openStart == PieceFrames || received_ == c->inputEnd))
                endPiece(*c);
        failed_ = !keepUp(false);
    }
    return !failed_;
}

void Mp3ParallelSink::addChunk()
{
    auto chunk = std::make_shared<Chunk>();
    const long long k = nextChunk_++;
    chunk->first = chunkFirst(k);
    chunk->boundary = (k + 1) * geometry_.chunkFrames;
    chunk->inputEnd = inputEnd(k);
    chunk->tagged = k == 0;
    chunk->run.first = chunk->first;
    chunk->openStart = chunk->readTo = received_;
    if (k > 0)
        chunk->keepFrom = inputEnd(k - 1);
    const std::lock_guard<std::mutex> lock(mutex_);
    chunks_.push_back(std::move(chunk));
}

long long Mp3ParallelSink::nextStop() const
{
    long long stop = chunkFirst(nextChunk_) * geometry_.frameSamples;
    for (const ChunkPtr &c : chunks_)
        if (!c->fed)
            stop = std::min({stop, c->openStart + PieceFrames, c->inputEnd});
    return stop;
}

// Hands the chunk's gathered input to its encoder.
void Mp3ParallelSink::endPiece(Chunk &chunk)
{
    auto piece = std::make_shared<Piece>();
    piece->start = chunk.openStart;
    piece->end = received_;
    piece->input = std::move(chunk.open);
    chunk.open = ChunkInput();
    chunk.openStart = received_;
    chunk.fed = chunk.fed || received_ == chunk.inputEnd;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_ += piece->end - piece->start;
        peakHeld_ = std::max(peakHeld_, held_);
        if (piece->end > piece->start)
            chunk.pieces.push_back(std::move(piece));
        chunk.closed = chunk.fed;
    }
    work_.notify_all();
}

// Joins what can be joined, and holds the writer back while the encoders
// have more than cap_ of input waiting and are working on it. Finishing,
// it waits for every encoder.
bool Mp3ParallelSink::keepUp(bool finishing)
{
    std::unique_lock<std::mutex> lock(mutex_);
    finishing_ = finishing;
    for (;;) {
        if (!joinReady())
            return false;
        const Chunk &front = *chunks_.front();
        if (front.state == Chunk::State::Failed)
            return false;
        const bool wait = finishing ? chunks_.size() > 1 || front.state != Chunk::State::Done
                                    : unread() > cap_ && progressing();
        if (!wait)
            return true;
        writerWake_.wait(lock);
    }
}

// Joins the front chunk to the next one where their frames allow.
bool Mp3ParallelSink::joinReady()
{
    while (chunks_.size() >= 2) {
        Chunk &left = *chunks_[0];
        const ChunkPtr right = chunks_[1];
        if (left.state == Chunk::State::Failed || right->state == Chunk::State::Failed)
            return false;
        if (left.state != Chunk::State::Paused)
            return true;
        const bool complete =
            right->state == Chunk::State::Paused || right->state == Chunk::State::Done;
        const int room = advanceRoom(left.run, cursor_, left.boundary, writer_.room());
        const long long join = room < 0 ? -1
                                        : chooseJoin(left.run, right->run, left.boundary,
                                                     left.boundary + geometry_.overlap, room,
                                                     right->last, complete);
        if (join == JoinPending)
            return true;
        if (join < 0) {
            takeOver(left, right);
        } else {
            joins_.push_back(join);
            if (!place(left, join))
                return false;
            left.encoder.reset();
            right->keepFrom = -1;
            release(*right);
        }
        chunks_.pop_front();
        work_.notify_all();
    }
    return true;
}

// No join holds: the left chunk's encoder goes on through the right chunk's
// input, from where its own ended, and the right one's encoder stops. Its
// frames up to here are those of the left run, bit for bit.
void Mp3ParallelSink::takeOver(Chunk &left, const ChunkPtr &right)
{
    ++right->ticket;
    right->run = std::move(left.run);
    right->first = left.first;
    right->tagged = left.tagged;
    right->tag = std::move(left.tag);
    right->readTo = right->keepFrom;
    right->keepFrom = -1;
    right->encoder = std::move(left.encoder);
    right->state = Chunk::State::Resumed;
    ++serialJoins_;
}

long long Mp3ParallelSink::unread() const
{
    long long n = 0;
    for (const ChunkPtr &c : chunks_)
        n += c->unread();
    return n;
}

// True while an encoder is at work or about to be without more input, so
// that waiting for it ends. A chunk to resume counts only when a worker is
// free for it: workers waiting for input hold theirs until the writer goes on.
bool Mp3ParallelSink::progressing() const
{
    if (calls_ > 0)
        return true;
    for (const ChunkPtr &c : chunks_)
        if (c->state == Chunk::State::Encoding && (c->unread() > 0 || c->closed))
            return true;
    return idle_ > 0 && unclaimed();
}

void Mp3ParallelSink::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ChunkPtr chunk;
        work_.wait(lock, [&] { return quit_ || (chunk = unclaimed()); });
        if (quit_)
            return;
        --idle_;
        encode(std::move(chunk), lock);
        ++idle_;
        writerWake_.notify_one();
    }
}

Mp3ParallelSink::ChunkPtr Mp3ParallelSink::unclaimed() const
{
    for (const ChunkPtr &c : chunks_)
        if ((c->state == Chunk::State::Waiting && (c->closed || !c->pieces.empty()))
            || c->state == Chunk::State::Resumed)
            return c;
    return nullptr;
}

// Runs a chunk's encoder over its input as it comes: a new one, or the
// left neighbour's that runs on. At the end of a chunk that is not the
// last, the encoder is parked in it, and the worker is free for another.
void Mp3ParallelSink::encode(ChunkPtr c, std::unique_lock<std::mutex> &lock)
{
    const int ticket = c->ticket;
    std::unique_ptr<Encoder> e = std::move(c->encoder);
    c->state = Chunk::State::Encoding;
    if (!e) {
        e = std::make_unique<Encoder>();
        e->tagged = c->tagged;
        e->tagSized = !e->tagged;
        lock.unlock();
        const bool ready =
            e->lame && configureLame(e->lame.get(), settings_, rate_, channels_, e->tagged);
        lock.lock();
        if (c->ticket != ticket)
            return;
        if (!ready) {
            c->state = Chunk::State::Failed;
            return;
        }
    }
    std::vector<std::uint8_t> &out = e->out;
    const Mp3Output keep = [&out](const unsigned char *bytes, std::size_t size) {
        out.insert(out.end(), bytes, bytes + size);
        return true;
    };
    const auto next = [&] {
        for (const auto &p : c->pieces)
            if (p->end > c->readTo)
                return p;
        return std::shared_ptr<const Piece>();
    };
    for (;;) {
        std::shared_ptr<const Piece> piece;
        work_.wait(lock, [&] {
            return quit_ || c->ticket != ticket || (piece = next()) || c->closed;
        });
        if (quit_ || c->ticket != ticket)
            return;
        if (!piece)
            break;
        const long long from = c->readTo - piece->start;
        ++calls_;
        lock.unlock();
        const bool ok = piece->input.encode(e->lame.get(), channels_, e->buffer, keep, from);
        lock.lock();
        --calls_;
        if (c->ticket != ticket)
            return;
        if (!ok || !e->take(c->run)) {
            c->state = Chunk::State::Failed;
            return;
        }
        c->readTo = piece->end;
        release(*c);
        // The writer waits for room, for idle encoders or, finishing, for all of them.
        if (finishing_ || unread() <= cap_ || !progressing())
            writerWake_.notify_one();
    }
    if (!c->last) {
        const bool ok = e->readTag(c->tag);
        c->state = ok ? Chunk::State::Paused : Chunk::State::Failed;
        c->encoder = std::move(e);
        return;
    }
    ++calls_;
    lock.unlock();
    const bool ok = flushFrames(e->lame.get(), e->buffer, keep);
    lock.lock();
    --calls_;
    if (c->ticket != ticket)
        return;
    c->state = ok && e->take(c->run) && e->readTag(c->tag) ? Chunk::State::Done
                                                            : Chunk::State::Failed;
}

// Frees the input its encoder has read, unless it is kept.
void Mp3ParallelSink::release(Chunk &chunk)
{
    while (!chunk.pieces.empty()) {
        const Piece &p = *chunk.pieces.front();
        if (p.end > chunk.readTo || (chunk.keepFrom >= 0 && p.end > chunk.keepFrom))
            break;
        held_ -= p.end - p.start;
        chunk.pieces.pop_front();
    }
}

bool Mp3ParallelSink::place(const Chunk &chunk, long long to)
{
    if (!tagReserved_) {
        // The info tag goes over this space once the stream is complete.
        tagReserved_ = true;
        tag_ = chunk.tag;
        const std::vector<std::uint8_t> zeros(tag_.size(), 0);
        if (!out_.append(zeros.data(), zeros.size()))
            return false;
    }
    for (; cursor_ < to; ++cursor_)
        if (!writer_.add(chunk.run, cursor_))
            return false;
    return true;
}

bool Mp3ParallelSink::finish()
{
    if (failed_)
        return false;
    if (received_ == 0) {
        // A stream without one audio frame is refused by decoders.
        const float silence[2] = {0.0f, 0.0f};
        if (!write(silence, 1))
            return false;
    }
    {
        // The first chunk whose input is not complete takes the rest and is
        // the last; one in its warm-up after it goes.
        const std::lock_guard<std::mutex> lock(mutex_);
        auto last = std::find_if(chunks_.begin(), chunks_.end(),
                                 [](const ChunkPtr &c) { return !c->fed; });
        for (auto c = last + 1; c != chunks_.end(); ++c) {
            ++(*c)->ticket;
            for (const auto &p : (*c)->pieces)
                held_ -= p->end - p->start;
        }
        chunks_.erase(last + 1, chunks_.end());
        (*last)->last = true;
        (*last)->inputEnd = received_;
    }
    endPiece(*chunks_.back());
    if (!keepUp(true))
        return false;
    Chunk &last = *chunks_.front();
    const bool ok = place(last, last.run.end()) && writer_.finish() && patchTag()
                    && (!replayGain_ || replayGain_->finish(out_));
    const std::lock_guard<std::mutex> lock(mutex_);
    chunks_.clear();
    return ok;
}

// The tag of the first chunk's encoder, made true for the whole stream.
bool Mp3ParallelSink::patchTag()
{
    if (tag_.empty())
        return true;
    std::uint8_t *t = tag_.data();
    const std::size_t n = tag_.size();
    std::size_t x = 0;
    while (x + 4 <= n && std::memcmp(t + x, "Info", 4) != 0 && std::memcmp(t + x, "Xing", 4) != 0)
        ++x;
    const std::size_t lame = x + 120; // after the flags, counts, seek table and quality
    if (lame + 36 > n || t[x + 7] != 0x0F)
        return false;
    const long long frames = writer_.frames();
    const long long fileBytes = out_.size() - streamStart_;
    const int delay = (t[lame + 21] << 4) | (t[lame + 22] >> 4);
    const long long padding = frames * geometry_.frameSamples - delay - received_;
    if (padding < 0 || padding > 0xFFF)
        return false;
    putBig(t + x + 8, std::uint32_t(frames), 4);
    putBig(t + x + 12, std::uint32_t(fileBytes), 4);
    for (int i = 0; i < 100; ++i)
        t[x + 16 + i] = std::uint8_t(std::min(255, i * 256 / 100));
    putBig(t + lame + 21, std::uint32_t((delay << 12) | padding), 3);
    putBig(t + lame + 28, std::uint32_t(fileBytes), 4);
    putBig(t + lame + 32, writer_.crc(), 2);
    putBig(t + lame + 34, mp3frame::crc16(t, lame + 34), 2);
    if (replayGain_ && !replayGain_->putRadioGain(t, n))
        return false;
    return out_.overwrite(streamStart_, t, n);
}

} // namespace components
