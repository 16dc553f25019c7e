#include "ui/install_progress.h"

QString install_progress_text(std::uint64_t received, std::uint64_t total)
{
    if (total > 0) {
        // Rounded down, so that 100% means every byte is in.
        const std::uint64_t percent = received >= total ? 100 : received * 100 / total;
        return QStringLiteral("安装中 %1%").arg(percent);
    }
    return QStringLiteral("安装中 %1 MB").arg(static_cast<double>(received) / (1024.0 * 1024.0), 0, 'f', 1);
}
