/*
 * Paints a picture that does not change by drawing it once into an ARGB image that lines up with
 * the painter's device pixels, then copying that image on later paints. A painter that is not
 * raster, or whose device transform rotates, shears or flips, gets draw run on it directly. The
 * image is made again when the area, the device transform with its phase, the size or the widget's
 * resolution differ, or after drop().
 */
#include "common/phased_picture.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <QtMath>

void PhasedPicture::paint(QPainter &painter, const QRect &area, const QWidget *widget,
                          const std::function<void(QPainter &)> &draw)
{
    const QTransform device = painter.deviceTransform();
    if (painter.paintEngine()->type() != QPaintEngine::Raster || device.type() > QTransform::TxScale
        || device.m11() <= 0 || device.m22() <= 0) {
        painter.save();
        draw(painter);
        painter.restore();
        return;
    }
    // In device pixels from the pixel the area's corner falls in.
    const QRectF at = device.mapRect(QRectF(area));
    const QPoint origin(qFloor(at.left()), qFloor(at.top()));
    const QTransform phase = device * QTransform::fromTranslate(-origin.x(), -origin.y());
    // Whole device pixels covering the mapped area: left 10.4 and right 30.6 give an origin of 10
    // and a width of 21.
    const QSize size(qCeil(at.right()) - origin.x(), qCeil(at.bottom()) - origin.y());
    const int dpm_x = qRound(widget->logicalDpiX() / 0.0254);
    const int dpm_y = qRound(widget->logicalDpiY() / 0.0254);
    if (m_picture.isNull() || m_area != area || m_phase != phase || m_picture.size() != size
        || m_picture.dotsPerMeterX() != dpm_x || m_picture.dotsPerMeterY() != dpm_y) {
        m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // Fonts take their pixel size from the device: the widget's.
        m_picture.setDotsPerMeterX(dpm_x);
        m_picture.setDotsPerMeterY(dpm_y);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        picture.setFont(widget->font());
        picture.setTransform(phase);
        draw(picture);
        m_area = area;
        m_phase = phase;
    }
    painter.save();
    // Image pixel (0,0) lands on device pixel origin at unit scale, so the kept image is copied
    // without resampling.
    painter.setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()) * device.inverted());
    painter.drawImage(QPoint(0, 0), m_picture);
    painter.restore();
}
