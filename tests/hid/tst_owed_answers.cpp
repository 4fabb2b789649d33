// A poll stays owed until its answer comes, however late: the KQ257 window
// on a simulated instrument answering past the 5 s a poll waits shows every
// reading as a row and, meanwhile, that the instrument is silent; a poll
// never answered is given up and the operator told its reading is lost.
// And an upload ends by its own silence, whatever polls go on beside it.
//
// The links' waits run ten times faster here.

#include "sound_rig.h"
#include "test_clock.h"

#include "KQ257_interface/kq257_interface.h"
#include "general_instrument.h"

#include <QStatusBar>
#include <QWindow>
#include <QtTest>

namespace {

constexpr double scale = 0.1;
int real_ms(int program_ms)
{
    return int(program_ms * scale);
}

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

// Paused, every answer owed has come and reached the window.
void all_read(Rig &r)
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
    void late_answers_are_each_a_row_data()
    {
        QTest::addColumn<int>("late_ms");
        QTest::newRow("6.5 s late") << 6500;
        QTest::newRow("10.5 s late, twice the wait") << 10500;
    }
    void late_answers_are_each_a_row()
    {
        QFETCH(int, late_ms);
        rig::Boxes boxes(60000);
        Rig r("KQ257", kq257(), QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        r.frame()->poll_timer()->setInterval(real_ms(1000));
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected"; }, 10000));
        hidsim::set_answer_delays(r.path, [late_ms](int) { return real_ms(late_ms); });

        button(r, "start_button")->click();
        // Silent while the first answer is late, shown so.
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected, no answer"; }, 10000));
        QCOMPARE(r.rt_table()->rowCount(), 0);
        QVERIFY(testkit::wait_until([&] { return r.inst->realtime_answers() >= 4; }, 30000));
        button(r, "Pause_Button")->click();
        all_read(r);

        QCOMPARE(r.rt_table()->rowCount(), r.inst->realtime_answers());
        QCOMPARE(link_state(r), QString("connected"));
        QCOMPARE(boxes.texts(), QStringList());
    }

    void a_poll_never_answered_is_told_lost()
    {
        rig::Boxes boxes(60000);
        Rig r("KQ257", kq257(), QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        r.frame()->poll_timer()->setInterval(real_ms(1000));
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected"; }, 10000));
        r.inst->set_answers_realtime(false);

        button(r, "start_button")->click();
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected, no answer"; }, 10000));
        const QString lost = "Reading lost|The instrument did not answer a poll for 30 s: its reading is lost.";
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
        r.frame()->poll_timer()->setInterval(real_ms(poll_ms));
        QVERIFY(testkit::wait_until([&] { return link_state(r) == "connected"; }, 10000));
        // The upload's command is the next write: nothing polls before Start.
        const int upload_write = int(hidsim::writes(r.path).size());
        hidsim::set_answer_delays(r.path, [=](int write_no) {
            return real_ms(write_no == upload_write ? upload_late_ms : poll_late_ms);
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
};

QTEST_MAIN(tst_owed_answers)
#include "tst_owed_answers.moc"
