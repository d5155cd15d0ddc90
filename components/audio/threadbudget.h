#pragma once

namespace components {

// How one job's decoding and encoding share the machine's cores: how many
// threads an MP3 encoder that splits its stream takes, and how many lanes a
// decoder that can split its stream may have.
class ThreadBudget {
public:
    // More would only hold more chunks in memory for little gain: the writer's
    // thread and the joins are serial.
    static constexpr int MaxEncodeThreads = 4;

    explicit ThreadBudget(int cores);
    // The process's, from the core count.
    static ThreadBudget &process();

    // Threads for an encoder: 1 keeps the stream whole.
    int encodeThreads() const;
    // Lanes a decoder that can split its stream may have at most.
    int decodeLanes() const;

private:
    int cores_;
};

} // namespace components
