#include "platform/interrupt.h"

#include <signal.h>

#include <csignal>

#include "gtest/gtest.h"

namespace srcmap {
namespace {

volatile std::sig_atomic_t outer_handler_calls = 0;
extern "C" void CountOuter(int) { outer_handler_calls = outer_handler_calls + 1; }

TEST(InterruptGuardTest, CatchesTheKeyAndPutsThePreviousHandlerBack) {
  outer_handler_calls = 0;
  struct sigaction outer {};
  outer.sa_handler = CountOuter;
  sigemptyset(&outer.sa_mask);
  outer.sa_flags = SA_RESTART;
  struct sigaction saved;
  ASSERT_EQ(sigaction(SIGINT, &outer, &saved), 0);
  {
    InterruptGuard guard;
    EXPECT_FALSE(InterruptRequested());
    struct sigaction installed;
    ASSERT_EQ(sigaction(SIGINT, nullptr, &installed), 0);
    EXPECT_EQ(installed.sa_flags & SA_RESTART, 0);
    raise(SIGINT);
    EXPECT_TRUE(InterruptRequested());
    EXPECT_EQ(outer_handler_calls, 0);
  }
  struct sigaction restored;
  ASSERT_EQ(sigaction(SIGINT, nullptr, &restored), 0);
  EXPECT_EQ(restored.sa_handler, CountOuter);
  raise(SIGINT);
  EXPECT_EQ(outer_handler_calls, 1);
  {
    // A new guard starts with no request pending.
    InterruptGuard guard;
    EXPECT_FALSE(InterruptRequested());
  }
  sigaction(SIGINT, &saved, nullptr);
}

// Each stop signal is caught as the key is, wins over an earlier key, and
// stays ignored when it was ignored before the guard.
TEST(InterruptGuardTest, StopSignalsEndTheRunUnlessIgnored) {
  for (int stop : {SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction saved;
    ASSERT_EQ(sigaction(stop, nullptr, &saved), 0);
    signal(stop, SIG_DFL);
    {
      InterruptGuard guard;
      raise(SIGINT);
      EXPECT_TRUE(InterruptRequested()) << stop;
      EXPECT_EQ(StopSignal(), 0) << stop;
      raise(stop);
      EXPECT_EQ(StopSignal(), stop);
      raise(SIGINT);  // the key after a stop signal changes nothing
      EXPECT_EQ(StopSignal(), stop);
    }
    struct sigaction restored;
    ASSERT_EQ(sigaction(stop, nullptr, &restored), 0);
    EXPECT_EQ(restored.sa_handler, SIG_DFL) << stop;

    signal(stop, SIG_IGN);
    {
      InterruptGuard guard;
      raise(stop);
      EXPECT_FALSE(InterruptRequested()) << stop;
    }
    sigaction(stop, &saved, nullptr);
  }
}

}  // namespace
}  // namespace srcmap
