// Writes the named file without end, until it is killed. Given a size limit in
// bytes as well, it writes under that file size limit (a full disk's stand-in)
// twice as much audio as would fit even as MP3 at 128 kbit/s, stopping at the
// first failed write, then closes: exit status 3 when the close fails, 4 when
// it claims the file was stored.
#include "components/audio/writer/audiowriter.h"
#include "writer_support.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <thread>

namespace {

constexpr int BlockFrames = 4410;
constexpr long long Mp3BlockBytes = 128000 / 8 / 10; // a tenth of a second

// A file size limit exists on POSIX systems only: 5 elsewhere.
int writeUnderLimit(components::AudioWriter &writer, long long limitBytes)
{
#ifdef _WIN32
    (void)writer;
    (void)limitBytes;
    return 5;
#else
    const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 1;
    const long long blocks = 2 * limitBytes / Mp3BlockBytes + 1;
    for (long long block = 0; block < blocks; ++block) {
        if (!writer.write(writertest::sine(44100, {0.5f, 0.5f}, int(block) * BlockFrames, BlockFrames)))
            break;
    }
    return writer.close() ? 4 : 3;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    components::AudioWriter writer;
    if (!writer.create(QString::fromLocal8Bit(argv[1])) || !writer.setInputFormat(44100, 2))
        return 1;
    if (argc == 3)
        return writeUnderLimit(writer, std::atoll(argv[2]));
    for (int block = 0;; ++block) {
        if (!writer.write(writertest::sine(44100, {0.5f, 0.5f}, block * BlockFrames, BlockFrames)))
            return 1;
        if (block == 20) {
            std::puts("writing");
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
