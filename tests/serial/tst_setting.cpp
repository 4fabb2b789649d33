/*
 * Runs the link dialog against a simulated serial thermometer. Each test gets a new simulator, a
 * watcher of message boxes whose handler holds the success box open, and a shown dialog. Tests
 * press the link button, check which box appeared and what the instrument received, and follow the
 * button text, the number of descriptors open on the port and the usart_connect signal sent at OK.
 * The rest covers link failures, the port list refilling on a left press, and the translations.
 */
#include "testkit.h"
#include "serialsim.h"

#include "setting/mycombobox.h"
#include "setting/setting.h"
#include "usart_interface/port_list.h"
#include "usart_interface/usart_interface.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <atomic>

using serialsim::SerialThermometer;

namespace {

// Model value that makes set_device silence the simulator instead of setting a model, so it must
// differ from every real model the rows use.
const int k_silent = -1;

// How many descriptors of this process have the path open.
int open_count(const QString &path)
{
    // Counts the entries of /proc/self/fd whose link target equals path exactly as a string, so
    // the path must be given in the form the link resolves to. QDir::System is included so links
    // to device files are listed.
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        n += QFileInfo(fds.filePath(fd)).symLinkTarget() == path ? 1 : 0;
    return n;
}

}

class tst_setting : public QObject
{
    Q_OBJECT
private slots:
    // The link's port list refreshed every 100 ms instead of every second.
    void initTestCase() { usart_interface::set_refresh_interval(100); }
    void cleanupTestCase() { usart_interface::set_refresh_interval(0); }
    // The simulator and its port list come before the dialog, so the new dialog lists and
    // preselects the simulator's port. The box handler is set before anything can open a box.
    void init()
    {
        sim.reset(new SerialThermometer);
        QVERIFY(sim->ok());
        sim->install_port_list();
        boxes.reset(new testkit::BoxWatcher);
        boxes->set_handler([this](QMessageBox *box) { return hold_success_box(box); });
        dialog.reset(new Setting(nullptr));
        dialog->show();
    }
    void cleanup()
    {
        // Torn down in reverse order of creation, dialog first. Clearing the override keeps a
        // test's port list from reaching the next test.
        dialog.reset();
        boxes.reset();
        sim.reset();
        port_list::set_override(nullptr);
    }

