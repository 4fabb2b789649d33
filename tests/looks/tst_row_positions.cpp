// Rows appended to a table get their positions at once, without Qt walking
// every row again. Whatever happens to the table around the appends (rows
// inserted above, removed, resized, hidden, moved, cleared, sized to their
// contents), every row must stand where Qt itself puts it: checked against
// a plain table given the same changes and against the sum of the sizes of
// the rows above it.
#include "frame/row_positions.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

#include <QtWidgets/private/qheaderview_p.h>

#include <functional>

namespace {

// The same changes made to a table that keeps its row positions and to a
// plain one.
struct Tables
{
    QWidget window;
    QTableWidget kept{0, 2, &window};
    QTableWidget plain{0, 2, &window};

    Tables()
    {
        window.resize(400, 300);
        kept.setGeometry(0, 0, 200, 300);
        plain.setGeometry(200, 0, 200, 300);
        window.show();
    }

    void both(const std::function<void(QTableWidget &)> &change)
    {
        change(kept);
        change(plain);
    }

    void append(int count = 1)
    {
        both([count](QTableWidget &t) {
            const int first = t.rowCount();
            t.setRowCount(first + count);
            for (int r = first; r < first + count; ++r)
                t.setItem(r, 0, new QTableWidgetItem(QString::number(r)));
        });
    }

    // What a paint does first: find the rows in view, which brings every
    // row's position up to date.
    void paint()
    {
        both([](QTableWidget &t) {
            t.viewport()->repaint();
            t.rowAt(0);
        });
    }
};

bool positions_current(QTableWidget &t)
{
    return !static_cast<QHeaderViewPrivate *>(QObjectPrivate::get(t.verticalHeader()))->sectionStartposRecalc;
}

// Every row where the plain table has it, and below the rows above it.
void check_rows(Tables &tables)
{
    QHeaderView *kept = tables.kept.verticalHeader();
    QHeaderView *plain = tables.plain.verticalHeader();
    QCOMPARE(kept->count(), plain->count());
    QCOMPARE(kept->length(), plain->length());
    int above = 0;
    for (int visual = 0; visual < kept->count(); ++visual) {
        const int row = kept->logicalIndex(visual);
        QCOMPARE(row, plain->logicalIndex(visual));
        QCOMPARE(kept->sectionPosition(row), above);
        QCOMPARE(kept->sectionPosition(row), plain->sectionPosition(row));
        above += kept->isSectionHidden(row) ? 0 : kept->sectionSize(row);
    }
    QCOMPARE(above, kept->length());
    // What the view finds from a position: the row under the last pixel.
    tables.both([](QTableWidget &t) { t.scrollToBottom(); });
    const int y = tables.kept.viewport()->height() - 1;
    QCOMPARE(tables.kept.rowAt(y), tables.plain.rowAt(y));
    QCOMPARE(tables.kept.rowViewportPosition(tables.kept.rowCount() - 1),
             tables.plain.rowViewportPosition(tables.plain.rowCount() - 1));
}

}

class tst_row_positions : public QObject
{
    Q_OBJECT

private slots:
    void rows_stand_where_qt_puts_them_data();
    void rows_stand_where_qt_puts_them();
    void an_appended_row_leaves_the_positions_known();
    void another_qt_is_left_alone_data();
    void another_qt_is_left_alone();
};

using Script = std::function<void(Tables &)>;
Q_DECLARE_METATYPE(Script)

