#pragma once
// Horizontal header of every table: keeps a pressed section's text from
// turning bold when the table highlights it.

#include <QHeaderView>

class CustomHeaderView : public QHeaderView {
    Q_OBJECT

public:
    CustomHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~CustomHeaderView() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
