/*
 * Measures whether a window's texts fit the room their widgets give them and whether sibling
 * widgets overlap, reporting each misfit as one line of text. check_window walks every visible
 * widget of the top window, hands labels, buttons, group boxes and headers to a check that
 * compares style-computed room with text_size's one-line-per-break measure, then compares the
 * widget's shown children pairwise. check_contents walks the same widgets for table cells and line
 * edits. where names widgets in every message, and settle runs posted layout work so geometry is
 * final before it is read.
 */
#include "text_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOption>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace textcheck {

// Widgets from this one up to, but not including, its window, named by class where no object name
// is set. An unnamed QLabel inside "panel" gives "panel/QLabel"; a window itself gives an empty
// string.
QString where(const QWidget *w)
{
    QStringList path;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        path.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return path.join('/');
}

namespace {

// The room a text takes drawn in one line per line break.
QSize text_size(const QFontMetrics &fm, const QString &text)
{
    // Nothing is wrapped or elided here: "ab\ncd" takes the wider of its two lines and twice the
    // font height.
    const QStringList lines = text.split('\n');
    int w = 0;
    for (const QString &l : lines)
        w = qMax(w, fm.horizontalAdvance(l));
    return QSize(w, lines.size() * fm.height());
}

// Takes out each mnemonic ampersand as drawn: "&Save" becomes "Save", and "&&" becomes a single
// "&" because only the second one has no "&" after it.
QString plain(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

void check_label(QLabel *l, QStringList &out)
{
    // Empty, pixmap and rich-text labels are skipped, since their drawn size is not the plain
    // text's.
    if (l->text().isEmpty() || l->pixmap() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text()))
        return;
    // The margin and the indent are taken off every side. A negative indent counts as 0.
    const int m = l->margin() + qMax(0, l->indent());
    const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
    const QSize need = text_size(l->fontMetrics(), l->text());
    if (need.width() > room.width() || need.height() > room.height())
        out << QStringLiteral("label %1 \"%2\": needs %3x%4, has %5x%6")
                   .arg(where(l), l->text()).arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
}

void check_button(QAbstractButton *b, QStringList &out)
{
    const QString text = plain(b->text());
    if (text.isEmpty())
        return;
    const QFontMetrics fm = b->fontMetrics();
    QRect room;
    // An icon adds its width plus a 4 px gap to the width the text needs.
    int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
        // The indicator and its gap as the style lays them out.
        if (b->width() < b->sizeHint().width() || b->height() < fm.height())
            out << QStringLiteral("button %1 \"%2\": needs %3 wide, has %4")
                       .arg(where(b), text).arg(b->sizeHint().width()).arg(b->width());
        return;
    }
    if (auto *p = qobject_cast<QPushButton *>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(p);
        opt.text = p->text();
        opt.icon = p->icon();
        opt.iconSize = p->iconSize();
        if (p->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        // The contents rectangle the style leaves inside the bevel, from an option filled the way
        // the button paints itself.
        room = p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p);
    } else if (auto *t = qobject_cast<QToolButton *>(b)) {
        room = t->rect();
        // With the text under the icon or no icon, the icon takes no width from the text's line.
        if (t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon || t->toolButtonStyle() == Qt::ToolButtonTextOnly)
            icon = 0;
    } else {
        room = b->rect();
    }
    const QSize need = text_size(fm, text);
    if (need.width() + icon > room.width() || need.height() > room.height())
        out << QStringLiteral("button %1 \"%2\": needs %3x%4, has %5x%6")
                   .arg(where(b), text).arg(need.width() + icon).arg(need.height()).arg(room.width()).arg(room.height());
}

void check_group(QGroupBox *g, QStringList &out)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    // The title rectangle comes from the style with the same subcontrols the box draws. A title
    // that sticks out of the box, or is narrower than the title's advance, is reported.
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const int need = g->fontMetrics().horizontalAdvance(plain(g->title()));
    if (!g->rect().contains(label) || label.width() < need)
        out << QStringLiteral("group %1 \"%2\": title needs %3, has %4 of %5")
                   .arg(where(g), g->title()).arg(need).arg(label.width()).arg(g->width());
}

void check_header(QHeaderView *h, QStringList &out)
{
    if (h->orientation() != Qt::Horizontal || !h->model())
        return;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    auto *view = qobject_cast<QAbstractScrollArea *>(h->parentWidget());
    // With no scroll area parent, or a scroll bar that can appear, sections past the viewport are
    // not reported.
    const bool scrolls = !view || view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i))
            continue;
        const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
        QFont font = h->font();
        const QVariant f = h->model()->headerData(i, Qt::Horizontal, Qt::FontRole);
        if (f.isValid())
            font = f.value<QFont>();
        const QFontMetrics fm(font);
        // Room is the section less the header margin on each side.
        const int width = h->sectionSize(i) - 2 * margin;
        QSize need = text_size(fm, text);
        if (h->defaultAlignment() & Qt::TextWordWrap) {
            // A heading that wraps between words must show all its lines.
            need = fm.boundingRect(QRect(0, 0, qMax(1, width), 100000), int(h->defaultAlignment()), text).size();
            int widest = 0;
            for (const QString &word : text.split(' '))
                widest = qMax(widest, fm.horizontalAdvance(word));
            // The need is the wrapped width capped at the section, but never less than the widest
            // single word, which cannot be broken. A 90 px word in a 60 px section needs 90 and is
            // reported.
            need.setWidth(qMax(qMin(need.width(), width), widest));
        }
        if (!text.isEmpty() && (need.width() > width || need.height() > h->height()))
            out << QStringLiteral("heading %1 #%2 \"%3\": needs %4x%5, has %6x%7")
                       .arg(where(h)).arg(i).arg(text).arg(need.width()).arg(need.height()).arg(width).arg(h->height());
        // One pixel of slack past the viewport's right edge is allowed.
        if (!scrolls && h->sectionViewportPosition(i) + h->sectionSize(i) > h->viewport()->width() + 1)
            out << QStringLiteral("heading %1 #%2 \"%3\": out of view with no scroll bar").arg(where(h)).arg(i).arg(text);
    }
}

