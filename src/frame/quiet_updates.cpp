#include "frame/quiet_updates.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <cmath>
#include <map>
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
        return paint(static_cast<QCustomPlot *>(watched));
    }

private:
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

// The label's size hint, remembered with the text it was measured for. A
// reading mostly changes digits only (the clock, a statistic of as many
// places): where every digit is as wide as any other, such a text takes the
// same room, and a full layout of it is not needed to know that. Kerning
// might still set a digit closer to a neighbour, so each character found
// beside a changed digit is shaped once beside every digit, for the font,
// and must take just the two advances; the layout adds a last glyph's
// overhang to the width, so no digit may have one. Shaping the whole text
// at every reading cost about as much as the paint of it.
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
            if (even_digits(fm, *m_font) && unkerned_changes(fm, m_text, text)) {
                m_text = text;
                return m_hint;
            }
        }
        if (!m_font || !(now.font == m_setting.font && now.screen == m_setting.screen))
            m_font = &font_of(now);
        m_hint = label->sizeHint();
        m_text = text;
        m_setting = now;
        m_valid = plain(now, text);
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
        QVector<qreal> screen;   // what a font's metrics follow: dots per inch and pixel ratio
        bool operator==(const Setting &o) const
        {
            return font == o.font && frame == o.frame && margin == o.margin && indent == o.indent
                && alignment == o.alignment && format == o.format && interaction == o.interaction && wrap == o.wrap
                && screen == o.screen;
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
        s.screen = {qreal(label->logicalDpiX()), qreal(label->logicalDpiY()), label->devicePixelRatioF()};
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

    // What is known of a font on a screen, for every label of that font.
    struct FontFacts
    {
        int even = -1;   // all digits as wide, none overhanging; -1 not yet known
        QHash<QChar, bool> unkerned;   // a digit beside the character takes just the two advances
    };

    static FontFacts &font_of(const Setting &s)
    {
        static std::map<QString, FontFacts> fonts;   // its entries stay where they are
        const QFont &f = s.font;
        QString key = f.key();
        for (qreal v : {qreal(f.kerning()), qreal(f.letterSpacingType()), f.letterSpacing(), f.wordSpacing(),
                        qreal(f.hintingPreference()), qreal(f.styleStrategy())})
            key += QLatin1Char('|') + QString::number(v);
        for (qreal v : s.screen)
            key += QLatin1Char('@') + QString::number(v);
        return fonts[key];
    }

    static bool even_digits(const QFontMetricsF &fm, FontFacts &font)
    {
        if (font.even < 0) {
            font.even = 1;
            const qreal zero = fm.horizontalAdvance(QLatin1Char('0'));
            for (char c = '0'; c <= '9'; ++c)
                if (fm.horizontalAdvance(QLatin1Char(c)) != zero || fm.rightBearing(QLatin1Char(c)) < 0)
                    font.even = 0;
        }
        return font.even == 1;
    }

    // A digit beside c, on either side, takes just the two advances.
    static bool unkerned(const QFontMetricsF &fm, QHash<QChar, bool> &known, QChar c)
    {
        auto at = known.constFind(c);
        if (at != known.constEnd())
            return *at;
        bool alone = true;
        const qreal own = fm.horizontalAdvance(c);
        for (char d = '0'; d <= '9' && alone; ++d) {
            const QChar digit = QLatin1Char(d);
            const qreal pair = own + fm.horizontalAdvance(digit);
            alone = fm.horizontalAdvance(QString(digit) + c) == pair && fm.horizontalAdvance(QString(c) + digit) == pair;
        }
        known.insert(c, alone);
        return alone;
    }

    // Every character beside a digit that changed sets no digit apart.
    bool unkerned_changes(const QFontMetricsF &fm, const QString &was, const QString &now)
    {
        for (int i = 0; i < now.size(); ++i) {
            if (was.at(i) == now.at(i))
                continue;
            if ((i > 0 && !unkerned(fm, m_font->unkerned, now.at(i - 1)))
                || (i + 1 < now.size() && !unkerned(fm, m_font->unkerned, now.at(i + 1))))
                return false;
        }
        return true;
    }

    bool m_valid = false;
    QString m_text;
    Setting m_setting;
    QSize m_hint;
    FontFacts *m_font = nullptr;   // the label's font on its screen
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
