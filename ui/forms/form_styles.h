#pragma once
// Style sheets that several forms share.

namespace form_styles {

// Borderless text button in the text-button blue, lighter under the mouse and
// darker while pressed ("创建网站", "创建模块").
inline const char* const text_button =
    "QPushButton{\n"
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

// The strip above a page's table: no border, margin or padding.
inline const char* const top_strip = "QFrame{\n\tborder:0;\n\tmargin:0;\n\tpadding:0;\n}";

} // namespace form_styles
