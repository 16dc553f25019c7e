/*
 * Lays images out on 1600 x 1200 grey pages for viewing. Each image becomes a block: a label line,
 * then four panels, one per background, each showing the image enlarged beside its real size.
 * contact_sheets flows the blocks left to right, wraps to a new row when a block would pass the
 * right edge, and starts a new page when it would pass the bottom. A single painter moves from
 * page to page.
 */
#include "contact_sheet.h"

#include "palette.h"
#include "text_font.h"

#include <QPainter>

#include <algorithm>

namespace imagegen {

namespace {

constexpr int page_width = 1600;
constexpr int page_height = 1200;
constexpr int pad = 8;
constexpr int label_height = 18;

const QColor backgrounds[] = {palette::white, palette::nav_back, palette::accent, QColor(0x2B, 0x2D, 0x33)};

int zoom_for(const QSize& size)
{
    // Aims at about 160 pixels for the longer side, clamped to 1 to 8: 16 px gives 10, clamped to
    // 8; 45 px gives 3; 256 px gives 0, raised to 1.
    return std::clamp(160 / std::max(size.width(), size.height()), 1, 8);
}

QSize panel_size(const QImage& image)
{
    const int zoom = zoom_for(image.size());
    // Width holds the enlarged copy, the real-size copy and three pads: 16 px at zoom 8 gives 16 *
    // 9 + 24 = 168.
    return {image.width() * (zoom + 1) + 3 * pad, image.height() * zoom + 2 * pad};
}

QSize block_size(const QImage& image)
{
    const QSize panel = panel_size(image);
    return {4 * panel.width() + 3 * pad, panel.height() + label_height};
}

void draw_block(QPainter& p, const QPoint& at, const named_image& entry)
{
    const QImage& image = entry.second;
    const int zoom = zoom_for(image.size());
    const QSize panel = panel_size(image);
    p.setPen(Qt::black);
    p.drawText(QRect(at, QSize(block_size(image).width(), label_height)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1  %2 x %3").arg(entry.first).arg(image.width()).arg(image.height()));
    int x = at.x();
    const int y = at.y() + label_height;
    for (const QColor& back : backgrounds) {
        p.fillRect(QRect(QPoint(x, y), panel), back);
        // Nearest-neighbour enlargement shows the real pixels.
        p.drawImage(QRect(x + pad, y + pad, image.width() * zoom, image.height() * zoom), image);
        // The real-size copy sits one pad to the right of the enlarged one, and both are aligned
        // at the top.
        p.drawImage(QPoint(x + 2 * pad + image.width() * zoom, y + pad), image);
        x += panel.width() + pad;
    }
}

} // namespace

std::vector<QImage> contact_sheets(const std::vector<named_image>& images)
{
    std::vector<QImage> pages;
    QPainter p;
    QPoint at(pad, pad);
    int row_height = 0;
    auto new_page = [&] {
        if (p.isActive())
            p.end();
        pages.emplace_back(page_width, page_height, QImage::Format_ARGB32_Premultiplied);
        pages.back().fill(QColor(0xE0, 0xE0, 0xE0));
        p.begin(&pages.back());
        p.setFont(text_font(12, false));
        at = QPoint(pad, pad);
        row_height = 0;
    };
    // A page exists before the loop, so an empty list still yields one blank page.
    new_page();
    for (const auto& entry : images) {
        const QSize block = block_size(entry.second);
        if (at.x() + block.width() > page_width) {
            at = QPoint(pad, at.y() + row_height + pad);
            row_height = 0;
        }
        // Checked after the row wrap, so a new page starts at the top left.
        if (at.y() + block.height() > page_height)
            new_page();
        draw_block(p, at, entry);
        // Blocks in a row are three pads apart, while rows are one pad apart.
        at.rx() += block.width() + 3 * pad;
        row_height = std::max(row_height, block.height());
    }
    // The painter must end before the pages are returned, or the last page would still be held by
    // an active painter.
    p.end();
    return pages;
}

} // namespace imagegen
