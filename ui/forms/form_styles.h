#pragma once
// Style sheets that several forms share.

#include <QString>

namespace form_styles {

// Borderless text button in the text-button blue, lighter under the mouse and
// darker while pressed ("创建网站", "创建模块").
inline const char* const text_button = "QPushButton{\n"
                                       "\tborder:0;\n"
                                       "\tbackground:none;\n"
                                       "\tcolor:#1296DB;\n"
                                       "}\n"
                                       "QPushButton:hover{\n"
                                       "\tcolor:rgb(20, 170, 244);\n"
                                       "}\n"
                                       "QPushButton:pressed{\n"
                                       "\tcolor:rgb(14, 122, 176);\n"
                                       "}";

// Borderless table whose selected row keeps its grey text on a light grey.
inline const char* const table =
    "QTableWidget{color: rgb(131, 131, 131);border:0;outline: none;}"
    "QTableWidget::item:selected { color: rgb(131, 131, 131);background-color: #F2F2F2; outline: none; }";

// The plain grey header of a dialog's table.
inline const char* const table_header =
    "QHeaderView::section { font-weight: normal;color:#666666;background-color: #F5F5F5; border: none;"
    "font: 9pt \"微软雅黑\";}";

// The strip above a page's table: no border, margin or padding.
inline const char* const top_strip = "QFrame{\n\tborder:0;\n\tmargin:0;\n\tpadding:0;\n}";

// A white button outlined in grey: `normal` is its style in the normal
// state; the outline turns blue under the mouse, and the button grey while
// pressed (the message box's buttons, "安装").
inline QString outlined_button(const char* normal)
{
    return QString::fromUtf8(normal)
        + QString::fromUtf8("QPushButton:hover{\n"
                            "\tborder:1px solid #2580F7;\n"
                            "}\n"
                            "QPushButton:pressed{\n"
                            "\tborder:1px solid #2580F7;\n"
                            "\tbackground-color: rgb(231, 231, 231);\n"
                            "}");
}

// A button drawn by its image alone, on a transparent ground: the switches
// of the table rows and the row's menu button.
inline QString image_button(const QString& image)
{
    return QStringLiteral("QPushButton{background-color:transparent;border:0;margin:0;padding:0;"
                          "background-image:url(%1);}")
        .arg(image);
}

// The same, showing `hover_image` under the mouse.
inline QString image_button(const QString& image, const QString& hover_image)
{
    return image_button(image) + QStringLiteral("\nQPushButton:hover{background-image:url(%1);}").arg(hover_image);
}

} // namespace form_styles