// Children of these are laid out by the widget itself.
bool owns_its_children(const QWidget *w)
{
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractButton *>(w);
}

void check_siblings(QWidget *parent, QStringList &out)
{
    if (owns_its_children(parent))
        return;
    // Only shown, non-window children with a non-empty geometry take part. Each pair is compared
    // once, so three overlapping children give three lines.
    QList<QWidget *> shown;
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isWindow() && w->isVisible() && !w->geometry().isEmpty())
            shown << w;
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                out << QStringLiteral("%1 and %2 overlap").arg(where(shown[i]), where(shown[j]));
}

}

QStringList check_window(QWidget *top)
{
    QStringList out;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        // Widgets inside a separate child window are left to that window's own check.
        if (!w->isVisible() || w->window() != top)
            continue;
        if (auto *l = qobject_cast<QLabel *>(w))
            check_label(l, out);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            check_button(b, out);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            check_group(g, out);
        else if (auto *h = qobject_cast<QHeaderView *>(w))
            check_header(h, out);
        // Runs for every shown widget, whatever kind, so overlaps are found at every level.
        check_siblings(w, out);
    }
    // findChildren does not return the top widget itself, so its direct children are compared
    // here.
    check_siblings(top, out);
    return out;
}

namespace {

void check_cells(QTableView *t, QStringList &out)
{
    const QAbstractItemModel *m = t->model();
    if (!m)
        return;
    // As the item delegates lay a text out: a focus-frame margin and a pixel each side.
    const int margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    // At most 100000 rows are measured, to keep a huge model's scan bounded.
    const int rows = qMin(m->rowCount(), 100000);
    for (int c = 0; c < m->columnCount(); ++c) {
        if (t->isColumnHidden(c))
            continue;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex i = m->index(r, c);
            const QString text = i.data().toString();
            if (text.isEmpty())
                continue;
            const QVariant f = i.data(Qt::FontRole);
            const QFontMetrics fm(f.isValid() ? f.value<QFont>() : t->font());
            // The delegate margin widens the need only. Height is the line count times the font
            // height.
            const QSize need = text_size(fm, text) + QSize(margin, 0);
            const QSize room(t->columnWidth(c), t->rowHeight(r));
            if (need.width() > room.width() || need.height() > room.height()) {
                out << QStringLiteral("cell %1 row %2 column %3 \"%4\": needs %5x%6, has %7x%8")
                           .arg(where(t)).arg(r).arg(c).arg(text).arg(need.width()).arg(need.height())
                           .arg(room.width()).arg(room.height());
                break;   // one line per column
            }
        }
    }
}

void check_line_edit(QLineEdit *e, QStringList &out)
{
    const QString text = e->displayText();
    if (text.isEmpty())
        return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    // The whole widget rectangle, so the style subtracts the frame the same way it does when
    // painting.
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    // The line edit keeps 2 px each side of its text, and scrolls a text
    // that needs more than the rest less a pixel.
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    const int room = r.width() - 2 * 2;
    // A 100 px contents rectangle gives 96 px of room. A text 96 px wide needs 97 and is reported.
    const int need = e->fontMetrics().horizontalAdvance(text) + 1;
    if (need > room)
        out << QStringLiteral("box %1 \"%2\": needs %3, has %4").arg(where(e), text).arg(need).arg(room);
}

}

QStringList check_contents(QWidget *top)
{
    QStringList out;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != top)
            continue;
        if (auto *t = qobject_cast<QTableView *>(w))
            check_cells(t, out);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            check_line_edit(e, out);
    }
    return out;
}

QStringList latin_words(QString text, QStringList allowed)
{
    // Longer names first, so that "mmH2O" goes whole before "m" would split it.
    std::sort(allowed.begin(), allowed.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &a : allowed)
        text.replace(a, QStringLiteral(" "));
    QStringList out;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("[A-Za-z]+")).globalMatch(text);
    while (it.hasNext())
        out << it.next().captured();
    return out;
}

void settle(QWidget *w)
{
    // Each round sends posted events, handles the rest and activates the layout at once. Three
    // rounds let resizes caused by one round post and run their own layout requests.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (w->layout())
            w->layout()->activate();
    }
}

}
