#pragma once
// Unpacks a downloaded zip archive held in memory into a directory.

#include <QByteArray>

#include <string>

// The archive goes through a temporary file, closed before unpacking so that
// every byte is on disk and removed when this returns. `destination` is in
// the system code page; the result is tarn::zip_extract's (0 for success).
int unzip_bytes(const QByteArray& archive, const std::string& destination);
