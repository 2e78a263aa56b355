#pragma once

// Painting barcode pictures with QPainter (QtGui only).

#include <QRectF>

#include "barcode/picture.h"

class QPainter;

namespace rotu::barcode {

// Draws `picture` stretched over `target`, in the painter's coordinates: the picture's Width by
// Height logical units map onto the rectangle, bars, digits and all, the way owners show the
// encoder's picture in a control's rectangle on screen and on paper. An empty picture draws
// nothing. Text needs a QGuiApplication.
void PaintPicture(QPainter& painter, const Picture& picture, const QRectF& target);

}  // namespace rotu::barcode
