#include "frame/kept_background.h"

#include "common/bench_switch.h"
#include "common/phased_picture.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVariant>
#include <QVector>
#include <QWidget>

namespace frame {

namespace {

const char k_keeper[] = "frame_background_keeper";

// Everything the style's picture of the widget follows, read at each paint:
// the style option (rectangle, state - enabled, active window, focus, hover
// -, direction, palette, font); the style; what its style sheet rules may
// select on: the sheets of the application, the widget and each ancestor,
// the ancestors themselves, the widget's name and dynamic properties. The
// scale and sub-pixel phase are the kept picture's own.
struct Look
{
    QRect rect;
    int state = 0;
    int direction = 0;
    QPalette palette;
    QFont font;
    const QStyle *style = nullptr;
    const QStyle *app_style = nullptr;
    QString app_sheet;
    QString name;
    QVector<const QObject *> ancestors;
    QStringList sheets;
    QVector<QVariant> properties;

    bool operator==(const Look &o) const
    {
        return rect == o.rect && state == o.state && direction == o.direction && style == o.style
            && app_style == o.app_style && ancestors == o.ancestors && palette == o.palette && font == o.font
            && name == o.name && properties == o.properties && sheets == o.sheets && app_sheet == o.app_sheet;
    }
    bool operator!=(const Look &o) const { return !(*this == o); }
};

Look look_of(const QWidget *widget, const QStyleOption &option)
{
    Look l;
    l.rect = option.rect;
    l.state = int(option.state);
    l.direction = int(option.direction);
    l.palette = option.palette;
    l.font = widget->font();
    l.style = widget->style();
    l.app_style = QApplication::style();
    l.app_sheet = qApp->styleSheet();
    l.name = widget->objectName();
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        l.ancestors.append(w);
        l.sheets.append(w->styleSheet());
    }
    for (const QByteArray &p : widget->dynamicPropertyNames())
        l.properties << QVariant(p) << widget->property(p.constData());
    return l;
}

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
        if (watched == parent() && event->type() == QEvent::Paint)
            paint(static_cast<QWidget *>(watched));
        return false;   // the widget's own paint follows, over the background
    }

private:
    void paint(QWidget *widget)
    {
        if (!widget->testAttribute(Qt::WA_StyledBackground))
            return;   // nothing of the style's to paint
        QStyleOption option;
        option.initFrom(widget);
        Look now = look_of(widget, option);
        if (now != m_look) {
            m_picture.drop();
            m_look = std::move(now);
        }
        QPainter painter(widget);
        m_picture.paint(painter, widget->rect(), widget, [&](QPainter &p) {
            widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &p, widget);
        });
    }

    PhasedPicture m_picture;
    Look m_look;
};

}

void keep_background(QWidget *widget)
{
    if (!widget || bench_switch::off("kept_background")
        || widget->findChild<QObject *>(QLatin1String(k_keeper), Qt::FindDirectChildrenOnly))
        return;
    new BackgroundKeeper(widget);
}

}
