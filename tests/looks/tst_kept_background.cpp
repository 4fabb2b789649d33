// The frame behind the real-time table keeps its style sheet picture and
// copies it at each paint. What shows must be what the style paints itself,
// at every screen scale the program meets (1.04 on a 100 dpi screen, 1.25,
// 1.5), after a resize and after a style change. The scale is fixed for a
// whole process, so each one runs in a child process of this test.
#include "KQ257_interface/kq257_interface.h"
#include "frame/kept_background.h"
#include "testkit.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>

#include <functional>

namespace {

const char *const k_child = "SENSAVO_KEPT_BACKGROUND_CHILD";

QString application_sheet()
{
    QFile css(QStringLiteral(":/res/qss/Button.css"));
    if (!css.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(css.readAll());
}

// A window as the model windows build it: the style sheet's framed picture
// at an odd offset, a transparent table with rows over it.
struct Fixture
{
    QWidget window;
    QFrame *frame = nullptr;
    QTableWidget *table = nullptr;

    Fixture()
    {
        window.setStyleSheet(application_sheet());
        window.resize(420, 330);
        frame = new QFrame(&window);
        frame->setObjectName(QStringLiteral("Table_frame"));
        frame->setGeometry(13, 7, 351, 263);
        auto *grid = new QGridLayout(frame);
        grid->setContentsMargins(9, 9, 9, 9);
        table = new QTableWidget(12, 3, frame);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 3; ++c)
                table->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1.%2").arg(r).arg(c)));
        grid->addWidget(table);
        window.show();
    }
};

// The frame's background painted by the style again.
bool unkeep(QFrame *frame)
{
    QObject *keeper = frame->findChild<QObject *>(QStringLiteral("frame_background_keeper"));
    delete keeper;
    frame->setAttribute(Qt::WA_NoSystemBackground, false);
    return keeper != nullptr;
}

QImage shown(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The kept picture is composed over what lies behind instead of painted on
// it: the same picture, channels a rounding apart.
QByteArray difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                || std::abs(qBlue(p) - qBlue(q)) > 2 || std::abs(qAlpha(p) - qAlpha(q)) > 2)
                return QStringLiteral("pixel %1,%2: %3 against %4")
                    .arg(x).arg(y).arg(p, 8, 16).arg(q, 8, 16).toLatin1();
        }
    return QByteArray();
}

}

