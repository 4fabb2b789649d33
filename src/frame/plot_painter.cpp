#include "frame/plot_painter.h"

#include "common/bench_switch.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <cmath>
#include <qcustomplot.h>

// The QCustomPlot the painter was written for and tested against. Its
// members are reached by name, so another version that renamed them would
// not compile; one that kept them but changed what its paint event or its
// buffers do would paint wrong. Any other version keeps its own paint.
#if defined(QCUSTOMPLOT_VERSION) && QCUSTOMPLOT_VERSION == 0x020100
#define FRAME_PLOT_PAINTER 1
#else
#define FRAME_PLOT_PAINTER 0
#endif

namespace frame {

namespace {

const char k_plot_painter[] = "frame_plot_painter";

#if FRAME_PLOT_PAINTER

// The plot's protected members, reached through pointers to members.
struct PlotMembers : QCustomPlot
{
    static QBrush QCustomPlot::*brush() { return &PlotMembers::mBackgroundBrush; }
    static QPixmap QCustomPlot::*picture() { return &PlotMembers::mBackgroundPixmap; }
    static QList<QSharedPointer<QCPAbstractPaintBuffer>> QCustomPlot::*buffers() { return &PlotMembers::mPaintBuffers; }
};

// The colour under the whole plot when that is one opaque colour; invalid
// otherwise (a picture, a pattern, a see-through brush).
QColor plain_background(const QCustomPlot *plot)
{
    const QBrush &brush = plot->*PlotMembers::brush();
    if (brush.style() != Qt::SolidPattern || !brush.isOpaque() || !(plot->*PlotMembers::picture()).isNull())
        return QColor();
    return brush.color();
}

// The plot's bottom buffer, cleared to the plot's background colour where
// that is one opaque colour instead of to transparent. Every replot cleared
// each buffer, and every paint filled the plot's background and blended the
// buffers over it: three passes over the whole plot besides the copy. An
// opaque buffer is copied as it is, with nothing under it.
class OpaqueBuffer : public QCPPaintBufferPixmap
{
public:
    OpaqueBuffer(QCustomPlot *plot, const QSize &size, double ratio) : QCPPaintBufferPixmap(size, ratio), m_plot(plot) {}

    void clear(const QColor &color) override
    {
        const QColor under = m_plot && color.alpha() == 0 ? plain_background(m_plot) : QColor();
        if (!under.isValid()) {
            QCPPaintBufferPixmap::clear(color);
            return;
        }
        if (mBuffer.hasAlphaChannel())
            reallocateBuffer();   // a fresh pixmap has no alpha channel, so copying it is a plain copy
        mBuffer.fill(under);
    }

    bool opaque() const { return !mBuffer.isNull() && !mBuffer.hasAlphaChannel(); }

private:
    QPointer<QCustomPlot> m_plot;
};

// Paints the plot from its buffers, pixel for pixel.
// - The plot's own paint copies its buffers with the painter's scale. At a
//   fractional device pixel ratio (PassThrough high-DPI scaling: 1.04 on a
//   100 dpi screen, 1.25, 1.5) that is a resampling of the whole plot at
//   every reading. The buffers are already at device pixels: they are copied
//   pixel for pixel, over the background brush so that the half pixel at an
//   edge is painted too.
// - An opaque bottom buffer is copied without the background under it, at
//   any ratio; only the partly covered edge pixels get the brush.
// - The buffers of buffered layers that hold nothing are skipped.
class PlotPainter : public QObject
{
public:
    explicit PlotPainter(QCustomPlot *plot) : QObject(plot)
    {
        setObjectName(QLatin1String(k_plot_painter));
        // One buffer for all layers: the windows draw nothing on the overlay
        // (it only speeds up a selection rectangle, which they do not use),
        // and its buffer was cleared and copied at every replot.
        if (QCPLayer *overlay = plot->layer(QStringLiteral("overlay")))
            overlay->setMode(QCPLayer::lmLogical);
        QList<QSharedPointer<QCPAbstractPaintBuffer>> &buffers = plot->*PlotMembers::buffers();
        if (!plot->openGl() && (buffers.isEmpty() || !dynamic_cast<OpaqueBuffer *>(buffers.first().data()))) {
            QSharedPointer<QCPAbstractPaintBuffer> own(
                new OpaqueBuffer(plot, plot->viewport().size(), plot->bufferDevicePixelRatio()));
            own->clear(Qt::transparent);
            if (buffers.isEmpty()) {
                buffers.append(own);
            } else {
                buffers.first() = own;   // blank until the replot that follows has drawn into it
                plot->replot(QCustomPlot::rpQueuedReplot);
            }
        }
        plot->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || watched != parent())
            return false;
        const bool painted = paint(static_cast<QCustomPlot *>(watched));
        ++(painted ? m_paints.painted : m_paints.left);
        return painted;
    }

