#include "components/audio/threadbudget.h"

#include <gtest/gtest.h>

using components::ThreadBudget;

// Encoders take every core up to four, none beyond one core; a decoder has
// its second lane on a second core.
TEST(ThreadBudget, SharesTheCoresBetweenDecoderAndEncoder)
{
    struct Case {
        int cores, encodeThreads, decodeLanes;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 2}, {8, 4, 2}};
    for (const Case &c : cases) {
        ThreadBudget budget(c.cores);
        EXPECT_EQ(budget.encodeThreads(), c.encodeThreads) << c.cores;
        EXPECT_EQ(budget.decodeLanes(), c.decodeLanes) << c.cores;
    }
}