class tst_kept_background : public QObject
{
    Q_OBJECT

private slots:
    void same_picture_at_every_scale_data()
    {
        QTest::addColumn<QByteArray>("scale");
        for (const char *s : {"1", "1.0417", "1.25", "1.5"})
            QTest::newRow(s) << QByteArray(s);
    }
    void same_picture_at_every_scale()
    {
        if (qEnvironmentVariableIsSet(k_child))
            QSKIP("run by the parent process");
        QFETCH(QByteArray, scale);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        env.insert(QString::fromLatin1(k_child), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"painted_as_the_style_paints_it", "real_window_as_the_style_paints_it"});
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitCode() == 0, qPrintable(out.right(3000)));
        QVERIFY2(out.contains(QLatin1String("PASS   : tst_kept_background::painted_as_the_style_paints_it"))
                     && out.contains(QLatin1String("PASS   : tst_kept_background::real_window_as_the_style_paints_it")),
                 qPrintable(out));
    }

    // After each change, against the same window once its frame's
    // background is the style's own again: a kept picture of the old size
    // or style would show.
    void painted_as_the_style_paints_it()
    {
        QVERIFY(!application_sheet().isEmpty());
        const QString other = QStringLiteral("QFrame#Table_frame{border-image: url(:/ICON/7.png);}");
        const QString none = QStringLiteral("QFrame#Table_frame{}");
        const QString picture = QStringLiteral("border-image: url(:/ICON/7.png);");
        // A rule of the frame's own, painted before the change comes.
        auto with_rule = [](Fixture &f, const QString &rule) {
            f.frame->setStyleSheet(rule);
            QCoreApplication::processEvents();
        };
        auto focused = [&](Fixture &f) {
            with_rule(f, "QFrame#Table_frame:focus{" + picture + "}");
            f.frame->setFocusPolicy(Qt::StrongFocus);
            f.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f.window));
            f.frame->setFocus();
            QCoreApplication::processEvents();
            QVERIFY(f.frame->hasFocus());
        };
        const QVector<QPair<const char *, std::function<void(Fixture &)>>> steps = {
            {"as shown", [](Fixture &) {}},
            {"focus taken", focused},
            {"focus lost", [&](Fixture &f) {
                 focused(f);
                 f.table->setFocus();
             }},
            {"moved under a parent a rule names", [&](Fixture &f) {
                 auto *other = new QWidget(&f.window);
                 other->setObjectName(QStringLiteral("other"));
                 other->setStyleSheet("QWidget#other QFrame#Table_frame{" + picture + "}");
                 other->setGeometry(0, 0, 400, 320);
                 other->show();
                 QCoreApplication::processEvents();
                 f.frame->setParent(other);
                 f.frame->show();
             }},
            {"palette the rule takes a colour from", [&](Fixture &f) {
                 with_rule(f, QStringLiteral("QFrame#Table_frame{background: palette(highlight);}"));
                 QPalette p = f.frame->palette();
                 p.setColor(QPalette::Highlight, QColor(200, 30, 30));
                 f.frame->setPalette(p);
             }},
            {"a property the rule selects on", [&](Fixture &f) {
                 with_rule(f, "QFrame#Table_frame[alarm=\"true\"]{" + picture + "}");
                 f.frame->setProperty("alarm", true);
                 f.frame->style()->unpolish(f.frame);
                 f.frame->style()->polish(f.frame);
                 f.frame->update();
             }},
            {"a table repaint (a reading)", [](Fixture &f) { f.table->viewport()->repaint(); }},
            {"a resize", [](Fixture &f) { f.frame->setGeometry(21, 10, 377, 301); }},
            {"another picture", [&](Fixture &f) { f.frame->setStyleSheet(other); }},
            {"no picture", [&](Fixture &f) { f.frame->setStyleSheet(none); }},
            {"a picture of its own when disabled", [](Fixture &f) {
                 f.frame->setStyleSheet(QStringLiteral("QFrame#Table_frame:disabled{border-image: url(:/ICON/7.png);}"));
                 QCoreApplication::processEvents();
                 f.frame->setEnabled(false);
             }},
        };
        for (const auto &step : steps) {
            Fixture f;
            frame::keep_background(f.frame);
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))   // the child runs at the scale asked
                QVERIFY(qAbs(f.window.devicePixelRatioF() - qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()) < 1e-3);
            QCoreApplication::processEvents();
            step.second(f);
            if (QTest::currentTestFailed())
                return;
            QCoreApplication::processEvents();
            const QImage kept = shown(&f.window);
            unkeep(f.frame);
            const QByteArray d = difference(shown(&f.window), kept);
            QVERIFY2(d.isEmpty(), (QByteArray(step.first) + ": " + d).constData());
        }
    }

    // The thermo-hygrometer's window after readings, against the same window
    // once its frame's background is the style's own again.
    void real_window_as_the_style_paints_it()
    {
        testkit::ProgramDir dir;
        KQ257_INTERFACE w;
        w.resize(1200, 732);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        quint32 t = 1700000000;
        for (int i = 0; i < 30; ++i, ++t) {
            QQueue<quint16> q;
            for (quint16 x : {quint16(t & 0xFFFF), quint16(t >> 16), quint16(2000 + 7 * i), quint16(4500 + 3 * i)})
                q.enqueue(x);
            w.get_rt_data(q);
        }
        QCoreApplication::processEvents();
        auto *frame = w.findChild<QFrame *>(QStringLiteral("Table_frame"));
        QVERIFY(frame);
        QVERIFY(frame->testAttribute(Qt::WA_StyledBackground));
        const QImage kept = shown(&w);
        QVERIFY(unkeep(frame));
        const QByteArray d = difference(shown(&w), kept);
        QVERIFY2(d.isEmpty(), d.constData());
    }
};

QTEST_MAIN(tst_kept_background)
#include "tst_kept_background.moc"
