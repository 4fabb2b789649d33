#include "frame/kept_background.h"

#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <QtMath>

namespace frame {

namespace {

const char k_keeper[] = "frame_background_keeper";

class BackgroundKeeper : public QObject
{
public:
    explicit BackgroundKeeper(QWidget *widget) : QObject(widget)
    {
        setObjectName(QLatin1String(k_keeper));
        widget->installEventFilter(this);
        // The background is painted here, in the widget's paint event,
        // instead of by the widget's own background pass.
        widget->setAttribute(Qt::WA_NoSystemBackground);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent())
            return false;
        switch (event->type()) {
        // Whatever a style sheet's rule may follow: a new state is drawn anew.
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::Resize:
        case QEvent::ScreenChangeInternal:
        case QEvent::EnabledChange:
        case QEvent::ActivationChange:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::DynamicPropertyChange:
        case QEvent::LayoutDirectionChange:
            m_picture = QImage();
            break;
        case QEvent::Paint:
            paint(static_cast<QWidget *>(watched));
            break;
        default:
            break;
        }
        return false;   // the widget's own paint follows, over the background
    }

private:
    static void draw_style(QPainter &painter, QWidget *widget)
    {
        QStyleOption option;
        option.initFrom(widget);
        widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
    }

    void paint(QWidget *widget)
    {
        if (!widget->testAttribute(Qt::WA_StyledBackground))
            return;   // nothing of the style's to paint
        QPainter painter(widget);
        const QTransform device = painter.deviceTransform();
        if (painter.paintEngine()->type() != QPaintEngine::Raster || device.type() > QTransform::TxScale
            || device.m11() <= 0 || device.m22() <= 0) {
            draw_style(painter, widget);   // a printer or a recording gets the style itself
            return;
        }
        // In device pixels from the pixel the widget's corner falls in; made
        // again when the widget lands at another sub-pixel phase.
        const QRectF area = device.mapRect(QRectF(widget->rect()));
        const QPoint origin(qFloor(area.left()), qFloor(area.top()));
        const QTransform phase = device * QTransform::fromTranslate(-origin.x(), -origin.y());
        const QSize size(qCeil(area.right()) - origin.x(), qCeil(area.bottom()) - origin.y());
        if (m_picture.isNull() || m_picture.size() != size || m_phase != phase) {
            m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
            m_picture.setDotsPerMeterX(qRound(widget->logicalDpiX() / 0.0254));
            m_picture.setDotsPerMeterY(qRound(widget->logicalDpiY() / 0.0254));
            m_picture.fill(Qt::transparent);
            QPainter picture(&m_picture);
            picture.setTransform(phase);
            draw_style(picture, widget);
            m_phase = phase;
        }
        painter.setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()) * device.inverted());
        painter.drawImage(QPoint(0, 0), m_picture);
    }

    QImage m_picture;
    QTransform m_phase;
};

}

void keep_background(QWidget *widget)
{
    if (!widget || widget->findChild<QObject *>(QLatin1String(k_keeper), Qt::FindDirectChildrenOnly))
        return;
    new BackgroundKeeper(widget);
}

}
