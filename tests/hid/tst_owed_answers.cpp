// Polling never stalls: the KQ257 and KQ291 windows on simulated
// instruments answering late, never, or into a handle that dies poll at
// their period, show what answers come as rows, that the instrument is
// silent while none comes, and tell each reading lost. And an upload ends
// by its own silence, whatever polls go on beside it; stored records the
// window cannot show are told in a box.
//
// The links' clock runs ten times faster here, and jumps over the time a
// case only waits through (m_clock.pass).

#include "sound_rig.h"
#include "test_clock.h"
#include "usb_help/answer_match.h"

#include "KQ257_interface/kq257_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "general_instrument.h"
#include "model_kq291.h"

#include <QStatusBar>
#include <QWindow>
#include <QtTest>

namespace {

constexpr double scale = 0.1;

using Rig = rig::WindowOn<KQ257_INTERFACE, hidsim::GeneralInstrument>;

std::shared_ptr<hidsim::GeneralInstrument> kq257()
{
    return std::dynamic_pointer_cast<hidsim::GeneralInstrument>(hidsim::make_model("KQ257"));
}

// The link state the status bar shows.
QString link_state(Rig &r)
{
    for (QLabel *l : r.w->statusBar()->findChildren<QLabel *>())
        if (l->text().startsWith("connected") || l->text() == "not connected")
            return l->text();
    return QString();
}

QPushButton *button(Rig &r, const char *name)
{
    return r.get<QPushButton>(name);
}

// Polls written to the path so far (the command byte `cmd` at `at`).
int polls_written(const std::string &path, int at, uint8_t cmd)
{
    int n = 0;
    for (const hidsim::Bytes &w : hidsim::writes(path))
        n += w.size() > size_t(at) && w[size_t(at)] == cmd;
    return n;
}

// Paused, every answer owed has come and reached the window.
template <class Window>
void all_read(Window &r)
{
    QVERIFY(testkit::wait_until([&] { return hidsim::unread(r.path) <= 0; }, 30000));
    QVERIFY(r.read_out());
}

}

class tst_owed_answers : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{scale};

