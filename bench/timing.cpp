/*
 * Measures work in wall time with the steady clock, or in processor time with the calling thread's
 * CPU clock, which leaves out other threads. It also prints the median and worst of a set of runs.
 */
#include "bench/timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace bench {

double time_ms(const std::function<void()>& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double cpu_ms(const std::function<void()>& work)
{
    const auto thread_time = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    const double begin = thread_time();
    work();
    return thread_time() - begin;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For {3,1,2,4}: sorted 1,2,3,4, middle is 2, and the even count gives (2+3)/2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

report::report(int label_width, int figure_width) : label_width_(label_width), figure_width_(figure_width) {}

void report::operator()(const char* what, std::vector<double> times) const
{
    // The worst is taken before times is moved into median.
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf("%-*s median %*.3f ms   worst %*.3f ms\n", label_width_, what, figure_width_, median(std::move(times)),
                figure_width_, worst);
}

} // namespace bench
