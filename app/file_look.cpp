/*
 * Compares what QFileInfo reports of a file between two looks, and says whether those times lie
 * far enough in the past to be trusted.
 */
#include "app/file_look.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

// Far above the resolution of file times.
const long long rest_ms = 2000;

} // namespace

bool file_look::operator==(const file_look& other) const
{
    return exists == other.exists && size == other.size && modified_ms == other.modified_ms
        && changed_ms == other.changed_ms;
}

bool file_look::rested(long long now_ms) const
{
    // With now_ms 10000, a newest time of 7999 has rested and 8000 has not.
    return !exists || std::max(modified_ms, changed_ms) < now_ms - rest_ms;
}

file_look look_at(const QString& path)
{
    const QFileInfo info(path);
    file_look look;
    look.exists = info.exists();
    if (look.exists) {
        look.size = info.size();
        look.modified_ms = info.lastModified().toMSecsSinceEpoch();
        look.changed_ms = info.metadataChangeTime().toMSecsSinceEpoch();
    }
    return look;
}
