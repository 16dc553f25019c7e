#include "ui/form_fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace {

const char* const form_font_family = "微软雅黑";
const char* const heading_font_family = "黑体";

} // namespace

void use_form_fonts()
{
    const QString installed = QStringLiteral("WenQuanYi Micro Hei");
    const QString form_font = QString::fromUtf8(form_font_family);
    QFont::insertSubstitution(form_font, installed);
    QFont::insertSubstitution(QString::fromUtf8(heading_font_family), installed);
    QApplication::setFont(QFont(form_font, 9));
}

form_fonts_preload::~form_fonts_preload()
{
    finish();
}

void form_fonts_preload::finish()
{
    if (thread_.joinable())
        thread_.join();
}

void form_fonts_preload::application_ready()
{
    if (thread_.joinable())
        return;
    // Made now rather than woken now: a woken thread may be run on the
    // waker's processor first, and hold back the window's building.
    thread_ = std::thread([] {
        // The database (fontconfig loads under it), then each form family
        // resolved with its fallbacks, as the first texts measured will
        // need them.
        QFontDatabase().families();
        for (const char* family : {form_font_family, heading_font_family})
            QFontMetrics(QFont(QString::fromUtf8(family), 9)).height();
    });
}
