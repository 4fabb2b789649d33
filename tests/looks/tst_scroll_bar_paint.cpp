// The tables' vertical scroll bar skips repaints that would change no pixel:
// fed rows one at a time it must look exactly as a plain QScrollBar at the
// same range, value and size, on screen as well as painted afresh, paint
// while its handle moves and stop once it does not.
#include "frame/steady_scroll_bar.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Paint events a widget receives, other than those of grab() and of the
// checks' own repaints.
class PaintCount : public QObject
{
public:
    int count = 0;
    bool paused = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !paused)
            ++count;
        return false;
    }
    int take()
    {
        const int n = count;
        count = 0;
        return n;
    }
};

QImage image(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What the window's backing store holds where the widget is.
QImage on_screen(QWidget *w)
{
    QWidget *top = w->window();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    return image(top->windowHandle()->screen()->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height()));
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QString app_sheet()
{
    QFile f(QStringLiteral(":/res/qss/Button.css"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const char k_bar_sheet[] = "QScrollBar:vertical { width: 13px; background: #eee; }"
                           "QScrollBar::handle:vertical { background: #4a4; min-height: 18px; }"
                           "QScrollBar::sub-line:disabled, QScrollBar::add-line:disabled { background: #888; }";

// A table as the windows have it, and beside it a plain bar kept at the
// table bar's range, value and size.
struct Rig
{
    QWidget window;
    QTableWidget *table;
    QScrollBar *ref;
    PaintCount paints;

    Rig()
    {
        window.resize(360, 240);
        table = new QTableWidget(0, 2, &window);
        table->setGeometry(0, 0, 240, 220);
        // As every window's form has it.
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frame::SteadyScrollBar::install(table);
        ref = new QScrollBar(Qt::Vertical, &window);
        ref->move(300, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        table->verticalScrollBar()->installEventFilter(&paints);
        settle();
    }

    QScrollBar *bar() const { return table->verticalScrollBar(); }

    void follow()
    {
        QScrollBar *b = bar();
        ref->resize(b->size());
        ref->setRange(b->minimum(), b->maximum());
        ref->setPageStep(b->pageStep());
        ref->setSingleStep(b->singleStep());
        ref->setValue(b->value());
        ref->setEnabled(b->isEnabled());
        settle();
    }

    void add_row()
    {
        const int r = table->rowCount();
        table->insertRow(r);
        table->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
        table->setItem(r, 1, new QTableWidgetItem(QStringLiteral("23.%1").arg(r % 100)));
        table->scrollToBottom();
        settle();
    }

    // The bar painted afresh, the plain bar and what the screen shows of the
    // bar (against a forced repaint of it) all the same.
    void check_looks(const QByteArray &where)
    {
        paints.paused = true;
        const QImage own = image(bar()->grab());
        const QImage plain = image(ref->grab());
        const QImage shown = on_screen(bar());
        bar()->repaint();
        const QImage fresh = on_screen(bar());
        paints.paused = false;
        QVERIFY2(own == plain, ("bar differs from a plain one " + where).constData());
        QVERIFY2(shown == fresh, ("screen holds a stale bar " + where).constData());
    }
};

}

class tst_scroll_bar_paint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(!app_sheet().isEmpty());
    }

    void cleanup() { qApp->setStyleSheet(QString()); }

    void rows_one_at_a_time_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("settles");
        // Few rows: the handle shrinks and moves at every one.
        QTest::newRow("few rows") << QString() << 14 << false;
        QTest::newRow("long run") << QString() << 260 << true;
        QTest::newRow("long run, application sheet") << app_sheet() << 260 << true;
        QTest::newRow("long run, bar styled by the sheet") << QString::fromLatin1(k_bar_sheet) << 260 << true;
    }

    void rows_one_at_a_time()
    {
        QFETCH(QString, sheet);
        QFETCH(int, rows);
        QFETCH(bool, settles);
        qApp->setStyleSheet(sheet);
        Rig rig;
        QVERIFY(qobject_cast<frame::SteadyScrollBar *>(rig.bar()));
        rig.follow();
        QImage before = image(rig.ref->grab());
        int last_move = -1;
        QVector<int> paints_at;
        for (int i = 0; i < rows; ++i) {
            rig.paints.take();
            rig.add_row();
            const int painted = rig.paints.take();
            rig.follow();
            const QByteArray where = "after row " + QByteArray::number(i + 1);
            rig.check_looks(where);
            if (QTest::currentTestFailed())
                return;
            const QImage now = image(rig.ref->grab());
            if (now != before && rig.bar()->isVisible()) {
                // What a plain bar shows changed: a shown bar must have painted.
                QVERIFY2(painted > 0, ("no paint where the bar changed " + where).constData());
                last_move = i;
            }
            before = now;
            paints_at.append(painted);
        }
        if (settles) {
            QVERIFY2(last_move < rows - 100, QByteArray::number(last_move).constData());
            QVERIFY(rig.bar()->maximum() > 100);
            for (int i = last_move + 1; i < rows; ++i)
                QVERIFY2(paints_at[i] == 0, QByteArray::number(i + 1).constData());
            // A step off either end moves the handle by less than a pixel;
            // whatever the style makes of the ends shows as on a plain bar.
            for (int value : {rig.bar()->maximum() - 1, 1, 0, rig.bar()->maximum()}) {
                rig.bar()->setValue(value);
                settle();
                rig.follow();
                rig.check_looks("at value " + QByteArray::number(value));
            }
        } else {
            QCOMPARE(last_move, rows - 1);
        }
    }

    // A strip of the bar painted between a new row and the bar's look at
    // it (a window passing over it) leaves the rest of the bar to paint.
    void a_painted_strip_is_not_the_whole_bar()
    {
        Rig rig;
        for (int i = 0; i < 12; ++i)   // few rows: the handle moves at each
            rig.add_row();
        rig.follow();
        rig.check_looks("before");
        rig.table->insertRow(rig.table->rowCount());
        rig.table->scrollToBottom();   // range and value now, their look queued
        rig.bar()->repaint(QRect(0, 0, rig.bar()->width(), 3));
        settle();
        rig.follow();
        rig.check_looks("after a painted strip");
    }

    // Changes other than range and value repaint the bar as before.
    void other_changes_repaint_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("disabled") << 0;
        QTest::newRow("palette") << 1;
        QTest::newRow("style sheet") << 2;
        QTest::newRow("resized") << 3;
    }

    void other_changes_repaint()
    {
        QFETCH(int, change);
        Rig rig;
        for (int i = 0; i < 120; ++i)
            rig.add_row();
        rig.follow();
        rig.check_looks("before");
        rig.paints.take();
        switch (change) {
        case 0: rig.table->setEnabled(false); break;
        case 1: {
            QPalette p = rig.window.palette();
            p.setColor(QPalette::Button, Qt::darkCyan);
            p.setColor(QPalette::Window, Qt::yellow);
            rig.window.setPalette(p);
            break;
        }
        case 2: rig.window.setStyleSheet(QString::fromLatin1(k_bar_sheet)); break;
        case 3: rig.table->resize(240, 160); break;
        }
        settle();
        QVERIFY(rig.paints.take() > 0);
        // A row after the change goes on looking right.
        rig.add_row();
        rig.follow();
        rig.check_looks("after");
    }
};

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    tst_scroll_bar_paint t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_scroll_bar_paint.moc"
