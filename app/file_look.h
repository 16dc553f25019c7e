#pragma once
// What stat tells of a file, to see whether it may have changed since it was
// last read: whether it exists, its size, and its modification and status
// change times. A look is only worth comparing once the file had been
// untouched for a while when it was taken: a write in the same tick of the
// file system's clock as the one before can leave the times as they were.
// Any write later than that rest shows in the times.
//
// Threads: any; no state.

#include <QString>

struct file_look {
    bool exists = false;
    long long size = 0;
    long long modified_ms = 0;
    long long changed_ms = 0;

    bool operator==(const file_look& other) const;
    bool operator!=(const file_look& other) const { return !(*this == other); }
    // Untouched for the rest period before `now_ms` (ms since the epoch), or
    // missing.
    bool rested(long long now_ms) const;
};

// The file as it is now; a missing file looks missing.
file_look look_at(const QString& path);
