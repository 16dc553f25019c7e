#pragma once
// Where an archive's entry may land when it is unpacked into a directory:
// the one rule of the module archives (zip, which drop what would leave)
// and the site archives (tar.gz, which refuse the whole archive). A
// segment "..", a leading separator ("/", "\") and a link whose target
// leads out of the directory all leave it; "", "." and repeated separators
// do not. Both "/" and "\" separate, as archives made on Windows use either.
//
// Without Qt; pure functions, any thread.

#include <string>

namespace tarn {

// The name with every segment that could leave the destination dropped:
// leading separators and "", "." and ".." segments.
std::string normalise_entry_name(const std::string& name);

// Whether the name, as it stands, stays inside the destination: not empty,
// no leading separator, no ".." segment.
bool entry_name_is_confined(const std::string& name);

// Whether a symbolic link stored as entry `name` with `target` points
// inside the destination: a relative target whose ".." segments, taken from
// the link's own directory, never climb above the destination.
bool link_is_confined(const std::string& name, const std::string& target);

} // namespace tarn
