/*
 * Paints the hourly chart itself. show_day stores a day and repaints only on change, and
 * paintEvent scales both bar series against a rounded top. Mouse tracking maps the pointer to an
 * hour whose figures are drawn above the plot. plot_area fixes the margins that both painting and
 * hit testing use, so hour_at matches the drawn slots. hovered_ is -1 when no hour is under the
 * pointer and is reset when the pointer leaves.
 */
#include "ui/activity_chart.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QColor request_colour(0x25, 0x80, 0xF7);
const QColor error_colour(0xE3, 0x17, 0x0D);
const QColor axis_colour(0x99, 0x99, 0x99);
const QColor grid_colour(0xEE, 0xEE, 0xEE);
const QColor hover_colour(0xF0, 0xF4, 0xFB);
const QColor text_colour(0x66, 0x66, 0x66);

// A round top for the scale that the highest bar reaches at most: 1, 2 or 5
// times a power of ten, and never below 5, so an idle day shows a scale.
int scale_top(int highest)
{
    // Example: highest 37 tries 1, 2 and 5, then 10 and 20, and stops at 50; highest 0 gives 5.
    int step = 1;
    for (;;) {
        for (const int factor : {1, 2, 5}) {
            if (step * factor >= std::max(highest, 5))
                return step * factor;
        }
        step *= 10;
    }
}

} // namespace

activity_chart::activity_chart(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void activity_chart::show_day(const day_counts& day, const QDateTime& as_of, bool has_logs)
{
    // Unchanged input causes no repaint, because show_day may be called again with the same
    // figures.
    if (day == day_ && as_of_ == as_of && has_logs_ == has_logs)
        return;
    day_ = day;
    as_of_ = as_of;
    has_logs_ = has_logs;
    update();
}

QRect activity_chart::plot_area() const
{
    // Room for the scale on the left, the legend and the hour's figures
    // above, the hours below.
    return rect().adjusted(44, 28, -8, -22);
}

int activity_chart::hour_at(const QPoint& point) const
{
    const QRect plot = plot_area();
    if (!has_logs_ || !plot.contains(point))
        return -1;
    // max(1, …) avoids division by zero on a collapsed plot. Example: width 480 and an offset of
    // 100 give 100*24/480 = 5.
    return std::min(23, (point.x() - plot.left()) * 24 / std::max(1, plot.width()));
}

QString activity_chart::hour_label(int hour) const
{
    // Hour 23 is as_of's own hour and hour 0 is 23 hours earlier: with as_of at 14:35, hour 23 is
    // 14:00 and hour 0 is 15:00 of the previous day.
    return as_of_.addSecs((hour - 23) * 3600).toString(QStringLiteral("HH:00"));
}

QString activity_chart::hover_text() const
{
    if (hovered_ < 0)
        return {};
    // hovered_ is only ever set from hour_at, so here it is in 0..23.
    const hour_counts& counts = day_[static_cast<std::size_t>(hovered_)];
    return QStringLiteral("%1  请求 %2  错误 %3").arg(hour_label(hovered_)).arg(counts.requests).arg(counts.errors);
}

void activity_chart::mouseMoveEvent(QMouseEvent* event)
{
    const int hour = hour_at(event->pos());
    // Repaints only when the pointer crosses into another hour.
    if (hour != hovered_) {
        hovered_ = hour;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void activity_chart::leaveEvent(QEvent* event)
{
    if (hovered_ != -1) {
        hovered_ = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void activity_chart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    if (!has_logs_) {
        p.setPen(text_colour);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("暂无访问记录"));
        return;
    }
    const QRect plot = plot_area();
    int highest = 0;
    for (const hour_counts& hour : day_)
        highest = std::max({highest, hour.requests, hour.errors});
    // top is at least 5, so y_of never divides by zero.
    const int top = scale_top(highest);
    const double slot = plot.width() / 24.0;
    // Maps 0 to the plot's bottom and top to its top. With a height of 430 and top 50, the value
    // 20 lies 172 px above the bottom.
    const auto y_of = [&](int value) { return plot.bottom() - plot.height() * static_cast<double>(value) / top; };

    // The scale: 0, half and the top, with their lines.
    for (const int value : {0, top / 2, top}) {
        // top/2 is integer division: a top of 5 labels 0, 2 and 5.
        const int y = static_cast<int>(y_of(value));
        p.setPen(value == 0 ? axis_colour : grid_colour);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(text_colour);
        p.drawText(QRect(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(value));
    }
    if (hovered_ >= 0)
        p.fillRect(QRectF(plot.left() + hovered_ * slot, plot.top(), slot, plot.height()), hover_colour);
    for (int hour = 0; hour < 24; ++hour) {
        const hour_counts& counts = day_[static_cast<std::size_t>(hour)];
        const double left = plot.left() + hour * slot;
        // Each bar is 35% of the slot. Requests start at 12% and errors at 53%, which leaves 12%
        // free on the right.
        const double bar = slot * 0.35;
        const double requests_top = y_of(counts.requests);
        const double errors_top = y_of(counts.errors);
        p.fillRect(QRectF(left + slot * 0.12, requests_top, bar, plot.bottom() - requests_top), request_colour);
        p.fillRect(QRectF(left + slot * 0.53, errors_top, bar, plot.bottom() - errors_top), error_colour);
        // Every third hour is named, the current one last.
        if ((23 - hour) % 3 == 0) {
            p.setPen(text_colour);
            // The box is three slots wide and centred on the hour's slot, so labels for hours 23,
            // 20, … 2 do not clip.
            p.drawText(QRectF(left - slot, plot.bottom() + 4, 3 * slot, 16), Qt::AlignHCenter | Qt::AlignTop,
                       hour_label(hour));
        }
    }

    // The legend on the left above the bars, the hovered hour's figures on
    // the right.
    const QFontMetrics metrics(font());
    int x = plot.left();
    for (const auto& [colour, name] :
         {std::pair<QColor, QString>{request_colour, QStringLiteral("请求")}, {error_colour, QStringLiteral("错误")}}) {
        p.fillRect(QRect(x, 8, 10, 10), colour);
        p.setPen(text_colour);
        p.drawText(QPoint(x + 14, 8 + metrics.ascent() - 1), name);
        // Steps past the 10 px swatch and 4 px gap, the name, and a further 14 px before the next
        // entry.
        x += 14 + metrics.horizontalAdvance(name) + 14;
    }
    // Right-aligned in the top strip; with no hovered hour the text is empty and nothing is drawn.
    p.drawText(QRect(plot.left(), 4, plot.width(), 18), Qt::AlignRight | Qt::AlignVCenter, hover_text());
}
