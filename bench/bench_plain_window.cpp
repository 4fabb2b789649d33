// The peer of a polling model window in bench/cpu_idle.sh: a plain Qt
// program doing the same updates once a second with nothing kept or held
// back, each the obvious way: a QTableWidget appends a row and scrolls to
// it, a QCustomPlot takes two points and replots, two dials are painted
// whole by QPainter, and eleven labels (extremes, averages, alarm counts,
// the clock) take new texts. Same high-DPI settings as the program, so it
// paints as many pixels.
//
//   bench_plain_window [WIDTHxHEIGHT]      in the screen's pixels; default 1248x761
#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>

namespace {

// A round scale with ticks, their numbers, a needle and the value.
class Dial : public QWidget
{
public:
    // The range low..high is spread over a 270-degree scale: it sets the tick numbers and the ends
    // where the needle stops.
    Dial(double low, double high, const QString &unit) : m_low(low), m_high(high), m_unit(unit)
    {
        setMinimumSize(180, 180);
    }
    void set_value(double v)
    {
        // update() only schedules a repaint, and paintEvent redraws the whole dial, so each new
        // value costs one full repaint.
        m_value = v;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int side = std::min(width(), height());
        // Drawing happens in a 200x200 box centred on the origin, scaled to the smaller side. A
        // 180x180 dial is drawn at 0.9.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(side / 200.0, side / 200.0);
        p.setPen(QPen(Qt::darkGray, 2));
        p.setBrush(QColor(30, 30, 40));
        p.drawEllipse(QPointF(0, 0), 95, 95);
        p.setPen(QPen(Qt::white, 1.5));
        QFont f = font();
        f.setPointSizeF(7);
        p.setFont(f);
        for (int i = 0; i <= 50; ++i) {
            // Tick i runs from 225 degrees (i = 0) down to -45 degrees (i = 50), clockwise through
            // straight up at i = 25. The sine is negated because screen y grows downward.
            const double a = (225 - 270.0 * i / 50) * M_PI / 180;
            // Every fifth tick starts further in, at radius 72 instead of 80, so it is drawn
            // longer.
            const double inner = i % 5 == 0 ? 72 : 80;
            p.drawLine(QPointF(inner * std::cos(a), -inner * std::sin(a)), QPointF(88 * std::cos(a), -88 * std::sin(a)));
            // Six numbers, one at every tenth tick. On the -20..80 dial, i = 10 gives -20 + 100 *
            // 10 / 50 = 0.
            if (i % 10 == 0) {
                const QPointF at(58 * std::cos(a), -58 * std::sin(a));
                p.drawText(QRectF(at.x() - 20, at.y() - 8, 40, 16), Qt::AlignCenter,
                           QString::number(m_low + (m_high - m_low) * i / 50, 'f', 0));
            }
        }
        // The fraction is clamped to 0..1, so a value outside the range pins the needle at an end.
        // For example, 23.5 on -20..80 gives 0.435, an angle of about 107.6 degrees.
        const double t = std::max(0.0, std::min(1.0, (m_value - m_low) / (m_high - m_low)));
        const double a = (225 - 270.0 * t) * M_PI / 180;
        p.setPen(QPen(Qt::red, 3));
        p.drawLine(QPointF(0, 0), QPointF(70 * std::cos(a), -70 * std::sin(a)));
        p.setBrush(Qt::red);
        p.drawEllipse(QPointF(0, 0), 5, 5);
        f.setPointSizeF(10);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(-60, 30, 120, 24), Qt::AlignCenter, QString::number(m_value, 'f', 2) + m_unit);
    }

private:
    double m_low, m_high, m_value = 0;
    QString m_unit;
};

}

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QSize size(1248, 761);
    if (argc > 1) {
        const QStringList wh = QString::fromLatin1(argv[1]).split('x');
        // An argument that does not split into exactly two parts keeps the default size.
        if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    // The size is given in screen pixels and Qt lays out in device-independent ones. At a ratio of
    // 1.5, 1248x761 becomes 832x507.
    size = (QSizeF(size) / app.primaryScreen()->devicePixelRatio()).toSize();   // Qt sizes in its own pixels

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Plain"));
    auto *central = new QWidget;
    auto *columns = new QHBoxLayout(central);

    auto *left = new QVBoxLayout;
    Dial *dials[2] = {new Dial(-20, 80, QStringLiteral("℃")), new Dial(0, 100, QStringLiteral("%RH"))};
    left->addWidget(dials[0]);
    left->addWidget(dials[1]);
    auto *grid = new QGridLayout;
    // Label k*5+j holds MAX, MIN, AVG, UP, DOWN for reading k (0 temperature, 1 humidity). Names
    // sit in grid column 0 or 2 and values in the column to their right.
    QLabel *labels[10];
    const char *names[10] = {"MAX", "MIN", "AVG", "UP", "DOWN", "MAX", "MIN", "AVG", "UP", "DOWN"};
    for (int i = 0; i < 10; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(names[i])), i % 5, (i / 5) * 2);
        grid->addWidget(labels[i] = new QLabel(QStringLiteral("--")), i % 5, (i / 5) * 2 + 1);
    }
    left->addLayout(grid);
    auto *clock = new QLabel;
    left->addWidget(clock);
    // Stretch 1 against 3 gives the dials and figures a quarter of the width.
    columns->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *plot = new QCustomPlot;
    plot->addGraph()->setPen(QPen(Qt::red));
    // Humidity uses the right-hand axis, so both curves keep their own scale.
    plot->addGraph(plot->xAxis, plot->yAxis2)->setPen(QPen(Qt::blue));
    plot->yAxis2->setVisible(true);
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    plot->xAxis->setTicker(ticker);
    plot->legend->setVisible(true);
    plot->graph(0)->setName(QStringLiteral("℃"));
    plot->graph(1)->setName(QStringLiteral("%RH"));
    right->addWidget(plot, 3);
    auto *table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("℃"), QStringLiteral("%RH")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    right->addWidget(table, 2);
    columns->addLayout(right, 3);

    window.setCentralWidget(central);
    window.resize(size);
    window.show();

    // The ±1e9 seeds ensure the first reading becomes both the lowest and the highest.
    double sum[2] = {0, 0}, low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
    int n = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const QDateTime now = QDateTime::currentDateTime();
        // These are the same curves as the simulated answers in bench_kq257_window, so both
        // programs draw alike.
        const double v[2] = {23.5 + 1.2 * std::sin(n / 400.0), 45.0 + 4.0 * std::cos(n / 550.0)};
        ++n;
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(now.toString(QStringLiteral("hh:mm:ss yyyy-MM-dd"))));
        for (int k = 0; k < 2; ++k) {
            table->setItem(row, k + 1, new QTableWidgetItem(QString::number(v[k], 'f', 2)));
            // The x value is seconds since the epoch, which the date-time ticker shows as
            // hh:mm:ss.
            plot->graph(k)->addData(double(now.toSecsSinceEpoch()), v[k]);
            dials[k]->set_value(v[k]);
            sum[k] += v[k];
            low[k] = std::min(low[k], v[k]);
            high[k] = std::max(high[k], v[k]);
            labels[k * 5]->setText(QString::number(high[k], 'f', 2));
            labels[k * 5 + 1]->setText(QString::number(low[k], 'f', 2));
            // n has already counted this reading, so the average includes it.
            labels[k * 5 + 2]->setText(QString::number(sum[k] / n, 'f', 2));
            // Alarm counts are reset to 0 on every tick. The labels still receive their texts each
            // time, like the program's.
            labels[k * 5 + 3]->setText(QString::number(0));
            labels[k * 5 + 4]->setText(QString::number(0));
        }
        table->scrollToBottom();
        // Every axis is rescaled over all points kept so far, then the whole plot is redrawn.
        plot->xAxis->rescale();
        plot->yAxis->rescale();
        plot->yAxis2->rescale();
        plot->replot();
        clock->setText(now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    });
    // The first update comes one second after start. Until then the table, plot and labels are
    // empty.
    tick.start(1000);
    return app.exec();
}
