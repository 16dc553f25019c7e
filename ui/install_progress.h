#pragma once
// The text an install button shows while its package downloads: the share
// received when the length is known ("安装中 37%"), the bytes received
// when it is not ("安装中 12.3 MB").

#include <QString>

#include <cstdint>

QString install_progress_text(std::uint64_t received, std::uint64_t total);
