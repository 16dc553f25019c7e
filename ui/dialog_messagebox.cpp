/*
 * Builds the message box from its form, wires its three buttons and, in run(), fills the box and
 * shows it modally; the static helpers build a throwaway box for each notice. A click on btn_1 or
 * btn_2 records an answer in result before closing. The title bar's close button closes without
 * touching result, so run() then returns the constructor's dismissed.
 */
#include "ui/dialog_messagebox.h"

#include "ui/center_over.h"
#include "ui/forms/ui_dialog_messagebox.h"

namespace {

// Maps an icon kind to the icon label's style sheet; any other value yields an empty string, which
// run() takes as leaving the label's style as the form set it.
QString icon_style(std::int32_t kind)
{
    switch (kind) {
    case dialog_messagebox::alert:
        return QStringLiteral("background-image: url(:/icon_alert.png);");
    case dialog_messagebox::error:
        return QStringLiteral("background-image: url(:/icon_error.png);");
    case dialog_messagebox::success:
        return QStringLiteral("background-image: url(:/icon_success.png);");
    case dialog_messagebox::warn:
        return QStringLiteral("background-image: url(:/icon_warn.png);");
    default:
        return QString();
    }
}

} // namespace

dialog_messagebox::dialog_messagebox(QWidget* center_on)
    : tarn::qt::Widget<QDialog>(nullptr), ui(new Ui::dialog_messagebox), result(dismissed), center_on(center_on)
{
    // setupUi must come first, because the frame, icon and shadow calls and the lines below work
    // on widgets it creates.
    ui->setupUi(this);
    make_frameless(30);
    use_desktop_icon(windowIcon());
    cast_shadow();

    ui->label_desc->setWordWrap(true);
    // Pinning the description label at its form width makes a long description wrap onto more
    // lines instead of widening the label.
    ui->label_desc->setFixedWidth(ui->label_desc->width());

    connect(ui->btn_close, &QPushButton::clicked, this, [this] { close(); });
    connect(ui->btn_1, &QPushButton::clicked, this, [this] {
        result = first_button;
        close();
    });
    connect(ui->btn_2, &QPushButton::clicked, this, [this] {
        result = second_button;
        close();
    });
}

dialog_messagebox::~dialog_messagebox()
{
    delete ui;
}

std::int32_t dialog_messagebox::run(std::int32_t kind, const QString& title, const QString& content,
                                    const QString& description, const QString& first_text, const QString& second_text)
{
    center_over(this, center_on);

    setWindowTitle(title);
    ui->label_title->setText(title);
    ui->label_content->setText(content);
    ui->label_desc->setText(description);
    ui->btn_1->setText(first_text);
    ui->btn_2->setText(second_text);

    // Hidden buttons leave the others where they are.
    if (ui->btn_1->text().isEmpty())
        ui->btn_1->hide();
    if (ui->btn_2->text().isEmpty())
        ui->btn_2->hide();

    // With no description, its label is hidden and the content line is moved to the fixed point
    // (110, 40) in the box.
    if (description.isEmpty()) {
        ui->label_desc->hide();
        ui->label_content->move(110, 40);
    }

    const QString style = icon_style(kind);
    if (!style.isEmpty())
        ui->label_icon->setStyleSheet(style);

    // exec() blocks until the box closes, and by then a button's lambda may have replaced result.
    exec();
    return result;
}

void dialog_messagebox::show_notice(std::int32_t kind, QWidget* center_on, const QString& content,
                                    const QString& description)
{
    dialog_messagebox box(center_on);
    // The empty first text hides btn_1, so only "确认" shows. The answer is dropped, and the box on
    // the stack is destroyed when this returns.
    box.run(kind, QStringLiteral("提示"), content, description, QString(), QStringLiteral("确认"));
}

void dialog_messagebox::show_warning(QWidget* center_on, const QString& content, const QString& description)
{
    show_notice(warn, center_on, content, description);
}

void dialog_messagebox::show_error(QWidget* center_on, const QString& content, const QString& description)
{
    show_notice(error, center_on, content, description);
}

void dialog_messagebox::show_success(QWidget* center_on, const QString& content, const QString& description)
{
    show_notice(success, center_on, content, description);
}
