#include "ui/form_fonts.h"

#include "tarn/map_ahead.h"
#include "tarn/processor.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

#include <fontconfig/fontconfig.h>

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

form_fonts_preload::form_fonts_preload(std::function<void()> meanwhile)
    // Started on the GUI thread's processor, it would take turns with the
    // application object's making there while another one idles.
    : thread_(tarn::current_processor(), [this, meanwhile = std::move(meanwhile)] { run(meanwhile); })
{}

void form_fonts_preload::run(const std::function<void()>& meanwhile)
{
    // Ahead of the GUI thread, which is about to run them for the first
    // time: building, polishing and laying out the first window.
    tarn::map_ahead({"libQt5Widgets.so", "libQt5Gui.so", "libharfbuzz.so", "libfreetype.so", "libpng16.so"});
    // A thread that asked fontconfig before this load ends would load
    // the configuration again, and fontconfig would keep whichever load
    // ended first. Building the forms asks for no font; their first
    // text is laid out when the main window is first shown, and
    // start-up shows it only after `meanwhile` has ended.
    FcInit();
    if (meanwhile)
        meanwhile();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stage_ != stage::waiting; });
        if (stage_ == stage::dropped)
            return;
    }
    // The database, then each form family resolved with its fallbacks,
    // as the first texts measured will need them. Qt keeps fallbacks by
    // script: those of digits and signs, of Chinese and of Latin texts.
    QFontDatabase().families();
    for (const char* family : {form_font_family, heading_font_family}) {
        const QFontMetrics metrics(QFont(QString::fromUtf8(family), 9));
        metrics.height();
        for (const char32_t sample : {U'控', U'V'})
            metrics.inFontUcs4(sample);
    }
}

form_fonts_preload::~form_fonts_preload()
{
    finish();
}

void form_fonts_preload::application_ready()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stage_ = stage::ready;
    }
    changed_.notify_all();
}

void form_fonts_preload::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stage_ == stage::waiting)
            stage_ = stage::dropped;
    }
    changed_.notify_all();
    thread_.join();
}
