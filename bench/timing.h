#pragma once
// Timing a piece of work and printing the figures of several runs.

#include <functional>
#include <vector>

namespace bench {

// How long `work` takes, in milliseconds.
double time_ms(const std::function<void()>& work);
// The processor time the calling thread spends in `work`, in milliseconds.
double cpu_ms(const std::function<void()>& work);

// The middle value of `values` (the mean of the two middle ones when their
// number is even); `values` must not be empty.
double median(std::vector<double> values);

// Prints one line per call: what was timed, then the median and the worst
// of its runs, in columns of the widths given once for all lines.
class report {
public:
    report(int label_width, int figure_width);
    void operator()(const char* what, std::vector<double> times) const;

private:
    int label_width_;
    int figure_width_;
};

} // namespace bench
