#include "tests/support/scoped_permission_checks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test_support {

namespace {

// The raw calls act on the calling thread alone, which is the point here.
bool get_caps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool set_caps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned bit(int capability)
{
    return 1u << (capability % 32);
}

} // namespace

scoped_permission_checks::scoped_permission_checks()
{
    __user_cap_data_struct data[2]{};
    if (!get_caps(data))
        return;
    before_[0] = data[0].effective;
    before_[1] = data[1].effective;
    // Both capabilities are below 32, in the first word.
    data[0].effective &= ~(bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH));
    in_force_ = set_caps(data);
}

scoped_permission_checks::~scoped_permission_checks()
{
    if (!in_force_)
        return;
    __user_cap_data_struct data[2]{};
    if (!get_caps(data))
        return;
    data[0].effective = before_[0];
    data[1].effective = before_[1];
    set_caps(data);
}

} // namespace test_support
