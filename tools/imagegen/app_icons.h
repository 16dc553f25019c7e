#pragma once
// The product mark at the sizes of the desktop's icon theme, laid out as the
// theme's folders: <size>x<size>/apps/velquin.png.

#include "image_table.h"

#include <vector>

namespace imagegen {

const std::vector<image_spec>& app_icon_table();

} // namespace imagegen
