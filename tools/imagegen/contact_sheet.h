#pragma once
// Pages that show every image enlarged and at its real size on the
// backgrounds it meets (white, the navigation column, the accent title bar,
// dark), for looking the artwork over.

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace imagegen {

using named_image = std::pair<QString, QImage>;

std::vector<QImage> contact_sheets(const std::vector<named_image>& images);

} // namespace imagegen
