#pragma once
#include <atomic>

namespace components {

// How one job's decoding and encoding share the machine's cores. An MP3
// encoder that splits its stream takes up to MaxEncodeThreads of them while it
// is at work; the decoder then keeps to one lane, since the encoder is the
// slower side and a second lane only costs CPU. Without an encoder at work,
// a decoder that can split its stream takes a second lane on a second core.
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
    // Whether a decoder may take its second lane now.
    bool secondDecodeLane() const;

    // Held by an encoder on encodeThreads() threads while it is at work.
    class Encoding {
    public:
        explicit Encoding(ThreadBudget &budget);
        ~Encoding();
        Encoding(const Encoding &) = delete;
        Encoding &operator=(const Encoding &) = delete;

    private:
        ThreadBudget &budget_;
    };

private:
    int cores_;
    std::atomic<int> encoders_{0};
};

} // namespace components
