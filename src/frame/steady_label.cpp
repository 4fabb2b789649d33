#include "frame/steady_label.h"

#include "common/bench_switch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <QVector>

namespace frame {

namespace {

const char k_free_min[] = "frame_free_min";
const char k_free_max[] = "frame_free_max";
const char k_room[] = "frame_room";
const char k_freed[] = "frame_freed";
const char k_holder[] = "frame_label_holder";

bool held(const QLabel *label)
{
    return label->property(k_free_min).isValid();
}

void free_label(QLabel *label)
{
    const QSize min = label->property(k_free_min).toSize();
    const QSize max = label->property(k_free_max).toSize();
    label->setProperty(k_free_min, QVariant());
    label->setProperty(k_free_max, QVariant());
    label->setProperty(k_room, QVariant());
    label->setProperty(k_freed, true);
    label->setMinimumSize(min);
    label->setMaximumSize(max);
}

// One per window: frees the window's held labels when it is resized or its
// language, font or style changes, so they take their share of the new
// layout (and never keep the window from shrinking); they are held again at
// their next text.
class LabelHolder : public QObject
{
public:
    explicit LabelHolder(QWidget *window) : QObject(window)
    {
        setObjectName(QLatin1String(k_holder));
        window->installEventFilter(this);
    }

    static LabelHolder *of(QWidget *window)
    {
        if (QObject *h = window->findChild<QObject *>(QLatin1String(k_holder), Qt::FindDirectChildrenOnly))
            return static_cast<LabelHolder *>(h);
        return new LabelHolder(window);
    }

    void hold(QLabel *label)
    {
        // Freed: its layout runs first, so the size held is the one the
        // layout gives for the text shown. A layout that grows asks its
        // parent's layout for room by a request of its own, sent only at
        // the next round: rounds until the label's size settles.
        if (label->property(k_freed).toBool()) {
            label->setProperty(k_freed, QVariant());
            QSize before;
            for (int round = 0; round < 8 && (round < 2 || label->size() != before); ++round) {
                before = label->size();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
        }
        // A layout short of room gives a label less than its text asks for;
        // a text asking no more width than that gets no more at a new
        // layout.
        label->setProperty(k_room, label->size().expandedTo(label->sizeHint()));
        label->setProperty(k_free_min, label->minimumSize());
        label->setProperty(k_free_max, label->maximumSize());
        label->setFixedSize(label->size());
        if (!m_labels.contains(label))   // a label freed at every text comes back each time
            m_labels.append(label);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (watched == parent() && (t == QEvent::Resize || t == QEvent::LanguageChange
                                    || t == QEvent::FontChange || t == QEvent::StyleChange)) {
            for (const QPointer<QLabel> &label : qAsConst(m_labels))
                if (label && held(label))
                    free_label(label);
            m_labels.clear();
        }
        return false;
    }

private:
    QVector<QPointer<QLabel>> m_labels;
};

bool fits(const QLabel *label)
{
    const QSize need = label->sizeHint();
    const QSize room = label->property(k_room).toSize();
    return need.width() <= room.width() && need.height() <= label->height();
}

}

void set_steady_text(QLabel *label, const QString &text)
{
    if (!label || label->text() == text)
        return;
    if (bench_switch::off("steady_label")) {
        label->setText(text);
        return;
    }
    // Held only once the layout has placed it on screen; a hidden label's
    // text changes lay out nothing anyway.
    if (!held(label) && label->isVisible() && !label->testAttribute(Qt::WA_PendingResizeEvent))
        LabelHolder::of(label->window())->hold(label);
    label->setText(text);
    if (held(label) && !fits(label))
        free_label(label);   // laid out once at the new text's size
}

}
