#include "frame/quiet_updates.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <cmath>
#include <qcustomplot.h>

namespace frame {

namespace {

const char k_scroll_pending[] = "frame_scroll_pending";
const char k_free_min[] = "frame_free_min";
const char k_free_max[] = "frame_free_max";
const char k_holder[] = "frame_label_holder";
const char k_plot_painter[] = "frame_plot_painter";
const char k_measure[] = "frame_label_measure";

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

// The plot's own paint copies its buffers with the painter's scale. At a
// fractional device pixel ratio (PassThrough high-DPI scaling: 1.04 on a
// 100 dpi screen, 1.25, 1.5) that is a resampling of the whole plot at every
// reading, most of the plot's paint. The buffers are already at device
// pixels: this copies them pixel for pixel, over the background brush so
// that the half pixel at an edge is painted too, and skips the buffers of
// buffered layers that hold nothing (the overlay). At whole ratios the
// plot's own paint is as fast and runs unchanged.
class PlotPainter : public QObject
{
public:
    explicit PlotPainter(QCustomPlot *plot) : QObject(plot)
    {
        setObjectName(QLatin1String(k_plot_painter));
        plot->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || watched != parent())
            return false;
        return paint(static_cast<QCustomPlot *>(watched));
    }

private:
    // The plot's protected members, reached through pointers to members.
    struct Plot : QCustomPlot
    {
        static QBrush QCustomPlot::*brush() { return &Plot::mBackgroundBrush; }
        static QPixmap QCustomPlot::*picture() { return &Plot::mBackgroundPixmap; }
        static QList<QSharedPointer<QCPAbstractPaintBuffer>> QCustomPlot::*buffers() { return &Plot::mPaintBuffers; }
    };
    struct Buffer : QCPPaintBufferPixmap
    {
        static QPixmap QCPPaintBufferPixmap::*pixmap() { return &Buffer::mBuffer; }
    };
    struct Layer : QCPLayer
    {
        static QWeakPointer<QCPAbstractPaintBuffer> QCPLayer::*buffer() { return &Layer::mPaintBuffer; }
    };

    static bool paint(QCustomPlot *plot)
    {
        const qreal ratio = plot->devicePixelRatioF();
        if (ratio == qRound(ratio) || plot->bufferDevicePixelRatio() != ratio || plot->openGl()
            || !(plot->*Plot::picture()).isNull())
            return false;
        // Buffers of buffered layers with nothing to draw stay transparent.
        QSet<const QCPAbstractPaintBuffer *> empty;
        for (int i = 0; i < plot->layerCount(); ++i) {
            QCPLayer *layer = plot->layer(i);
            if (layer->mode() == QCPLayer::lmBuffered && (layer->children().isEmpty() || !layer->visible()))
                empty.insert((layer->*Layer::buffer()).toStrongRef().data());
        }
        QVector<const QPixmap *> pixmaps;
        for (const QSharedPointer<QCPAbstractPaintBuffer> &b : qAsConst(plot->*Plot::buffers())) {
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
        const QBrush &brush = plot->*Plot::brush();
        if (brush.style() != Qt::NoBrush) {
            // The edge pixel the plot only partly covers is painted too.
            const QRect all = QTransform::fromScale(ratio, ratio).mapRect(QRectF(plot->viewport())).toAlignedRect();
            painter.fillRect(all.adjusted(-1, -1, 1, 1), brush);
        }
        for (const QPixmap *pixmap : qAsConst(pixmaps))
            painter.drawPixmap(QRectF(pixmap->rect()), *pixmap, QRectF(pixmap->rect()));
        return true;
    }
};

// The label's size hint, remembered with the text it was measured for. A
// reading mostly changes digits only (the clock, a statistic of as many
// places): where every digit is as wide as any other, such a text takes the
// same room, and a full layout of it is not needed to know that. Kerning
// might still set a digit closer to its neighbour, so the new text's advance
// is taken (one shaping, not the label's three layouts) and must be the
// remembered one; the layout adds a last glyph's overhang to the width, so
// no digit may have one.
class LabelMeasure : public QObject
{
public:
    explicit LabelMeasure(QLabel *label) : QObject(label) { setObjectName(QLatin1String(k_measure)); }

    static LabelMeasure *of(QLabel *label)
    {
        if (QObject *m = label->findChild<QObject *>(QLatin1String(k_measure), Qt::FindDirectChildrenOnly))
            return static_cast<LabelMeasure *>(m);
        return new LabelMeasure(label);
    }

