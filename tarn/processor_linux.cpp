#include "tarn/processor.h"

#include <sched.h>

namespace tarn {

int current_processor()
{
    return ::sched_getcpu();
}

bool leave_processor(int processor)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (processor < 0 || processor >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0
        || !CPU_ISSET(processor, &allowed) || CPU_COUNT(&allowed) < 2)
        return false;
    cpu_set_t elsewhere = allowed;
    CPU_CLR(processor, &elsewhere);
    // The kernel moves the calling thread before the first call returns.
    if (::sched_setaffinity(0, sizeof elsewhere, &elsewhere) != 0)
        return false;
    ::sched_setaffinity(0, sizeof allowed, &allowed);
    return true;
}

} // namespace tarn
