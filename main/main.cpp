/*
 * Builds and runs the manager; its result is the process exit code.
 */
#include "main/startup.h"

int main(int argc, char** argv)
{
    return run_manager(argc, argv);
}
