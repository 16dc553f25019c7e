#pragma once
// The one dialog through which the program tells the user something or asks
// a yes/no question: a frameless modal box with an icon, a content line, an
// optional description and up to two buttons. One box per message.

#include "tarn/qt/widget.h"

#include <QDialog>
#include <QString>

#include <cstdint>

namespace Ui {
class dialog_messagebox;
}

class dialog_messagebox : public tarn::qt::Widget<QDialog> {
    Q_OBJECT

public:
    enum icon_kind : std::int32_t { alert = 0, error = 1, success = 2, warn = 3 };
    // What run() answers.
    enum answer : std::int32_t { first_button = 1, second_button = 2, dismissed = -1 };

    // center_on: the widget the box is centred on when it runs; may be null.
    explicit dialog_messagebox(QWidget* center_on);
    ~dialog_messagebox() override;

    // Fills the box, shows it modally and returns first_button or
    // second_button for the button clicked, dismissed when it was closed
    // otherwise. An empty button text
    // hides that button; an unknown kind keeps the success image.
    std::int32_t run(std::int32_t kind, const QString& title, const QString& content, const QString& description,
                     const QString& first_text, const QString& second_text);

    // Boxes titled "提示" with the single button "确认".
    static void show_warning(QWidget* center_on, const QString& content, const QString& description);
    static void show_error(QWidget* center_on, const QString& content, const QString& description);
    static void show_success(QWidget* center_on, const QString& content, const QString& description);

private:
    static void show_notice(std::int32_t kind, QWidget* center_on, const QString& content, const QString& description);

    Ui::dialog_messagebox* ui;
    std::int32_t result;
    QWidget* center_on;
};