private slots:
    // Answers later than a poll period do not hold polling: a poll a period
    // late is given up (its reading told lost) and the next goes out; the
    // late answers that come are rows, none twice, and the instrument shows
    // as silent while none comes.
    void late_answers_do_not_hold_polling_data()
    {
        QTest::addColumn<int>("late_ms");
        QTest::newRow("6.5 s late") << 6500;
        QTest::newRow("10.5 s late, twice the wait") << 10500;
    }
    void late_answers_do_not_hold_polling()
    {
        QFETCH(int, late_ms);
        rig::Boxes boxes(60000);
        Rig r("KQ257", kq257(), QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected"; }, 10000));
        hidsim::set_answer_delays(r.path, [late_ms](int) { return late_ms; });
        const int polls = polls_written(r.path, 3, 0x01);

        button(r, "start_button")->click();
        // Silent while the first answer is late, shown so.
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected, no answer"; }, 10000));
        QCOMPARE(r.rt_table()->rowCount(), 0);
        // Ten periods: a poll every other one at least (before: one, held
        // behind the first until its answer came).
        m_clock.pass(10 * 1000);
        QVERIFY2(polls_written(r.path, 3, 0x01) - polls >= 5, qPrintable(QString::number(polls_written(r.path, 3, 0x01) - polls)));
        QVERIFY(testkit::wait_until([&] { return r.inst->realtime_answers() >= 4; }, 30000));
        button(r, "Pause_Button")->click();
        all_read(r);

        QVERIFY(r.rt_table()->rowCount() >= 1);
        QVERIFY(r.rt_table()->rowCount() <= r.inst->realtime_answers());
        QCOMPARE(link_state(r), QString("connected"));
        const QString lost = "Reading lost|The instrument did not answer a poll: its reading is lost.";
        QVERIFY(boxes.texts().contains(lost));
        QCOMPARE(boxes.texts().filter(lost).size(), boxes.texts().size());
    }

    void a_poll_never_answered_is_told_lost()
    {
        rig::Boxes boxes(60000);
        Rig r("KQ257", kq257(), QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        r.frame()->poll_timer()->setInterval((1000));
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected"; }, 10000));
        r.inst->set_answers_realtime(false);

        button(r, "start_button")->click();
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected, no answer"; }, 10000));
        const QString lost = "Reading lost|The instrument did not answer a poll: its reading is lost.";
        QVERIFY(testkit::wait_until([&] { return boxes.texts().contains(lost); }, 20000));
        // Polling goes on: the next poll went out and is answered.
        r.inst->set_answers_realtime(true);
        QVERIFY(testkit::wait_until([&] { return r.rt_table()->rowCount() >= 2; }, 20000));
        QCOMPARE(link_state(r), QString("connected"));
        button(r, "Pause_Button")->click();
        all_read(r);
        QCOMPARE(r.rt_table()->rowCount(), r.inst->realtime_answers());
        QCOMPARE(boxes.texts(), QStringList({lost}));
    }

    // The waiting box stays up under Escape and the title bar's close, and
    // the upload ends by its own silence while Start polls beside it: also
    // when poll answers follow one another so closely that no read comes
    // back empty.
    void escape_then_start_during_an_upload_data()
    {
        QTest::addColumn<int>("poll_ms");
        QTest::addColumn<int>("upload_late_ms");
        QTest::addColumn<int>("poll_late_ms");
        // The records come 1.5 s after the command, so the upload lasts
        // 3.5 s at least and a loaded machine still has polls answered
        // within it.
        QTest::newRow("records late") << 1000 << 1500 << 0;
        // A poll held while one is in flight goes out as its answer comes:
        // an answer reaches every read.
        QTest::newRow("every answer late, polls back to back") << 200 << 500 << 500;
    }
    void escape_then_start_during_an_upload()
    {
        QFETCH(int, poll_ms);
        QFETCH(int, upload_late_ms);
        QFETCH(int, poll_late_ms);
        rig::Boxes boxes(60000);
        Rig r("KQ257", kq257(), QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        r.frame()->poll_timer()->setInterval((poll_ms));
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected"; }, 10000));
        // The upload's command is the next write: nothing polls before Start.
        const int upload_write = int(hidsim::writes(r.path).size());
        hidsim::set_answer_delays(r.path, [=](int write_no) {
            return (write_no == upload_write ? upload_late_ms : poll_late_ms);
        });

        bool box_stayed = false;
        int answers_at_start = -1;
        rig::when_visible<QMessageBox>(rig::is_waiting_box, [&](QMessageBox *box) {
            QTest::keyClick(box, Qt::Key_Escape);
            box->windowHandle()->close();   // the title bar's close
            box_stayed = box->isVisible();
            answers_at_start = r.inst->realtime_answers();
            button(r, "start_button")->click();
        });
        QMetaObject::invokeMethod(button(r, "upload_Button"), "click", Qt::QueuedConnection);
        QVERIFY(testkit::wait_until([&] { return answers_at_start >= 0; }, 10000));
        QVERIFY(box_stayed);
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }, 20000));
        QCOMPARE(r.read_table()->rowCount(), 30);
        // Polls did go on while the upload was under way.
        QVERIFY(r.inst->realtime_answers() > answers_at_start);
        QCOMPARE(boxes.texts(), QStringList());
    }

    // The answer comes after the upload's 2 s of silence ended it with "not
    // receive date!": its records are not shown, and the operator is told
    // how many, once for the whole answer.
    // A poll whose answer will not come never holds the next one past the
    // window's period: its answer went to a handle dropped as dead (reads
    // failed for 2 s; a new handle gets nothing that came before it
    // opened), or the instrument never answered it (a lost write). Its
    // reading is told lost, and the polls after it are answered.
    void next_poll_within_the_period_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("read_failure");
        for (const char *model : {"KQ257", "KQ291"}) {
            QTest::newRow(qPrintable(QString(model) + ": reads fail for 2 s, the answer lost with its handle"))
                << QString(model) << true;
            QTest::newRow(qPrintable(QString(model) + ": a poll never answered")) << QString(model) << false;
        }
    }
    void next_poll_within_the_period()
    {
        QFETCH(QString, model);
        QFETCH(bool, read_failure);
        const QDateTime start(QDate(2024, 3, 5), QTime(14, 0, 0));
        if (model == "KQ291") {
            rig::WindowOn<KQ291_INTERFACE, hidsim::Kq291Instrument> r("KQ291", std::make_shared<hidsim::Kq291Instrument>(),
                                                                      start);
            next_poll_within_the_period(r, 1, 0xB3, read_failure);
        } else {
            Rig r("KQ257", kq257(), start);
            next_poll_within_the_period(r, 3, 0x01, read_failure);
        }
    }

    void stored_answer_after_the_upload_is_told()
    {
        rig::Boxes boxes(60000);
        Rig r("KQ257", kq257(), QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected"; }, 10000));
        const int upload_write = int(hidsim::writes(r.path).size());
        hidsim::set_answer_delays(r.path, [upload_write](int write_no) {
            return write_no == upload_write ? (3500) : 0;
        });
        QMetaObject::invokeMethod(button(r, "upload_Button"), "click", Qt::QueuedConnection);
        // Ten frames of three records each.
        const QString late = "Records lost|Stored records came after the upload had ended: 30 record(s) were not "
                             "taken. Upload again to read them.";
        QVERIFY(testkit::wait_until([&] { return boxes.texts().contains(late); }, 30000));
        all_read(r);
        QCOMPARE(r.read_table()->rowCount(), 0);
        QCOMPARE(boxes.texts(), QStringList({"|not receive date!", late}));
    }

    // A stored answer ending two words into a record of four: the whole
    // records show, and the cut one is told.
    void a_record_cut_short_is_told()
    {
        rig::Boxes boxes(60000);
        auto stored = [](int frame) {
            hidsim::Words w;
            for (int k = 0; k < 3; ++k) {
                const uint16_t n = uint16_t(frame * 3 + k);
                w.insert(w.end(), {uint16_t(0x6000 + 60 * n), 0x65E6, uint16_t(2300 + n), 4500});
            }
            if (frame == 9)
                w.insert(w.end(), {0x6800, 0x65E6});
            return w;
        };
        auto realtime = [](int) { return hidsim::Words{0x6000, 0x65E6, 2300, 4500}; };
        Rig r("KQ257", std::make_shared<hidsim::GeneralInstrument>(realtime, stored, 10),
              QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected"; }, 10000));
        QMetaObject::invokeMethod(button(r, "upload_Button"), "click", Qt::QueuedConnection);
        const QString cut = "Records lost|The stored answer ended inside a record: 1 record(s) could not be read.";
        QVERIFY(testkit::wait_until([&] { return boxes.texts().contains(cut); }, 30000));
        QCOMPARE(r.read_table()->rowCount(), 30);
        QCOMPARE(boxes.texts(), QStringList({cut}));
    }

    // The KQ291's record count comes after its 5 s wait gave the upload up
    // ("not receive date!"): the operator learns the instrument still holds
    // its records, whether a poll waits meanwhile or not.
    void kq291_count_after_the_upload_is_told_data()
    {
        QTest::addColumn<bool>("polling");
        QTest::newRow("nothing waits") << false;
        QTest::newRow("a poll waits") << true;
    }
    void kq291_count_after_the_upload_is_told()
    {
        QFETCH(bool, polling);
        rig::Boxes boxes(60000);
        auto inst = std::make_shared<hidsim::Kq291Instrument>();
        rig::WindowOn<KQ291_INTERFACE, hidsim::Kq291Instrument> r("KQ291", inst,
                                                                  QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        QVERIFY(testkit::wait_until([&] { return r.link_text() == "connected"; }, 10000));
        int records = 0;
        for (const auto &b : inst->blocks())
            records += int(b.samples.size());
        QVERIFY(records > 0);
        const int count_write = int(hidsim::writes(r.path).size());
        const int late_ms = polling ? 20000 : 6500;
        // Polls are answered 1.5 s late, so that one waits when the count comes.
        hidsim::set_answer_delays(r.path, [count_write, late_ms](int write_no) {
            return write_no == count_write ? (late_ms) : write_no > count_write ? (1500) : 0;
        });
        QMetaObject::invokeMethod(r.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        QVERIFY(testkit::wait_until([&] { return boxes.texts().contains("|not receive date!"); }, 30000));
        if (polling) {
            // Polled again, with the count still to come: a poll's answer
            // is not the count, nor the count a reading.
            inst->set_level(600);
            r.frame()->poll_timer()->setInterval((1000));
            r.get<QPushButton>("start_button")->click();
        }
        const QString told = QString("Records lost|The instrument answered after the upload had ended: its %1 "
                                     "stored record(s) were not uploaded. Upload again to read them.")
                                 .arg(records);
        QVERIFY(testkit::wait_until([&] { return boxes.texts().contains(told); }, 30000));
        if (polling) {
            r.get<QPushButton>("Pause_Button")->click();
            all_read(r);
            QVERIFY(r.rt_table()->rowCount() > 0);
            for (int row = 0; row < r.rt_table()->rowCount(); ++row)
                QCOMPARE(rig::text_at(r.rt_table(), row, 1).toDouble(), 60.0);
        }
        QCOMPARE(r.read_table()->rowCount(), 0);
        QStringList expected{"|not receive date!", told};
        QStringList shown = boxes.texts();
        for (const QString &lost : shown.filter("Reading lost|"))
            shown.removeAll(lost);
        QCOMPARE(shown, expected);
    }

private:
    template <class Window>
    void next_poll_within_the_period(Window &r, int at, uint8_t poll, bool read_failure)
    {
        rig::Boxes boxes(60000);
        QVERIFY(testkit::wait_until([&] { return r.link_text() == "connected"; }, 10000));
        r.template get<QPushButton>("start_button")->click();
        QVERIFY(testkit::wait_until([&] { return r.rt_table()->rowCount() >= 1; }, 10000));
        const int next = int(hidsim::writes(r.path).size());
        if (read_failure) {
            // The next poll's answer comes while reads fail: into the handle
            // that is dropped.
            hidsim::set_answer_delays(r.path, [next](int write_no) { return write_no == next ? 300 : 0; });
            QVERIFY(testkit::wait_until([&] { return int(hidsim::writes(r.path).size()) > next; }, 10000));
            hidsim::set_read_fails(r.path, true);
            m_clock.pass(2000);
            hidsim::set_read_fails(r.path, false);
            // Reopened, reading again (after the gap of its spell of drops).
            for (int i = 0; i < 100 && !(r.link_text() == "connected" && hidsim::readers(r.path) > 0); ++i)
                m_clock.pass(100);
            QCOMPARE(r.link_text(), QString("connected"));
        } else {
            hidsim::set_answer_delays(r.path, [next](int write_no) { return write_no == next ? 1 << 30 : 0; });
            QVERIFY(testkit::wait_until([&] { return int(hidsim::writes(r.path).size()) > next; }, 10000));
            // The poll it held, asked for a period after it, goes out a
            // period later at the latest.
            m_clock.pass(r.frame()->poll_timer()->interval());
        }
        const int polls = polls_written(r.path, at, poll);
        const int rows = r.rt_table()->rowCount();
        m_clock.pass(r.frame()->poll_timer()->interval() + 100);
        QVERIFY2(polls_written(r.path, at, poll) > polls, "no poll within the window's period");
        QVERIFY(testkit::wait_until([&] { return r.rt_table()->rowCount() > rows; }, 10000));
        QVERIFY(testkit::wait_until([&] { return !boxes.texts().filter("Reading lost|").isEmpty(); }, 10000));
        r.template get<QPushButton>("Pause_Button")->click();
    }
};

QTEST_MAIN(tst_owed_answers)
#include "tst_owed_answers.moc"
