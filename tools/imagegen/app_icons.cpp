/*
 * Builds six square app-mark entries once, 16 to 256 pixels, each file named by its size, such as
 * 48x48/apps/velquin.png.
 */
#include "app_icons.h"

namespace imagegen {

const std::vector<image_spec>& app_icon_table()
{
    static const std::vector<image_spec> table = [] {
        std::vector<image_spec> out;
        for (const int size : {16, 32, 48, 64, 128, 256})
            out.push_back({QStringLiteral("%1x%1/apps/velquin.png").arg(size), {size, size}, app_mark()});
        return out;
    }();
    return table;
}

} // namespace imagegen
