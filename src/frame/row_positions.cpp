#include "frame/row_positions.h"

#include "common/bench_switch.h"

#include <QHeaderView>
#include <QTableView>

// The header's positions are not reachable otherwise (Qt 5).
#include <QtWidgets/private/qheaderview_p.h>

namespace frame {

namespace {

const char k_keeper[] = "frame_row_positions";

class RowPositions : public QObject
{
public:
    RowPositions(QHeaderView *header, QAbstractItemModel *model) : QObject(header), m_header(header), m_model(model)
    {
        setObjectName(QLatin1String(k_keeper));
        // After the header's own handlers: it connected when it took the model.
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &RowPositions::before);
        connect(model, &QAbstractItemModel::rowsInserted, this, &RowPositions::after);
        // Any other change between the two leaves the rows to Qt.
        connect(header, &QHeaderView::sectionResized, this, [this] { m_appending = false; });
        connect(header, &QHeaderView::sectionMoved, this, [this] { m_appending = false; });
    }

private:
    QHeaderViewPrivate *header_data() const
    {
        return static_cast<QHeaderViewPrivate *>(QObjectPrivate::get(m_header));
    }

    // Only rows the model and the header both see at the end, below rows whose
    // positions are known, and no size that follows the contents or the view.
    void before(const QModelIndex &parent, int first, int)
    {
        const QHeaderViewPrivate *d = header_data();
        m_appending = !parent.isValid() && m_header->model() == m_model && first == d->sectionItems.count()
                      && !d->sectionStartposRecalc && !d->hasAutoResizeSections();
        m_rows_before = d->sectionItems.count();
    }

    void after(const QModelIndex &parent, int first, int last)
    {
        if (!m_appending || parent.isValid())
            return;
        m_appending = false;
        QHeaderViewPrivate *d = header_data();
        const int rows = d->sectionItems.count();
        // Positions already found again, or the header not (yet) told of the rows.
        if (!d->sectionStartposRecalc || rows != m_rows_before + (last - first + 1) || first != m_rows_before)
            return;
        int position = m_rows_before > 0 ? d->sectionItems.at(m_rows_before - 1).calculatedEndPos() : 0;
        for (int i = m_rows_before; i < rows; ++i) {
            const QHeaderViewPrivate::SectionItem &item = d->sectionItems.at(i);
            item.calculated_startpos = position;
            position += item.size;
        }
        // The new rows end where the header ends, or something else moved.
        if (position == d->length)
            d->sectionStartposRecalc = false;
    }

    QHeaderView *m_header;
    QAbstractItemModel *m_model;
    bool m_appending = false;
    int m_rows_before = 0;
};

}

void keep_row_positions(QTableView *view, const char *running)
{
    if (!view || !view->model() || bench_switch::off("row_positions"))
        return;
    if (qstrcmp(running, QT_VERSION_STR) != 0) {
        static bool told = false;
        if (!told)
            qInfo("row positions left to Qt %s (built against %s)", running, QT_VERSION_STR);
        told = true;
        return;
    }
    QHeaderView *header = view->verticalHeader();
    if (header->findChild<QObject *>(QLatin1String(k_keeper), Qt::FindDirectChildrenOnly))
        return;
    new RowPositions(header, view->model());
}

}
