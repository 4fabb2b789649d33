#include "frame/kept_background.h"

#include "common/phased_picture.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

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
            m_picture.drop();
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
        m_picture.paint(painter, widget->rect(), widget, [widget](QPainter &p) { draw_style(p, widget); });
    }

    PhasedPicture m_picture;
};

}

void keep_background(QWidget *widget)
{
    if (!widget || widget->findChild<QObject *>(QLatin1String(k_keeper), Qt::FindDirectChildrenOnly))
        return;
    new BackgroundKeeper(widget);
}

}
