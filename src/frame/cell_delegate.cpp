/*
 * Paints item-view cells, drawing short plain text itself and leaving every other cell to
 * QStyledItemDelegate. A cell goes to the base path when it is selected, focused, being edited,
 * empty, has no widget, or has display features other than text, wrapping and alternating rows.
 * Otherwise its text is laid out once with QTextLayout and kept in a QCache keyed by everything
 * the layout depends on. The text is drawn directly only when it fits on one line inside the cell.
 * Counts tallies which path each paint took.
 */
#include "frame/cell_delegate.h"

#include "common/bench_switch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCache>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace frame {

namespace {

// What a cell's laid-out text depends on.
struct LayoutKey
{
    QString text;
    QFont font;
    int width;
    int alignment;
    bool wrap;
    Qt::LayoutDirection direction;

    bool operator==(const LayoutKey &o) const
    {
        return width == o.width && alignment == o.alignment && wrap == o.wrap && direction == o.direction
            && text == o.text && font == o.font;
    }
};

uint qHash(const LayoutKey &k, uint seed = 0)
{
    // Folds width, alignment, wrap and direction into one integer, e.g. width 100, alignment 1, no
    // wrap, left to right gives 6400 + 4 = 6404; keys that share a hash are told apart by
    // operator==.
    return ::qHash(k.text, seed) ^ ::qHash(k.font, seed) ^ ::qHash(k.width * 64 + k.alignment * 4 + (k.wrap ? 2 : 0)
                                                                   + (k.direction == Qt::RightToLeft ? 1 : 0),
                                                               seed);
}

struct Laid
{
    QTextLayout layout;
    qreal height = 0;
    bool plain = false; // one line, as wide as the room or narrower
};

// Several screens of a table's cells (about 1.7 kB each); the texts of rows
// scrolled away longest ago are dropped first.
const int k_cached_texts = 1000;

}

struct CellDelegate::Cache
{
    // The cache owns every Laid inserted and deletes it when evicted; each entry costs 1, so at
    // most k_cached_texts layouts are kept.
    QCache<LayoutKey, Laid> laid{k_cached_texts};
    Counts counts;
};

CellDelegate::CellDelegate(QObject *parent) : QStyledItemDelegate(parent), m_cache(new Cache) {}

CellDelegate::~CellDelegate()
{
    // m_cache is created in the constructor and owned here alone.
    delete m_cache;
}

CellDelegate::Counts CellDelegate::counts() const
{
    return m_cache->counts;
}

void CellDelegate::install(QAbstractItemView *view)
{
    // The view becomes the delegate's parent, which deletes it along with the view.
    if (view && !bench_switch::off("cell_delegate"))
        view->setItemDelegate(new CellDelegate(view));
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);

    // Any feature left in extra, such as a decoration or check indicator, sends the cell to the
    // base path.
    const QStyleOptionViewItem::ViewItemFeatures extra =
        opt.features & ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText | QStyleOptionViewItem::Alternate);
    const QStyle::State marked = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing;
    const QWidget *widget = opt.widget;
    if (!widget || opt.text.isEmpty() || extra || (opt.state & marked) || opt.rect.isEmpty()) {
        ++m_cache->counts.base;
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    QStyle *style = widget->style();
    // The text is inset by the style's focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    const bool wrap = opt.features & QStyleOptionViewItem::WrapText;
    const Qt::Alignment alignment = QStyle::visualAlignment(opt.direction, opt.displayAlignment);

    // Width is part of the key, so resizing a column lays the text out again instead of reusing a
    // layout made for other room.
    LayoutKey key{opt.text, opt.font, textRect.width(), int(alignment), wrap, opt.direction};
    Laid *laid = m_cache->laid.object(key);
    if (!laid) {
        laid = new Laid;
        QTextOption to;
        to.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
        to.setTextDirection(opt.direction);
        to.setAlignment(alignment);
        laid->layout.setText(opt.text);
        laid->layout.setFont(opt.font);
        laid->layout.setTextOption(to);
        laid->layout.setCacheEnabled(true);
        laid->layout.beginLayout();
        // Only the first line is laid out at the room's width; if a second line can still be
        // created, the text did not fit on one line.
        QTextLine line = laid->layout.createLine();
        bool fits = false;
        if (line.isValid()) {
            line.setLineWidth(textRect.width());
            line.setPosition(QPointF(0, 0));
            laid->height = line.height();
            // E.g. room 80 with a natural width of 95 is not plain, so the base path draws it
            // elided.
            fits = line.naturalTextWidth() <= textRect.width();
            fits = fits && !laid->layout.createLine().isValid();
        }
        laid->layout.endLayout();
        laid->plain = fits;
        m_cache->laid.insert(key, laid);
    }
    // Too narrow (elided), on several lines, or taller than the row.
    if (!laid->plain || laid->height > textRect.height()) {
        ++m_cache->counts.base;
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    ++m_cache->counts.own;

    // Saving and restoring keeps the clip and pen set here from reaching later cells.
    painter->save();
    painter->setClipRect(opt.rect);
    // A cell with no brush of its own has no panel to draw (it is not
    // selected here), and asking the style sheet for its panel rule cost as
    // much as the cell's text.
    if (opt.backgroundBrush.style() != Qt::NoBrush)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // Text colour comes from the Disabled group for a disabled cell and from Inactive for an
    // enabled one in an inactive window.
    QPalette::ColorGroup cg = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
        cg = QPalette::Inactive;
    painter->setPen(opt.palette.color(cg, QPalette::Text));

    // Only y is used: the text option already aligns the line horizontally within the room. E.g. a
    // 30-pixel room, a 16-pixel line and AlignVCenter put the text 7 pixels down.
    const QRect layoutRect = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                                 QSize(textRect.width(), int(laid->height)), textRect);
    laid->layout.draw(painter, QPointF(textRect.x(), layoutRect.y()));
    painter->restore();
}

}
