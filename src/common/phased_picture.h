#ifndef PHASED_PICTURE_H
#define PHASED_PICTURE_H

#include <QImage>
#include <QRect>
#include <QTransform>

#include <functional>

class QPainter;
class QWidget;

// A picture that does not change from paint to paint (a dial's face, a
// style sheet's stretched image). On the screen it is kept as device pixels
// made at the painter's own scale and sub-pixel phase, and copied pixel for
// pixel instead of being drawn (or resampled) again; made anew when the
// area, scale, phase or resolution differs, or after drop().
class PhasedPicture
{
public:
    // Paints what `draw` paints over `area` (the painter's logical
    // coordinates). Fonts take their size from `widget`'s resolution and its
    // font. A printer or a recording gets `draw` itself.
    void paint(QPainter &painter, const QRect &area, const QWidget *widget,
               const std::function<void(QPainter &)> &draw);
    // What was kept no longer shows what `draw` paints.
    void drop() { m_picture = QImage(); }

private:
    QImage m_picture;
    QRect m_area;
    QTransform m_phase;
};

#endif
