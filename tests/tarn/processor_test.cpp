#include "tarn/processor.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace {

cpu_set_t affinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    return set;
}

// Runs `work` on a thread of its own, so that affinity changes stay there.
template <typename Work>
void on_own_thread(Work work)
{
    std::thread(work).join();
}

// Where the thread started and what it was allowed while it ran.
struct seen_by_thread {
    int first_processor = -1;
    cpu_set_t allowed;
};

seen_by_thread start_elsewhere_of(int processor)
{
    seen_by_thread seen;
    CPU_ZERO(&seen.allowed);
    tarn::thread_elsewhere thread(processor, [&seen] {
        seen.first_processor = tarn::current_processor();
        seen.allowed = affinity();
    });
    thread.join();
    thread.join();
    return seen;
}

TEST(processor, a_thread_starts_off_the_given_processor_and_may_then_use_every_one_its_maker_may)
{
    on_own_thread([] {
        const cpu_set_t maker = affinity();
        if (CPU_COUNT(&maker) < 2)
            GTEST_SKIP() << "one processor only";
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (!CPU_ISSET(processor, &maker))
                continue;
            // Free to go anywhere once running, the thread may be moved
            // back by a busy scheduler before it looks; one look that finds
            // it elsewhere is enough.
            bool elsewhere = false;
            for (int attempt = 0; attempt < 5 && !elsewhere; ++attempt) {
                const seen_by_thread seen = start_elsewhere_of(processor);
                ASSERT_GE(seen.first_processor, 0);
                elsewhere = seen.first_processor != processor;
                EXPECT_TRUE(CPU_EQUAL(&seen.allowed, &maker)) << processor;
            }
            EXPECT_TRUE(elsewhere) << processor;
        }
        const cpu_set_t after = affinity();
        EXPECT_TRUE(CPU_EQUAL(&maker, &after)) << "the maker is not moved";
    });
}

TEST(processor, with_nowhere_else_to_go_the_thread_runs_where_its_maker_may)
{
    on_own_thread([] {
        const int here = tarn::current_processor();
        ASSERT_GE(here, 0);
        cpu_set_t only_here;
        CPU_ZERO(&only_here);
        CPU_SET(here, &only_here);
        ASSERT_EQ(::sched_setaffinity(0, sizeof only_here, &only_here), 0);
        // The maker's only processor, not one it may use, or none at all.
        for (const int processor : {here, -1, CPU_SETSIZE, here + 1}) {
            const seen_by_thread seen = start_elsewhere_of(processor);
            EXPECT_EQ(seen.first_processor, here) << processor;
            EXPECT_TRUE(CPU_EQUAL(&seen.allowed, &only_here)) << processor;
        }
    });
}

} // namespace
