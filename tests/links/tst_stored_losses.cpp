// Stored answers with a frame lost or late, through the real windows: the
// KQ240C thermometer over a pseudo-terminal and the KQ257 over simulated
// HID. Frames cut records anywhere; whatever is lost, every row is a record
// the instrument sent, in its columns and its place (its number and graph
// key follow it), and every record not shown is told in one box.
//
// The links' clock runs ten times faster here.

#include "stored_check.h"

#include "KQ240_interface/kq240_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "general_instrument.h"
#include "serialsim.h"
#include "sound_rig.h"
#include "test_clock.h"
#include "usart_interface/usart_interface.h"
#include "window_kit.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

constexpr double scale = 0.1;
int real_ms(int program_ms)
{
    return int(program_ms * scale);
}

// KQ240C record r, channel k: a raw value no other record has.
qint16 raw_240(int r, int k)
{
    return qint16(1000 + 10 * r + k);
}

QString celsius_text(qint16 raw)
{
    return QString::number(raw / 10.0, 'f', 1) + QStringLiteral("℃");
}

QStringList box_texts(const testkit::BoxWatcher &boxes)
{
    QStringList out;
    for (const testkit::BoxRecord &b : boxes.boxes())
        if (b.text != QLatin1String("Accepting"))
            out << b.title + "|" + b.text;
    return out;
}

// KQ257 record r: its time stamp, temperature and humidity words.
constexpr quint32 base_time = 1700000000;
hidsim::Words record_257(int r)
{
    const quint32 t = base_time + 60u * quint32(r);
    return {uint16_t(t & 0xFFFF), uint16_t(t >> 16), uint16_t(2000 + r), uint16_t(4000 + r)};
}

}

class tst_stored_losses : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{scale, "UTC"};

