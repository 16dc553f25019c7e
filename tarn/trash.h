#pragma once
// The desktop's trash, in place of the Windows Recycle Bin. Any thread; no
// locks. Linux layer (the freedesktop.org trash, through Qt):
// trash_linux.cpp.

#include <string>

namespace tarn {

// Moves a file or directory tree to the trash; false when it is missing or
// the trash cannot take it, and then nothing moves.
bool remove_dir(const std::string& path);

} // namespace tarn
