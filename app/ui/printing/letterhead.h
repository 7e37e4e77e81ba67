// The letterhead picture at the head of the printouts (report grid,
// information sheets, status report, graph pages), and the program's gauge
// mark that it and the start-up pictures draw.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace vel::pictures {

// The gauge mark of the program: a caliper jaw over a scale, in rectangle r.
void drawMark(QPainter& p, const QRectF& r, const QColor& colour);

// 5730 x 900 twips (382 x 60 pixels).
QPixmap letterhead();

}  // namespace vel::pictures
