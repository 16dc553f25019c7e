#pragma once
// A module's icon from the bytes its download server sent. The image's
// declared size is read before anything is decoded: above 1024 x 1024 it is
// refused, so that a small file cannot ask for gigabytes of pixels.
// User-interface thread (QPixmap).

#include <QByteArray>
#include <QPixmap>

// The decoded icon; the default module icon for empty bytes and for an
// image declared larger than 1024 x 1024; a null pixmap for bytes that are
// no image.
QPixmap module_icon(const QByteArray& bytes);
