#pragma once
// The dashboard's chart of a day: requests and errors per hour over the 24
// hours ending with the current one, two bars per hour, drawn by the widget
// itself. The hour under the mouse is marked and its figures are written
// above the bars. Without any log database it says "暂无访问记录".
//
// User-interface thread; it paints what it was given and reads nothing.

#include "app/log_activity.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class activity_chart : public QWidget {
    Q_OBJECT

public:
    explicit activity_chart(QWidget* parent);

    // The day ending with the hour of `as_of`; `has_logs` false when no site
    // logs into a database.
    void show_day(const day_counts& day, const QDateTime& as_of, bool has_logs);
    // What the chart writes for the hour under the mouse; empty for none.
    QString hover_text() const;
    // The hour (0 the oldest, 23 the current one) at a point; -1 outside
    // the bars.
    int hour_at(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect plot_area() const;
    // The hour's start, "HH:00".
    QString hour_label(int hour) const;

    day_counts day_{};
    QDateTime as_of_;
    bool has_logs_ = false;
    int hovered_ = -1;
};