    PlotPaints paints() const { return m_paints; }

private:
    PlotPaints m_paints;

    struct Layer : QCPLayer
    {
        static QWeakPointer<QCPAbstractPaintBuffer> QCPLayer::*buffer() { return &Layer::mPaintBuffer; }
    };

    static bool paint(QCustomPlot *plot)
    {
        const qreal ratio = plot->devicePixelRatioF();
        if (plot->bufferDevicePixelRatio() != ratio || plot->openGl() || !(plot->*PlotMembers::picture()).isNull())
            return false;
        // Buffers of buffered layers with nothing to draw stay transparent.
        QSet<const QCPAbstractPaintBuffer *> empty;
        for (int i = 0; i < plot->layerCount(); ++i) {
            QCPLayer *layer = plot->layer(i);
            if (layer->mode() == QCPLayer::lmBuffered && (layer->children().isEmpty() || !layer->visible()))
                empty.insert((layer->*Layer::buffer()).toStrongRef().data());
        }
        const QList<QSharedPointer<QCPAbstractPaintBuffer>> &buffers = plot->*PlotMembers::buffers();
        const auto *bottom = buffers.isEmpty() ? nullptr : dynamic_cast<const OpaqueBuffer *>(buffers.first().data());
        const bool opaque = bottom && bottom->opaque() && bottom->size() == plot->viewport().size();
        if (ratio == qRound(ratio) && !opaque)
            return false;   // the plot's own paint is as fast
        QVector<const QPixmap *> pixmaps;
        for (const QSharedPointer<QCPAbstractPaintBuffer> &b : buffers) {
            const auto *buffer = dynamic_cast<const QCPPaintBufferPixmap *>(b.data());
            if (!buffer)
                return false;
            if (!empty.contains(buffer))
                pixmaps.append(&(buffer->*Buffer::pixmap()));
        }
        QPainter painter(plot);
        // In device pixels, from the device pixel nearest the plot's corner:
        // fills and copies on whole pixels take the plain fast paths.
        const QTransform device = painter.deviceTransform();
        const qreal dx = std::round(device.dx()), dy = std::round(device.dy());
        painter.setWorldTransform(QTransform(1 / ratio, 0, 0, 1 / ratio, (dx - device.dx()) / ratio,
                                             (dy - device.dy()) / ratio));
        const QBrush &brush = plot->*PlotMembers::brush();
        if (brush.style() != Qt::NoBrush) {
            // The edge pixels the plot only partly covers are painted too.
            const QRect all = QTransform::fromScale(ratio, ratio).mapRect(QRectF(plot->viewport())).toAlignedRect();
            QRegion under(all.adjusted(-1, -1, 1, 1));
            if (opaque)
                under -= QRegion((bottom->*Buffer::pixmap()).rect());
            for (const QRect &r : under)
                painter.fillRect(r, brush);
        }
        for (const QPixmap *pixmap : qAsConst(pixmaps))
            painter.drawPixmap(QRectF(pixmap->rect()), *pixmap, QRectF(pixmap->rect()));
        return true;
    }

    struct Buffer : QCPPaintBufferPixmap
    {
        static QPixmap QCPPaintBufferPixmap::*pixmap() { return &Buffer::mBuffer; }
    };
};

#endif

}

bool plot_painter_built()
{
    return FRAME_PLOT_PAINTER;
}

PlotPaints plot_paints(const QCustomPlot *plot)
{
#if FRAME_PLOT_PAINTER
    if (plot)
        if (QObject *p = plot->findChild<QObject *>(QLatin1String(k_plot_painter), Qt::FindDirectChildrenOnly))
            return static_cast<PlotPainter *>(p)->paints();
#else
    Q_UNUSED(plot)
#endif
    return PlotPaints();
}

void replot_soon(QCustomPlot *plot)
{
    if (!plot)
        return;
    paint_with_window(plot);
    plot->replot(bench_switch::off("replot_soon") ? QCustomPlot::rpRefreshHint : QCustomPlot::rpQueuedReplot);
}

void paint_with_window(QCustomPlot *plot)
{
    if (!plot)
        return;
    plot->setPlottingHint(QCP::phImmediateRefresh, false);
    // The plot fills its whole area (its background is an opaque white), so
    // the frames and the window behind it need not paint their backgrounds
    // under it at every redraw.
    plot->setAttribute(Qt::WA_OpaquePaintEvent);
#if FRAME_PLOT_PAINTER
    if (!plot->findChild<QObject *>(QLatin1String(k_plot_painter), Qt::FindDirectChildrenOnly)
        && !bench_switch::off("plot_painter"))
        new PlotPainter(plot);
#endif
}

}
