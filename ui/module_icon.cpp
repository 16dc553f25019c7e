/*
 * Decodes a module icon with QImageReader, checking the header's declared size before decoding any
 * pixels. Empty bytes and oversized declarations fall back to the bundled default.
 */
#include "ui/module_icon.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

constexpr int max_icon_side = 1024;

QPixmap default_icon()
{
    return QPixmap(QStringLiteral("://icon_module_35_35.png"));
}

} // namespace

QPixmap module_icon(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return default_icon();
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QSize declared = reader.size();
    // An unreadable header gives an invalid size of -1 by -1, which passes this test and is caught
    // below.
    if (declared.width() > max_icon_side || declared.height() > max_icon_side)
        return default_icon();
    // Bytes that are no image show no picture, as they always have.
    if (!declared.isValid())
        return QPixmap();
    return QPixmap::fromImage(reader.read());
}
