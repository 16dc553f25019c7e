#pragma once
// The stand-in engine built with the tests (stand_in_engine_main.cpp) and what
// it records. No GoogleTest here, so that benchmarks can use it too.

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// One start of the stand-in, as it recorded itself.
struct stand_in_launch {
    std::uint32_t pid = 0;
    std::string exe;               // its executable, from /proc/self/exe
    std::string work_dir;          // its working directory
    std::vector<std::string> args; // argv after argv[0]
};

std::string stand_in_engine_path();
// Copies the stand-in to `target` (e.g. data root + "/core/velquin.exe"),
// executable, creating the parent directories.
bool install_stand_in_engine(const std::string& target);
// The starts recorded next to the config file in `config_dir`, oldest first.
std::vector<stand_in_launch> stand_in_launches(const std::string& config_dir);
// Kills every process whose executable lies under `dir` (test clean-up).
void terminate_processes_under(const std::string& dir);

} // namespace test_support
