/*
 * Maps both form fonts onto the installed family, then sets the 9-point form font as the
 * application default.
 */
#include "ui/form_fonts.h"

#include <QApplication>
#include <QFont>
#include <QString>

void use_form_fonts()
{
    const QString installed = QStringLiteral("WenQuanYi Micro Hei");
    const QString form_font = QStringLiteral("微软雅黑");
    QFont::insertSubstitution(form_font, installed);
    QFont::insertSubstitution(QStringLiteral("黑体"), installed);
    QApplication::setFont(QFont(form_font, 9));
}
