// The tables' own cell painter against Qt's QStyledItemDelegate: the same
// cells must come out pixel for pixel the same, in plain tables and in the
// real windows' tables after readings. Run again at a fractional device
// pixel ratio in a child process.
#include "KQ240_interface/kq240_interface.h"
#include "test_clock.h"
#include "KQ257_interface/kq257_interface.h"
#include "frame/cell_delegate.h"
#include "general_instrument.h"
#include "hidsim.h"
#include "menu_dialog/menu_dialog.h"
#include "testkit.h"
#include "usart_interface/usart_interface.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Name of the environment variable that marks the child process; at_other_ratios skips itself when
// it is set, so a child never starts children of its own.
const char *k_child = "CELL_PAINT_CHILD";

// What the viewport shows, with whatever is behind it (the tables are
// transparent over their window).
QImage shown(QTableWidget *table)
{
    QWidget *top = table->window();
    QWidget *vp = table->viewport();
    // The viewport's rectangle is mapped into the top-level window and grabbed from there, so the
    // gradient behind the transparent table is in the image; both grabs are converted to one
    // format so that comparing them compares pixels.
    const QRect r(vp->mapTo(top, QPoint(0, 0)), vp->size());
    return top->grab(r).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The table painted by Qt's delegate and by the frame's: both images, and
// how many cells the frame's painted itself.
struct Both
{
    QImage qt;
    QImage ours;
    // Read from the frame delegate's counts after its own paint only; the cases expect base to
    // stay zero when the frame's delegate paints every cell itself, and to be above zero for
    // elided, wrapped or empty cells.
    quint64 own = 0;
    quint64 base = 0;
};

// Order matters: the frame's delegate paints first and its counts are read before Qt's delegate
// paints, so neither count includes Qt's pass; afterwards the frame's delegate is put back, and
// both delegates, being children of the table, stay alive across the swaps.
Both paint_both(QTableWidget *table)
{
    Both b;
    auto *ours = new frame::CellDelegate(table);
    table->setItemDelegate(ours);
    // Lets the view handle the repaint the delegate change asks for before the viewport is
    // grabbed.
    QCoreApplication::processEvents();
    b.ours = shown(table);
    b.own = ours->counts().own;
    b.base = ours->counts().base;
    table->setItemDelegate(new QStyledItemDelegate(table));
    QCoreApplication::processEvents();
    b.qt = shown(table);
    table->setItemDelegate(ours);
    return b;
}

// Where two images differ first, for the failure message.
QByteArray first_difference(const QImage &a, const QImage &b)
{
    // Sizes are checked first, because the pixel scan below assumes both images share one width
    // and height.
    if (a.size() != b.size())
        return QByteArray("sizes differ");
    // Scans row by row and names the first differing pixel as two hex ARGB values.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("first at (%1,%2): Qt %3, ours %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16).toLatin1();
    return QByteArray("same");
}

bool has_red(const QTableWidget *t)
{
    // Only the last ten rows are looked at; the tables passed in here have 40 and 30 rows.
    for (int r = t->rowCount() - 10; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->item(r, c) && t->item(r, c)->background().color() == Qt::red)
                return true;
    return false;
}

// The ratio the run was asked for (the child's), else the screen's own.
double expected_ratio()
{
    // In a child run the parent sets this to its own ratio times the scale, e.g. a parent ratio of
    // 2.0 with scale 1.25 expects 2.5.
    const QByteArray r = qgetenv("CELL_PAINT_RATIO");
    return r.isEmpty() ? qApp->devicePixelRatio() : r.toDouble();
}

}