private slots:
    void kq240_upload_data()
    {
        QTest::addColumn<int>("per_frame");
        QTest::addColumn<int>("gap_ms");
        QTest::addColumn<int>("bad_frame");
        QTest::addColumn<int>("rows");   // -1: as the machine's pace allows
        // 40 records of four channels: 160 words. Frame 2 holds words 30
        // to 59 (records 7 to 14), or 28 to 55 (records 7 to 13); the last
        // one's length is borne out by nothing after it.
        QTest::newRow("30-word frames 2.5 s apart") << 30 << real_ms(2500) << -1 << -1;
        QTest::newRow("30-word frames, a bit flipped in frame 2") << 30 << 5 << 1 << 32;
        QTest::newRow("28-word frames, a bit flipped in frame 2") << 28 << 5 << 1 << 33;
        QTest::newRow("30-word frames, a bit flipped in the last") << 30 << 5 << 5 << 37;
    }
    void kq240_upload()
    {
        QFETCH(int, per_frame);
        QFETCH(int, gap_ms);
        QFETCH(int, bad_frame);
        QFETCH(int, rows);
        testkit::ProgramDir dir;
        serialsim::SerialThermometer sim;
        QVERIFY(sim.ok());
        sim.install_port_list();
        const int total = 40;
        QVector<qint16> stored;
        for (int r = 0; r < total; ++r)
            for (int k = 0; k < 4; ++k)
                stored << raw_240(r, k);
        sim.set_stored(stored, per_frame);
        sim.set_delivery(serialsim::SerialThermometer::Delivery::Frame, gap_ms);
        sim.set_stored_fault([bad_frame](int i, QByteArray &f) {
            if (i == bad_frame)
                f[10] = char(f[10] ^ 0x04);
        });
        std::unique_ptr<KQ240_INTERFACE> w(new KQ240_INTERFACE);
        w->get_KQ240x("KQ240");
        w->set_device_path(sim.port_name());
        w->show();
        QVERIFY(w->link_part()->is_open);

        testkit::BoxWatcher boxes;
        window_kit::upload(w.get(), boxes);
        auto *table = window_kit::child<QTableWidget>(w.get(), "read_table_data");
        auto shown = [&] {
            QVector<qint64> out;
            for (int row = 0; row < table->rowCount(); ++row)
                out << window_kit::cell_text(table, row, 0).toLongLong() - 1;
            return out;
        };
        QString why;
        const bool settled = testkit::wait_until([&] {
            why = stored_check::accounted(shown(), stored_check::told(box_texts(boxes)), total);
            return why.isEmpty() && !sim.sending();
        }, 30000);
        QVERIFY2(settled, qPrintable(why + " | " + box_texts(boxes).join(" / ")));
        // Each row's channels are its record's.
        const QVector<qint64> numbers = shown();
        for (int row = 0; row < numbers.size(); ++row)
            for (int k = 0; k < 4; ++k)
                QCOMPARE(window_kit::cell_text(table, row, k + 1), celsius_text(raw_240(int(numbers[row]), k)));
        // The graph's keys are the records' numbers.
        auto *plot = window_kit::child<QCustomPlot>(w.get(), "read_plot");
        for (int k = 0; k < 4; ++k) {
            QVector<qint64> keys;
            for (auto it = plot->graph(k)->data()->constBegin(); it != plot->graph(k)->data()->constEnd(); ++it)
                keys << qint64(it->key) - 1;
            QCOMPARE(keys, numbers);
        }
        QVERIFY(numbers.size() < total);
        if (rows >= 0)
            QCOMPARE(numbers.size(), rows);
    }

    void kq257_upload_data()
    {
        QTest::addColumn<int>("frames_per_report");
        QTest::addColumn<int>("bad_frame");
        QTest::addColumn<int>("rows");
        // Frames of 30, 30 and 20 words. Run on, frame 2's length is borne
        // out by frame 3 right behind it; packed two a report, frame 2
        // spans two reports (one may have been lost: nothing after it is
        // placed), frame 3 lies inside one.
        QTest::newRow("frames run on, a bit flipped in frame 2") << 0 << 1 << 12;
        QTest::newRow("two frames a report, a bit flipped in frame 2") << 2 << 1 << 7;
        QTest::newRow("two frames a report, a bit flipped in frame 3") << 2 << 2 << 15;
    }
    void kq257_upload()
    {
        QFETCH(int, frames_per_report);
        QFETCH(int, bad_frame);
        QFETCH(int, rows);
        const int total = 20;   // 80 words: frames of 30, 30 and 20
        auto stored = [total](int frame) {
            hidsim::Words w;
            for (int i = 30 * frame; i < qMin(30 * frame + 30, 4 * total); ++i)
                w.push_back(record_257(i / 4)[size_t(i % 4)]);
            return w;
        };
        auto realtime = [](int) { return record_257(0); };
        auto inst = std::make_shared<hidsim::GeneralInstrument>(realtime, stored, 3);
        inst->set_frames_per_report(frames_per_report);
        inst->set_stored_fault([bad_frame](int i, hidsim::Bytes &f) {
            if (i == bad_frame)
                f[10] ^= 0x04;
        });
        rig::Boxes boxes(60000);
        rig::WindowOn<KQ257_INTERFACE, hidsim::GeneralInstrument> r(
            "KQ257", inst, QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0), Qt::UTC));
        QVERIFY(testkit::wait_until([&] { return r.link_text() == "connected"; }, 10000));
        QMetaObject::invokeMethod(r.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        QTableWidget *table = r.read_table();
        auto shown = [&] {
            QVector<qint64> out;
            for (int row = 0; row < table->rowCount(); ++row) {
                const QDateTime t = QDateTime::fromString(window_kit::cell_text(table, row, 0), "hh:mm:ss yyyy-MM-dd");
                out << (t.isValid() ? (t.toSecsSinceEpoch() - qint64(base_time)) / 60 : -1);
            }
            return out;
        };
        QString why;
        const bool settled = testkit::wait_until([&] {
            why = stored_check::accounted(shown(), stored_check::told(boxes.texts()), total);
            return why.isEmpty() && !rig::waiting_box_visible();
        }, 30000);
        QVERIFY2(settled, qPrintable(why + " | " + boxes.texts().join(" / ")));
        const QVector<qint64> numbers = shown();
        QCOMPARE(numbers.size(), rows);
        for (int row = 0; row < numbers.size(); ++row) {
            const int rec = int(numbers[row]);
            QVERIFY2(window_kit::cell_text(table, row, 1).startsWith(QString::number((2000 + rec) / 100.0, 'f', 2)),
                     qPrintable(window_kit::cell_text(table, row, 1)));
            QVERIFY2(window_kit::cell_text(table, row, 2).contains(QString::number((4000 + rec) / 100.0, 'f', 2)),
                     qPrintable(window_kit::cell_text(table, row, 2)));
        }
    }
};

QTEST_MAIN(tst_stored_losses)
#include "tst_stored_losses.moc"
