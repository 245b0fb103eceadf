#pragma once
// The program's brand pictures, drawn from the SVG pictures in the resources
// folder so that they are sharp at any size (afresh at every call; the window
// icon's once per process, when first needed): the
// logo (plain for light backgrounds, or with a white outline for dark and
// purple ones), the window icon and the start-up splash picture. Part of the
// theme module: callers write brand::logo_pixmap.

#include "core/base/places.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace ilvor::brand {

// The program's mark in purple on a transparent background, for light backgrounds.
inline const QString MARK = places::RESOURCES + QStringLiteral("/ilvor-mark.svg");
// The same mark with less detail, for small sizes.
inline const QString MARK_SMALL = places::RESOURCES + QStringLiteral("/ilvor-mark-small.svg");
// The icon picture: the mark on a purple tile.
inline const QString LOGO = places::RESOURCES + QStringLiteral("/ilvor-logo.svg");
// The icon picture with less detail, for small sizes.
inline const QString LOGO_SMALL = places::RESOURCES + QStringLiteral("/ilvor-logo-small.svg");

// The logo, size by size device pixels. With the outline it is drawn a little
// smaller and ringed in white, for dark and purple backgrounds. A missing
// picture file gives a transparent pixmap, never an error.
QPixmap logo_pixmap(int size, bool outline = false);

// The window icon, with pictures of 16, 24, 32, 48, 64, 128 and 256 pixels.
// They are drawn when a picture of the icon is first asked for, once per process.
QIcon app_icon();

// The 640 by 320 picture shown while the program loads.
QPixmap splash_pixmap();

namespace detail {
// The SVG picture drawn into a transparent size by size square (premultiplied
// ARGB), leaving a margin of inset pixels on every side.
QImage render(const QString& svg, int size, double inset = 0);
// The image ringed with a white outline ring pixels wide, cut off at its edges.
QImage white_border(const QImage& image, double ring);
}  // namespace detail

}  // namespace ilvor::brand
