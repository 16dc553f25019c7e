// Paints every embedded image into a directory, the same bytes on every run.
//   imagegen <output-dir> [--sheets <prefix>]
//   imagegen --app-icons <output-dir>
// With --sheets it also writes <prefix>-<n>.png contact sheets for review;
// --app-icons paints the product mark for the desktop's icon theme instead.

#include "app_icons.h"
#include "contact_sheet.h"
#include "image_table.h"
#include "text_font.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int dots_per_metre = 3780; // 96 dpi, fixed so the PNG header never varies

QImage render(const imagegen::image_spec& spec)
{
    // Starts fully transparent, so any pixel a painter leaves untouched stays clear in the PNG.
    QImage canvas(spec.size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDotsPerMeterX(dots_per_metre);
    canvas.setDotsPerMeterY(dots_per_metre);
    QPainter p(&canvas);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    spec.paint(p, QSizeF(spec.size));
    // The painter must be ended before the conversion, so that every stroke is already on the
    // canvas.
    p.end();
    // Painting runs on premultiplied pixels; the result is converted to straight ARGB before it is
    // written.
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

bool save(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "png");
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "imagegen: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Only three argument shapes are accepted: one directory; a directory, "--sheets" and a
    // prefix; or "--app-icons" and a directory.
    const bool with_sheets = args.size() == 3 && args[1] == QLatin1String("--sheets");
    const bool app_icons = args.size() == 2 && args[0] == QLatin1String("--app-icons");
    if (args.size() != 1 && !with_sheets && !app_icons) {
        std::fprintf(stderr,
                     "usage: imagegen <output-dir> [--sheets <prefix>]\n"
                     "       imagegen --app-icons <output-dir>\n");
        // A wrong argument shape exits with 2, while failures during the run exit with 1.
        return 2;
    }
    // Checked before anything is painted, so no image is written with a substitute typeface.
    if (!imagegen::text_font_installed()) {
        std::fprintf(stderr, "imagegen: the font \"%s\" is not installed\n", imagegen::text_family);
        return 1;
    }
    // In icon mode the directory is the second argument, because the flag comes first.
    const QDir out(app_icons ? args[1] : args[0]);
    std::vector<imagegen::named_image> rendered;
    for (const auto& spec : app_icons ? imagegen::app_icon_table() : imagegen::image_table()) {
        const QString path = out.filePath(spec.name);
        // Creates the folder of the file rather than only out, so a name with directory parts
        // still gets its folders.
        if (!QDir().mkpath(QFileInfo(path).path())) {
            std::fprintf(stderr, "imagegen: cannot create the folder of %s\n", qPrintable(path));
            return 1;
        }
        // Every image is kept after it is saved, because the contact sheets are built from all of
        // them.
        rendered.emplace_back(spec.name, render(spec));
        if (!save(rendered.back().second, path))
            return 1;
    }
    if (with_sheets) {
        // Sheets are numbered from 1: a prefix "review" gives review-1.png, review-2.png and so
        // on.
        int n = 0;
        for (const QImage& page : imagegen::contact_sheets(rendered))
            if (!save(page, QStringLiteral("%1-%2.png").arg(args[2]).arg(++n)))
                return 1;
    }
    std::printf("imagegen: %zu images in %s\n", rendered.size(), qPrintable(out.absolutePath()));
    return 0;
}