    // Nothing is sent while the success box is open; command 0 follows its
    // closing; a thermometer's answer is handed on at OK, anything else is not.
    void link_and_ok_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("emitted");
        QTest::newRow("240") << 240 << "KQ240";
        QTest::newRow("2401") << 2401 << "KQ2401";
        QTest::newRow("2402") << 2402 << "KQ2402";
        // Answers, but is not one of the three thermometers: the button stays "linked" and OK
        // emits nothing.
        QTest::newRow("257") << 257 << "";
        QTest::newRow("no answer") << k_silent << "";
    }
    void link_and_ok()
    {
        QFETCH(int, model);
        QFETCH(QString, emitted);
        QCOMPARE(combo()->currentText(), sim->port_name());
        set_device(model);
        link_once();
        QCOMPARE(boxes->last().title, QString("success"));
        // Waiting is needed because command 0 is sent only after the held success box closes.
        QVERIFY(testkit::wait_until([&] { return sim->received() == QByteArray::fromHex("AA55000302"); }));
        settle(model);
        QCOMPARE(link_button()->text(), emitted.isEmpty() ? QString("linked") : QString("connected"));
        QCOMPARE(open_count(sim->port_name()), 2);   // ours and the dialog's

        // qOverload picks the (QString, QString) usart_connect signal.
        QSignalSpy handed(dialog.get(), qOverload<QString, QString>(&Setting::usart_connect));
        ok_button()->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(open_count(sim->port_name()), 1);    // OK closed the dialog's
        if (emitted.isEmpty()) {
            QCOMPARE(handed.count(), 0);
        } else {
            QCOMPARE(handed.count(), 1);
            QCOMPARE(handed.first().at(0).toString(), emitted);
            QCOMPARE(handed.first().at(1).toString(), sim->port_name());
        }
    }

    // Unlink and link again: only the answer of the new link counts.
    void relink_data()
    {
        QTest::addColumn<int>("second_model");
        QTest::addColumn<QString>("emitted");
        QTest::newRow("same thermometer") << 240 << "KQ240";
        QTest::newRow("another thermometer") << 2402 << "KQ2402";
        QTest::newRow("a 257") << 257 << "";
        QTest::newRow("a silent device") << k_silent << "";
    }
    void relink()
    {
        QFETCH(int, second_model);
        QFETCH(QString, emitted);
        set_device(240);
        link_once();
        QVERIFY(testkit::wait_until([&] { return link_button()->text() == "connected"; }));

        // The button now reads "connected", so this click unlinks: the warning box follows and the
        // dialog's descriptor is released.
        link_button()->click();   // unlink
        QCOMPARE(boxes->last().title, QString("warning"));
        QCOMPARE(boxes->last().text, QString("serial  close"));
        QCOMPARE(link_button()->text(), QString("linking"));
        QCOMPARE(open_count(sim->port_name()), 1);

        set_device(second_model);
        // Cleared so the wait below sees only what the new link sends.
        sim->clear_received();
        link_once();
        QVERIFY(testkit::wait_until([&] { return sim->commands() == QVector<int>{0}; }));
        settle(second_model);
        QSignalSpy handed(dialog.get(), qOverload<QString, QString>(&Setting::usart_connect));
        ok_button()->click();
        QCOMPARE(handed.count(), emitted.isEmpty() ? 0 : 1);
        if (!emitted.isEmpty())
            QCOMPARE(handed.first().at(0).toString(), emitted);
    }

    // Without a link, OK sends nothing, opens no box and emits no signal.
    void ok_without_linking()
    {
        QSignalSpy handed(dialog.get(), qOverload<QString, QString>(&Setting::usart_connect));
        ok_button()->click();
        QCOMPARE(handed.count(), 0);
        QVERIFY(sim->received().isEmpty());
        QCOMPARE(boxes->count(), 0);
    }

    // Cancel leaves the link as it is; a later OK hands it on.
    void cancel_keeps_link()
    {
        set_device(2401);
        link_once();
        QVERIFY(testkit::wait_until([&] { return link_button()->text() == "connected"; }));
        QSignalSpy handed(dialog.get(), qOverload<QString, QString>(&Setting::usart_connect));
        // Cancel hides the dialog but keeps its descriptor open, so the later OK can still hand
        // the link on.
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(handed.count(), 0);
        QCOMPARE(open_count(sim->port_name()), 2);
        dialog->show();
        ok_button()->click();
        QCOMPARE(handed.count(), 1);
        QCOMPARE(handed.first().at(0).toString(), QString("KQ2401"));
    }

    void link_failures_data()
    {
        QTest::addColumn<bool>("no_ports");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no port chosen") << true << "error" << "serial error";
        // The two failures differ even in the title's capital letter, and both texts are compared
        // exactly.
        QTest::newRow("port gone since the list") << false << "Error" << "serial not existence or used by other";
    }
    void link_failures()
    {
        QFETCH(bool, no_ports);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // Declared outside the branch so the neighbour keeps the freed number until the test ends.
        std::unique_ptr<SerialThermometer> neighbour;
        if (no_ports) {
            port_list::set_override([] { return QStringList(); });
            dialog.reset(new Setting(nullptr));
            dialog->show();
        } else {
            // Listed under a name of its own: a freed pseudo-terminal's number
            // is soon taken by a test running beside this one, and its name
            // would open again.
            const QString name = gone_dir.filePath("ttyGONE");
            // The dialog lists a symbolic link to the simulator's port, so removing the link makes
            // the listed name fail to open whatever number the system reuses.
            QVERIFY(QFile::link(sim->port_name(), name));
            port_list::set_override([name] { return QStringList{name}; });
            dialog.reset(new Setting(nullptr));
            dialog->show();
            QCOMPARE(combo()->currentText(), name);
            sim->vanish();
            QVERIFY(QFile::remove(name));
            neighbour.reset(new SerialThermometer);   // most likely on the freed number
        }
        link_button()->click();
        QCOMPARE(boxes->count(), 1);
        QCOMPARE(boxes->last().title, title);
        QCOMPARE(boxes->last().text, text);
        QCOMPARE(boxes->last().icon, QMessageBox::Critical);
        // A failed link leaves the button at its starting text.
        QCOMPARE(link_button()->text(), QString("linking"));
    }

    // A left press refills the list from the link's latest one before it
    // opens; a right press does not.
    void left_press_refills_list()
    {
        QCOMPARE(items(), QStringList{sim->port_name()});
        std::atomic<int> asked{0};
        port_list::set_override([&asked] {
            ++asked;
            return QStringList{"ttyUSB0", "ttyUSB1"};
        });
        // The link has refreshed its list.
        QVERIFY(testkit::wait_until([&] { return asked > 0; }));
        QTest::mousePress(combo(), Qt::RightButton);
        QCOMPARE(items(), QStringList{sim->port_name()});
        QSignalSpy clicked(combo(), &MyComboBox::clicked);
        QTest::mousePress(combo(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(items(), (QStringList{"ttyUSB0", "ttyUSB1"}));
        // The refill selects the first new item.
        QCOMPARE(combo()->currentIndex(), 0);
        combo()->hidePopup();
    }

    void chinese_texts_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("title") << "Setting" << "Dialog" << "对话窗";
        QTest::newRow("label") << "Setting" << "COM:" << "端口:";
        QTest::newRow("button") << "Setting" << "link" << "连接";
        // The source text has two blanks, and the lookup needs them exactly.
        QTest::newRow("two blanks") << "Setting" << "serial  close" << "串口关闭";
        QTest::newRow("busy port") << "Setting" << "serial not existence or used by other" << "串口不存在或正在使用中";
        QTest::newRow("success") << "Setting" << "serial open sucess" << "打开成功";
    }
    void chinese_texts()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        QTranslator zh;
        QVERIFY(zh.load(":/res/translator/Chinese.qm"));
        QCOMPARE(zh.translate(qPrintable(context), qPrintable(source)), chinese);
        QTranslator en;
        QVERIFY(en.load(":/res/translator/English.qm"));
        // QTranslator returns an empty string when it has no translation, so English shows the
        // source texts unchanged.
        QVERIFY(en.translate(qPrintable(context), qPrintable(source)).isEmpty());
    }