// Each case paints a table once with the frame's delegate and once with QStyledItemDelegate and
// demands identical images.
class tst_cell_paint : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{1.0, "UTC"};
private slots:

    // One table: every cell holds the case's text, rows of several heights
    // (the vertical centring rounds differently with each).
    void cells_paint_as_qt_data()
    {
        // Each row fixes the text in all twelve cells, its alignment, the column width, whether
        // column 1 is red, word wrap, a selection, a font ("bold" means bold 10.5 pt, any other
        // non-empty text is a family) and which painting path the frame's delegate should take.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("font");
        QTest::addColumn<bool>("ours");   // painted by the frame's delegate itself

        // Alignments are stored as int because the align column is an int.
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        const int centre = Qt::AlignCenter;
        const QString cond = QStringLiteral("DejaVu Sans Condensed");
        QTest::newRow("left") << "23.45" << left << 90 << false << false << false << "" << true;
        QTest::newRow("right") << "23.45" << right << 90 << false << false << false << "" << true;
        QTest::newRow("centred") << "23.45" << centre << 90 << false << false << false << "" << true;
        QTest::newRow("top left") << "-0.5" << int(Qt::AlignLeft | Qt::AlignTop) << 90 << false << false << false << "" << true;
        QTest::newRow("bottom right") << "1013.2" << int(Qt::AlignRight | Qt::AlignBottom) << 90 << false << false << false << "" << true;
        QTest::newRow("centred, odd width") << "7" << centre << 71 << false << false << false << cond << true;
        QTest::newRow("alarm red") << "31.00℃" << centre << 100 << true << false << false << cond << true;
        QTest::newRow("celsius") << "25.30℃" << centre << 100 << false << false << false << cond << true;
        QTest::newRow("fahrenheit") << "77.54℉" << centre << 100 << false << false << false << cond << true;
        QTest::newRow("humidity") << "45.00%RH" << centre << 100 << false << false << false << cond << true;
        QTest::newRow("humidity, spaced") << "45.0 %RH" << left << 100 << false << false << false << "" << true;
        QTest::newRow("bold, 10.5 pt") << "88.8 dB" << centre << 100 << false << false << false << "bold" << true;
        QTest::newRow("date, one line") << "22:13:20 2023-11-14" << centre << 170 << false << false << false << cond << true;
        QTest::newRow("chinese") << QStringLiteral("温度超限 25.3℃") << centre << 160 << false << false << false << "" << true;
        // Widths too small for the text force elision, which the frame's delegate leaves to the
        // base painting, hence false in the last column.
        QTest::newRow("too narrow: elided") << "22:13:20 2023-11-14" << centre << 45 << false << false << false << "" << false;
        QTest::newRow("too narrow, red") << "12345.678 Pa" << right << 40 << true << false << false << "" << false;
        QTest::newRow("selected, focused") << "25.30℃" << centre << 100 << true << false << true << cond << false;
        QTest::newRow("wrapped date") << "22:13:20 2023-11-14" << centre << 84 << false << true << false << "" << false;
        QTest::newRow("wrap on, fits one line") << "25.30℃" << centre << 100 << false << true << false << "" << true;
        // An empty text with a red background still goes to the base painting.
        QTest::newRow("empty") << "" << centre << 60 << true << false << false << "" << false;
    }
    void cells_paint_as_qt()
    {
        QFETCH(QString, text);
        QFETCH(int, align);
        QFETCH(int, width);
        QFETCH(bool, red);
        QFETCH(bool, wrap);
        QFETCH(bool, selected);
        QFETCH(QString, font);
        QFETCH(bool, ours);

        // Over a gradient, transparent, styled as the windows are.
        QWidget host;
        host.setObjectName("host");
        // Makes the table transparent over a gradient, as the windows are, so any blending
        // difference between the two delegates shows in the grab.
        host.setStyleSheet("QWidget#host{background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #203040, stop:1 #608090);}"
                           "QTableWidget{background-color: rgba(255,255,255,0); color: white;}");
        auto *table = new QTableWidget(4, 3, &host);
        // Three columns of the case's width plus room for the vertical header.
        table->setGeometry(0, 0, 3 * width + 60, 160);
        if (font == "bold") {
            QFont f = table->font();
            f.setBold(true);
            f.setPointSizeF(10.5);
            table->setFont(f);
        } else if (!font.isEmpty()) {
            table->setFont(QFont(font));
        }
        table->setWordWrap(wrap);
        // Four row heights, so vertical centring is checked at several rounding remainders.
        const int heights[] = {21, 24, 27, 34};
        for (int r = 0; r < 4; ++r) {
            table->setRowHeight(r, heights[r]);
            for (int c = 0; c < 3; ++c) {
                auto *item = new QTableWidgetItem(text);
                item->setTextAlignment(align);
                // Only the middle column is red, so red and plain cells sit side by side.
                if (red && c == 1)
                    item->setBackground(QBrush(Qt::red, Qt::SolidPattern));
                table->setItem(r, c, item);
            }
        }
        for (int c = 0; c < 3; ++c)
            table->setColumnWidth(c, width);
        host.resize(table->size());
        host.show();
        // The grab needs an exposed window; before that it would not show the real painting.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The current cell has the focus frame (painted by Qt) only with a
        // selection here, so the plain cases are all plain.
        if (selected) {
            table->setFocus();
            table->selectRow(1);
        } else {
            table->setFocusPolicy(Qt::NoFocus);
            table->clearFocus();
        }

        const Both b = paint_both(table);
        // Proves the run really painted at the ratio it was asked for, so a child run that ignored
        // QT_SCALE_FACTOR fails here instead of passing quietly.
        QVERIFY2(qAbs(b.qt.devicePixelRatio() - expected_ratio()) < 1e-3, QByteArray::number(b.qt.devicePixelRatio()));
        QVERIFY2(b.qt == b.ours, first_difference(b.qt, b.ours).constData());
        // The case tests the path it names.
        if (ours)
            QCOMPARE(b.base, quint64(0));
        else
            QVERIFY(b.base > 0);
        // Selected cases also need the frame's delegate to have painted some cells itself.
        if (ours || selected)
            QVERIFY(b.own > 0);
    }

    // KQ257: readings (some out of limits) in the real-time table, in ℃ and
    // in ℉, and the stored records after an upload.
    void kq257_rows_paint_as_qt_data()
    {
        QTest::addColumn<bool>("fahrenheit");
        QTest::newRow("celsius") << false;
        QTest::newRow("fahrenheit") << true;
    }
    void kq257_rows_paint_as_qt()
    {
        QFETCH(bool, fahrenheit);
        testkit::ProgramDir dir;
        // Clears any simulated devices before plugging this instrument, and again at the end.
        hidsim::reset();
        auto instrument = std::dynamic_pointer_cast<hidsim::GeneralInstrument>(hidsim::make_model("KQ257"));
        QVERIFY(instrument);
        const hidsim::DeviceSpec spec = hidsim::model_device("KQ257");
        hidsim::plug(spec, instrument);

        KQ257_INTERFACE w;
        w.resize(1200, 732);
        w.set_device_path(QString::fromStdString(spec.path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (fahrenheit)
            w.findChild<QRadioButton *>("radioButton_2")->click();
        testkit::SoundCounter sounds;
        Menu_dialog *menu = w.menu_part();
        // The limits are set so the generated readings cross them and some cells turn red.
        menu->findChild<QCheckBox *>("T_checkBox")->setChecked(true);
        menu->findChild<QDoubleSpinBox *>("UP_alarm_data_6")->setValue(30);
        menu->findChild<QDoubleSpinBox *>("down_alarm_data_6")->setValue(0);
        menu->findChild<QDoubleSpinBox *>("UP_alarm_data_5")->setValue(50);
        menu->findChild<QDoubleSpinBox *>("down_alarm_data_5")->setValue(40);
        menu->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        quint32 t = 1700000000;
        for (int i = 0; i < 40; ++i) {
            // Read as hundredths, temperatures climb from 20.00 at i=0 to 34.43 at i=39, with two
            // of every three readings pulled down by 5.00 or 10.00; i=30 gives 31.10, above the
            // limit of 30.
            const qint16 c = qint16(2000 + 37 * i - (i % 3) * 500);
            // Humidity runs from 35.00 to 46.31, so early readings fall below the lower limit of
            // 40.
            const quint16 h = quint16(3500 + 29 * i);
            QQueue<quint16> q;
            // Four words per reading: time stamp low half, high half, temperature, humidity.
            for (quint16 x : {quint16(t & 0xFFFF), quint16(t >> 16), quint16(c), h})
                q.enqueue(x);
            w.get_rt_data(q);
            // Each reading is one second after the one before, so every row's time differs.
            ++t;
        }
        QCoreApplication::processEvents();
        auto *rt = w.findChild<QTableWidget *>("RT_table_data");
        QVERIFY(rt);
        // One row per reading fed in.
        QCOMPARE(rt->rowCount(), 40);
        QVERIFY(has_red(rt));
        const Both b = paint_both(rt);
        // More than twenty cells must have been painted by the frame's delegate itself, so its own
        // path is really exercised.
        QVERIFY(b.own > 20);
        QVERIFY2(b.qt == b.ours, first_difference(b.qt, b.ours).constData());
        hidsim::reset();
    }

    // KQ240 (four channels: the date wraps onto two lines of its row).
    void kq240_rows_paint_as_qt()
    {
        testkit::ProgramDir dir;
        KQ240_INTERFACE w;
        w.get_KQ240x("KQ240");
        w.resize(1350, 730);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QPushButton *>("start_button")->click();
        w.findChild<QPushButton *>("Pause_Button")->click();
        testkit::SoundCounter sounds;
        w.set_limit_slot({-100, 100, 20, 30, -100, 100, 0, 23});
        for (int i = 0; i < 30; ++i) {
            // Every fourth reading puts 28000 in the second word to push it out of limits; the
            // last word wraps, i=0 giving 0 and i=1 giving 65521, the two's-complement form of
            // -15.
            for (quint16 x : {quint16(235 + 7 * i), quint16(i % 4 == 0 ? 28000 : 180 + 5 * i), quint16(241 - i), quint16(65536 - 15 * i)})
                w.link_part()->rt_list.enqueue(x);
            w.get_rt_data();
        }
        QCoreApplication::processEvents();
        auto *rt = w.findChild<QTableWidget *>("RT_table_data");
        QVERIFY(rt);
        QCOMPARE(rt->rowCount(), 30);
        QVERIFY(has_red(rt));
        // Word wrap is on here, so the date cells wrap onto two lines and are painted by the base
        // path.
        QVERIFY(rt->wordWrap());
        const Both b = paint_both(rt);
        QVERIFY(b.own > 20);
        QVERIFY(b.base > 0);   // the wrapped dates
        QVERIFY2(b.qt == b.ours, first_difference(b.qt, b.ours).constData());
    }

    // Everything above again at other device pixel ratios (this run's
    // offscreen screen already gives a fractional one, as Xvfb's 100 dpi does).
    void at_other_ratios_data()
    {
        QTest::addColumn<double>("scale");
        // Dividing by the current ratio makes the child's ratio come out as exactly 1.
        QTest::newRow("one") << 1.0 / qApp->devicePixelRatio();
        QTest::newRow("x 1.25") << 1.25;
    }
    void at_other_ratios()
    {
        QFETCH(double, scale);
        // The child runs every test in this binary, this one included; skipping it stops the
        // recursion.
        if (qEnvironmentVariableIsSet(k_child))
            QSKIP("the child run itself");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(k_child, "1");
        // QT_SCALE_FACTOR multiplies the screen's own ratio, so the child expects scale times the
        // parent's ratio.
        env.insert("QT_SCALE_FACTOR", QString::number(scale, 'g', 10));
        env.insert("CELL_PAINT_RATIO", QString::number(scale * qApp->devicePixelRatio(), 'g', 10));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(p.waitForFinished(240000));
        const QByteArray out = p.readAll();
        // The last 3000 bytes of the child's merged output become the failure message, showing
        // which child case failed.
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, out.right(3000).constData());
    }
};

// A main of its own, so the high-DPI settings take effect before QApplication is built.
int main(int argc, char **argv)
{
    // As the program runs: scaled, ratios not rounded.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Pass-through keeps fractional ratios such as 1.25 instead of rounding them to whole numbers,
    // as the program itself does.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    tst_cell_paint t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_cell_paint.moc"