    QSize size_hint(const QLabel *label)
    {
        const QString text = label->text();
        const Setting now = setting(label);
        if (m_valid && now == m_setting && digits_differ_only(now, m_text, text)) {
            const QFontMetricsF fm(now.font, label);
            if (even_digits(fm) && fm.horizontalAdvance(text) == m_advance) {
                m_text = text;
                return m_hint;
            }
        }
        if (!(now.font == m_setting.font))
            m_even = -1;
        m_hint = label->sizeHint();
        m_text = text;
        m_setting = now;
        m_valid = plain(now, text);
        if (m_valid)
            m_advance = QFontMetricsF(now.font, label).horizontalAdvance(text);
        return m_hint;
    }

private:
    // Whatever else of the label its size hint depends on.
    struct Setting
    {
        QFont font;
        QSize frame;
        int margin = 0;
        int indent = 0;
        int alignment = 0;
        int format = 0;
        int interaction = 0;
        bool wrap = false;
        bool operator==(const Setting &o) const
        {
            return font == o.font && frame == o.frame && margin == o.margin && indent == o.indent
                && alignment == o.alignment && format == o.format && interaction == o.interaction && wrap == o.wrap;
        }
    };

    static Setting setting(const QLabel *label)
    {
        Setting s;
        s.font = label->font();
        s.frame = label->size() - label->contentsRect().size();
        s.margin = label->margin();
        s.indent = label->indent();
        s.alignment = int(label->alignment());
        s.format = int(label->textFormat());
        s.interaction = int(label->textInteractionFlags());
        s.wrap = label->wordWrap();
        return s;
    }

    static bool rich(const Setting &s, const QString &text)
    {
        return s.format == Qt::RichText || s.format == Qt::MarkdownText
            || (s.format == Qt::AutoText && Qt::mightBeRichText(text));
    }

    // One line of plain text laid out as given: no rich text, no mnemonic,
    // no tab or line break, not wrapped, not laid out as a selectable document.
    static bool plain(const Setting &s, const QString &text)
    {
        if (s.wrap || rich(s, text)
            || (s.interaction & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)))
            return false;
        for (const QChar c : text)
            if (c.unicode() < 0x20 || c == QLatin1Char('&'))
                return false;
        return true;
    }

    static bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    // As long as the measured (plain) text and differing from it in digits
    // only. A digit can make a text rich ("<h1>"), so that is asked again.
    static bool digits_differ_only(const Setting &s, const QString &was, const QString &now)
    {
        if (was.size() != now.size() || rich(s, now))
            return false;
        for (int i = 0; i < was.size(); ++i)
            if (was.at(i) != now.at(i) && !(is_digit(was.at(i)) && is_digit(now.at(i))))
                return false;
        return true;
    }

    bool even_digits(const QFontMetricsF &fm)
    {
        if (m_even < 0) {
            m_even = 1;
            const qreal zero = fm.horizontalAdvance(QLatin1Char('0'));
            for (char c = '0'; c <= '9'; ++c)
                if (fm.horizontalAdvance(QLatin1Char(c)) != zero || fm.rightBearing(QLatin1Char(c)) < 0)
                    m_even = 0;
        }
        return m_even == 1;
    }

    bool m_valid = false;
    QString m_text;
    Setting m_setting;
    QSize m_hint;
    qreal m_advance = 0;
    int m_even = -1;   // not yet known for this font
};

bool fits(QLabel *label)
{
    const QSize need = LabelMeasure::of(label)->size_hint(label);
    return need.width() <= label->width() && need.height() <= label->height();
}

}

void replot_soon(QCustomPlot *plot)
{
    if (!plot)
        return;
    paint_with_window(plot);
    plot->replot(QCustomPlot::rpQueuedReplot);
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
    if (!plot->findChild<QObject *>(QLatin1String(k_plot_painter), Qt::FindDirectChildrenOnly))
        new PlotPainter(plot);
}

void scroll_to_bottom_soon(QAbstractItemView *view)
{
    if (!view || view->property(k_scroll_pending).toBool())
        return;
    view->setProperty(k_scroll_pending, true);
    QMetaObject::invokeMethod(view, [view] {
        view->setProperty(k_scroll_pending, false);
        view->scrollToBottom();
    }, Qt::QueuedConnection);
}

void set_steady_text(QLabel *label, const QString &text)
{
    if (!label || label->text() == text)
        return;
    // Held only once the layout has placed it on screen; a hidden label's
    // text changes lay out nothing anyway.
    if (!held(label) && label->isVisible() && !label->testAttribute(Qt::WA_PendingResizeEvent))
        LabelHolder::of(label->window())->hold(label);
    label->setText(text);
    if (held(label) && !fits(label))
        free_label(label);   // laid out once at the new text's size
}

}
