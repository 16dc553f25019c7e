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

TEST(processor, a_thread_leaves_its_processor_and_keeps_every_processor_it_had)
{
    on_own_thread([] {
        const cpu_set_t before = affinity();
        if (CPU_COUNT(&before) < 2)
            GTEST_SKIP() << "one processor only";
        // Free to go anywhere again, the thread may be moved back by a busy
        // scheduler before it looks; one look that finds it gone is enough.
        bool left = false;
        for (int attempt = 0; attempt < 5 && !left; ++attempt) {
            const int here = tarn::current_processor();
            ASSERT_GE(here, 0);
            ASSERT_TRUE(tarn::leave_processor(here));
            left = tarn::current_processor() != here;
            const cpu_set_t after = affinity();
            EXPECT_TRUE(CPU_EQUAL(&before, &after));
        }
        EXPECT_TRUE(left);
    });
}

TEST(processor, nowhere_else_to_go_leaves_the_thread_where_it_is)
{
    on_own_thread([] {
        const int here = tarn::current_processor();
        ASSERT_GE(here, 0);
        cpu_set_t only_here;
        CPU_ZERO(&only_here);
        CPU_SET(here, &only_here);
        ASSERT_EQ(::sched_setaffinity(0, sizeof only_here, &only_here), 0);
        EXPECT_FALSE(tarn::leave_processor(here));
        EXPECT_EQ(tarn::current_processor(), here);
        const cpu_set_t after = affinity();
        EXPECT_TRUE(CPU_EQUAL(&only_here, &after));

        // Not a processor this thread may use, or none at all.
        for (const int processor : {-1, CPU_SETSIZE, here + 1})
            EXPECT_FALSE(tarn::leave_processor(processor)) << processor;
    });
}

} // namespace
