#include "platform/TerminationRequest.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The signals do not end the program while the object lives: the first one is kept for the program
// to ask about, and once the object has gone they are handled as before.
TEST(TerminationRequest, TheFirstSignalIsKeptAndTheFormerHandlingComesBack)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[2] = {};
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before[0]), 0);
    ASSERT_EQ(::sigaction(SIGTERM, &ignore, &before[1]), 0);
    {
        const TerminationRequest request;
        EXPECT_EQ(TerminationRequest::Signal(), 0);
        ASSERT_EQ(::raise(SIGINT), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_EQ(TerminationRequest::Signal(), SIGINT);
    }
    struct sigaction after[2] = {};
    ASSERT_EQ(::sigaction(SIGINT, &before[0], &after[0]), 0);
    ASSERT_EQ(::sigaction(SIGTERM, &before[1], &after[1]), 0);
    EXPECT_EQ(after[0].sa_handler, SIG_IGN);
    EXPECT_EQ(after[1].sa_handler, SIG_IGN);
}

} // namespace