void tst_row_positions::rows_stand_where_qt_puts_them_data()
{
    QTest::addColumn<Script>("script");
    QTest::newRow("one at a time, painted between") << Script([](Tables &t) {
        for (int i = 0; i < 40; ++i) {
            t.append();
            t.paint();
        }
    });
    QTest::newRow("one at a time, never asked between") << Script([](Tables &t) {
        t.append();
        t.paint();
        for (int i = 0; i < 40; ++i)
            t.append();
    });
    QTest::newRow("many at once") << Script([](Tables &t) {
        t.append(3);
        t.paint();
        t.append(500);
        t.append(2);
    });
    // Ten rows whose positions are known, a change, then rows appended with
    // a paint between them and without.
    using Change = std::function<void(QTableWidget &)>;
    const auto then_appended = [](Change change) {
        return Script([change](Tables &t) {
            t.append(10);
            t.paint();
            t.both(change);
            t.append();
            t.paint();
            t.append();
            t.append(2);
        });
    };
    QTest::newRow("inserted above") << then_appended([](QTableWidget &w) { w.insertRow(3); });
    QTest::newRow("removed") << then_appended([](QTableWidget &w) { w.removeRow(2); });
    QTest::newRow("cleared") << then_appended([](QTableWidget &w) { w.setRowCount(0); });
    QTest::newRow("resized") << then_appended([](QTableWidget &w) {
        w.setRowHeight(4, 57);
        w.setRowHeight(9, 9);
    });
    QTest::newRow("hidden") << then_appended([](QTableWidget &w) { w.setRowHidden(6, true); });
    QTest::newRow("hidden and shown again") << then_appended([](QTableWidget &w) {
        w.setRowHidden(6, true);
        w.rowAt(0);
        w.setRowHidden(6, false);
    });
    QTest::newRow("moved") << then_appended([](QTableWidget &w) {
        w.setRowHeight(1, 41);
        w.verticalHeader()->moveSection(1, 8);
    });
    QTest::newRow("a new default height") << then_appended([](QTableWidget &w) {
        w.verticalHeader()->setDefaultSectionSize(44);
    });
    QTest::newRow("rows sized to their contents") << Script([](Tables &t) {
        t.both([](QTableWidget &w) { w.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents); });
        t.append(5);
        t.paint();
        t.both([](QTableWidget &w) { w.setItem(2, 1, new QTableWidgetItem(QStringLiteral("two\nlines"))); });
        t.append();
        t.paint();
        t.append();
    });
    // Between the model's notice and the insertion: sizes changed that Qt
    // finds again only at the next paint.
    const auto while_rows_come = [](Change change) {
        return Script([change](Tables &t) {
            t.append(10);
            t.paint();
            t.both([change](QTableWidget &w) {
                QObject::connect(w.model(), &QAbstractItemModel::rowsAboutToBeInserted, &w, [&w, change] { change(w); });
            });
            t.append();
            t.paint();
            t.append(2);
        });
    };
    QTest::newRow("resized while rows come") << while_rows_come([](QTableWidget &w) { w.setRowHeight(0, w.rowHeight(0) + 3); });
    QTest::newRow("hidden while rows come") << while_rows_come([](QTableWidget &w) { w.setRowHidden(1, !w.isRowHidden(1)); });
    QTest::newRow("new default height while rows come") << while_rows_come([](QTableWidget &w) {
        w.verticalHeader()->setDefaultSectionSize(w.verticalHeader()->defaultSectionSize() + 2);
    });
    QTest::newRow("resized out of sight while rows come") << while_rows_come([](QTableWidget &w) {
        w.hide();
        w.setRowHeight(0, w.rowHeight(0) + 5);
        w.show();
    });
}

void tst_row_positions::rows_stand_where_qt_puts_them()
{
    QFETCH(Script, script);
    Tables tables;
    frame::keep_row_positions(&tables.kept);
    script(tables);
    check_rows(tables);
}

void tst_row_positions::an_appended_row_leaves_the_positions_known()
{
    Tables tables;
    frame::keep_row_positions(&tables.kept);
    tables.append(20);
    tables.paint();
    QVERIFY(positions_current(tables.kept));
    for (int i = 0; i < 5; ++i) {
        tables.append();
        QVERIFY(positions_current(tables.kept));
        QVERIFY(!positions_current(tables.plain));   // Qt alone forgets them
        tables.paint();
    }
    // A second call adds no second keeper.
    frame::keep_row_positions(&tables.kept);
    tables.append(3);
    QVERIFY(positions_current(tables.kept));
    check_rows(tables);
}

// Under a Qt other than the one it was built against, the header's private
// data may be laid out differently: nothing is written, Qt finds the
// positions itself.
void tst_row_positions::another_qt_is_left_alone_data()
{
    QTest::addColumn<QByteArray>("running");
    QByteArray patch = QByteArray(QT_VERSION_STR);
    patch.append('1');   // 5.15.8 -> 5.15.81
    QTest::newRow("another patch") << patch;
    QTest::newRow("next major") << QByteArray("6.2.4");
    QTest::newRow("version cut short") << QByteArray(QT_VERSION_STR).left(4);
    QTest::newRow("empty") << QByteArray("");
}

void tst_row_positions::another_qt_is_left_alone()
{
    QFETCH(QByteArray, running);
    Tables tables;
    frame::keep_row_positions(&tables.kept, running.constData());
    QVERIFY(!tables.kept.verticalHeader()->findChild<QObject *>(QStringLiteral("frame_row_positions")));
    tables.append(20);
    tables.paint();
    tables.append();
    QVERIFY(!positions_current(tables.kept));   // as Qt alone leaves them
    tables.paint();
    check_rows(tables);
}

QTEST_MAIN(tst_row_positions)
#include "tst_row_positions.moc"
