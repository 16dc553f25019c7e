/*
 * Keeps every command in one fixed table, in the order help lists them, reached by index.
 */
#include "ctl/ctl_command.h"

namespace ctl {

namespace {

const command* const every_command[] = {&list_command,    &start_command,  &stop_command,
                                        &restart_command, &create_command, &delete_command,
                                        &logs_command,    &export_command, &import_command};

} // namespace

const command& command_at(int index)
{
    // The index is not checked; callers must keep it from 0 to below command_count().
    return *every_command[index];
}

int command_count()
{
    // The count comes from the array's size, so a command added to the table is counted with no
    // other change.
    return static_cast<int>(sizeof every_command / sizeof every_command[0]);
}

} // namespace ctl
