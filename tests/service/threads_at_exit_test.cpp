// A test program ends with its main thread alone: the leak checker that
// runs at exit stops every thread to read its stack and can crash on one
// still running or on its way out, after all the tests had passed.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/child_test.h"

namespace {

std::atomic<bool> g_mayEnd = false;

}  // namespace

// Run in a child of its own by the test below: a thread of the program's own
// that the test leaves behind, one that ends only once the process exits
// (TAVLEN_LEFT_THREAD=leaving) or one that never does.
TEST(ThreadsAtExitChild, DISABLED_LeavesAThreadBehind) {
    const bool leaving = qgetenv("TAVLEN_LEFT_THREAD") == "leaving";
    std::thread([leaving] {
        pthread_setname_np(pthread_self(), "left behind");
        while (!(leaving && g_mayEnd)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Still on its way out as the check begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }).detach();
    // Registered after the check's own handler, so it runs just before it:
    // the thread cannot have ended before the process began to exit.
    std::atexit([] { g_mayEnd = true; });
}

TEST(ThreadsAtExit, AThreadThatStaysFailsTheProgramNamingIt) {
    const struct {
        const char* how;
        bool passes;
    } cases[] = {
        {"leaving", true},
        {"staying", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVLEN_LEFT_THREAD", c.how);
        // A thread that stays is told after a second rather than the usual
        // while; one on its way out is waited for as long as ever.
        if (!c.passes) env.insert("TAVLEN_THREADS_EXIT_WAIT_MS", "1000");
        const ChildTest run = runChildTest("ThreadsAtExitChild.DISABLED_LeavesAThreadBehind", env);
        ASSERT_TRUE(run.ended) << run.out.constData();
        // The test itself passed either way; only the exit tells them apart.
        EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.constData();
        if (c.passes) {
            EXPECT_EQ(run.exitCode, 0) << run.out.constData();
            EXPECT_FALSE(run.out.contains("threads still running at exit")) << run.out.constData();
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.out.constData();
            EXPECT_TRUE(run.out.contains("threads still running at exit: left behind (")) << run.out.constData();
        }
    }
}