private:
    // Keeps the success box open a while, noting what the instrument got
    // meanwhile, then presses its OK.
    bool hold_success_box(QMessageBox *box)
    {
        // Only the success box is held. For any other box the handler returns false.
        if (box->text() != "serial open sucess")
            return false;
        // The box may be closed and deleted before the timer fires. The guard is then null and the
        // click is skipped, but what was received is still recorded.
        QPointer<QMessageBox> guard(box);
        QTimer::singleShot(300, this, [this, guard] {
            sent_while_box_open = sim->received();
            if (guard)
                guard->button(QMessageBox::Ok)->click();
        });
        return true;
    }
    void set_device(int model)
    {
        sim->set_silent(model == k_silent);
        if (model != k_silent)
            sim->set_model(quint16(model));
    }
    // Presses the link button; returns once the success box was closed.
    void link_once()
    {
        const int before = boxes->count();
        // A non-empty marker: if the timer never ran, the isEmpty check below fails instead of
        // passing on a stale value.
        sent_while_box_open = QByteArray("unset");
        link_button()->click();
        // Exactly one new box, the success box. Because the handler clicks its OK only after 300
        // ms, an empty record proves nothing was sent while it was open.
        QCOMPARE(boxes->count(), before + 1);
        QCOMPARE(boxes->last().text, QString("serial open sucess"));
        QVERIFY(sent_while_box_open.isEmpty());
        QCOMPARE(link_button()->text(), QString("linked"));
    }
    // Lets the answer (or its absence) arrive.
    void settle(int model)
    {
        // Only the three thermometer models bring the button to "connected". For the others there
        // is no state to wait for, so a fixed pause lets a late answer arrive.
        if (model == 240 || model == 2401 || model == 2402)
            QVERIFY(testkit::wait_until([&] { return link_button()->text() == "connected"; }));
        else
            QTest::qWait(300);
    }
    MyComboBox *combo() { return dialog->findChild<MyComboBox *>("COMNum"); }
    QPushButton *link_button() { return dialog->findChild<QPushButton *>("LinkButton"); }
    QPushButton *ok_button()
    {
        return dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    }
    QStringList items()
    {
        QStringList l;
        for (int i = 0; i < combo()->count(); ++i)
            l << combo()->itemText(i);
        return l;
    }

    std::unique_ptr<SerialThermometer> sim;
    std::unique_ptr<testkit::BoxWatcher> boxes;
    std::unique_ptr<Setting> dialog;
    // Holds the symbolic link made in link_failures, and lives as long as the test object.
    QTemporaryDir gone_dir;
    // What the simulator had received when the held success box was about to close.
    QByteArray sent_while_box_open;
};

QTEST_MAIN(tst_setting)
#include "tst_setting.moc"
