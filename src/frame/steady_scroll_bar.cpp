#include "frame/steady_scroll_bar.h"

#include "common/bench_switch.h"

#include <QAbstractItemView>
#include <QPaintEvent>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace frame {

bool SteadyScrollBar::Look::operator==(const Look &o) const
{
    return parts == o.parts && rect == o.rect && state == o.state && direction == o.direction
        && std::equal(steps, steps + 2, o.steps) && std::equal(ends, ends + 5, o.ends);
}

SteadyScrollBar::SteadyScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

void SteadyScrollBar::install(QAbstractItemView *view)
{
    if (!view || qobject_cast<SteadyScrollBar *>(view->verticalScrollBar()) || bench_switch::off("steady_scroll_bar"))
        return;
    QScrollBar *old = view->verticalScrollBar();
    auto *bar = new SteadyScrollBar(view);
    bar->setObjectName(old->objectName());
    // The view takes the old bar's range, value and steps over and deletes it.
    view->setVerticalScrollBar(bar);
    // The view connected its own bar when it was built: hover under a
    // still pointer follows a scroll, and models fetch more at the end.
    connect(bar, SIGNAL(actionTriggered(int)), view, SLOT(verticalScrollbarAction(int)));
    connect(bar, SIGNAL(valueChanged(int)), view, SLOT(verticalScrollbarValueChanged(int)));
}

SteadyScrollBar::Look SteadyScrollBar::look() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_All;
    Look l;
    static const QStyle::SubControl parts[] = {
        QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddPage,
        QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarFirst,   QStyle::SC_ScrollBarLast,
        QStyle::SC_ScrollBarSlider,  QStyle::SC_ScrollBarGroove,
    };
    QStyle *s = style();
    l.parts.reserve(int(sizeof parts / sizeof *parts));
    for (QStyle::SubControl part : parts)
        l.parts.append(s->subControlRect(QStyle::CC_ScrollBar, &opt, part, this));
    l.rect = opt.rect;
    l.state = int(opt.state);
    l.direction = int(opt.direction) | int(opt.upsideDown) << 4 | int(opt.orientation) << 8;
    l.steps[0] = opt.singleStep;
    l.steps[1] = opt.pageStep;
    // Styles draw an arrow disabled at its end, and no handle over an empty range.
    l.ends[0] = opt.sliderValue == opt.minimum;
    l.ends[1] = opt.sliderValue == opt.maximum;
    l.ends[2] = opt.sliderPosition == opt.minimum;
    l.ends[3] = opt.sliderPosition == opt.maximum;
    l.ends[4] = opt.minimum == opt.maximum;
    return l;
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    if (!m_has_painted || !isVisible()) {
        QScrollBar::sliderChange(change);
        return;
    }
    // A new row sets the range first (the value a step short of the end)
    // and the value next: judged once in this event-loop pass, before its
    // paint, against the last paint. Any other change since that paint
    // asked for its own repaint, which this never takes back.
    m_change = change;
    if (m_check_pending)
        return;
    m_check_pending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_check_pending = false;
        if (!m_has_painted || !(look() == m_painted))
            QScrollBar::sliderChange(m_change);
    }, Qt::QueuedConnection);
}

void SteadyScrollBar::paintEvent(QPaintEvent *event)
{
    // Only a paint of the whole bar leaves one look everywhere on it; after
    // a part, the next change repaints.
    m_painted = look();
    m_has_painted = (QRegion(rect()) - event->region()).isEmpty();
    QScrollBar::paintEvent(event);
}

}
