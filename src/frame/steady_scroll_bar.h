#ifndef FRAME_STEADY_SCROLL_BAR_H
#define FRAME_STEADY_SCROLL_BAR_H

#include <QRect>
#include <QScrollBar>
#include <QVector>

class QAbstractItemView;
class QStyleOptionSlider;

namespace frame {

// A table's vertical scroll bar that repaints at a new range or value only
// when what it shows changed. Once a table is long its handle is at its
// least length and at the bottom: each new row changes the range and the
// value but not a pixel, and the repaint was a good part of a reading's
// work. Everything else (enabled, style, palette, hover, press, resize)
// repaints as a QScrollBar does.
class SteadyScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit SteadyScrollBar(QWidget *parent = nullptr);

    // Puts one in place of the view's vertical scroll bar, with its range,
    // value and steps, and the view's scrolling kept connected.
    static void install(QAbstractItemView *view);

    // What the bar shows as far as its range and value go: the style's
    // rectangles of every part, and what of the state and of the ends the
    // style may draw.
    struct Look
    {
        QVector<QRect> parts;
        QRect rect;
        int state = 0;
        int direction = 0;
        int steps[2] = {0, 0};
        bool ends[5] = {false, false, false, false, false};
        bool operator==(const Look &o) const;
    };

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Look look() const;

    Look m_painted;
    bool m_has_painted = false;
    bool m_check_pending = false;
    SliderChange m_change = SliderValueChange;
};

}

#endif
