#pragma once
// Every image the user interface embeds: file name, pixel size and painter.

#include "painters.h"

#include <QSize>
#include <QString>

#include <vector>

namespace imagegen {

struct image_spec {
    QString name;
    QSize size;
    painter paint;
};

const std::vector<image_spec>& image_table();

} // namespace imagegen
