/*
 * Qt Test suite that drives Menu_dialog through child widgets found by object name and checks what
 * it emits when accepted or rejected. init creates a fresh testkit::ProgramDir before each test
 * function and each data row, and cleanup drops it; the config.ini that the dialog loads and saves
 * is read and written under that directory. A Recorder connected after set_page turns every
 * emitted signal into a text line, so a whole emission sequence compares as one string list.
 * tools_kit::exec_and_press runs the dialog modally, presses one button and returns the dialog's
 * result. Each _data table feeds its test through QFETCH.
 */
#include "testkit.h"
#include "tools_kit.h"
#include "menu_dialog/menu_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Uses 17 significant digits so every double round-trips. For example, 0.1 prints as
// 0.10000000000000001, while a float 0.1 widened to double prints as 0.10000000149011612, so the
// two can never compare equal by accident.
QString num(double v)
{
    return QString::number(v, 'g', 17);
}

// Builds the expected text with the same num() and the same single-space join that Recorder uses,
// so expected and recorded strings differ only when the values differ.
QString doubles(std::initializer_list<double> values)
{
    QStringList parts;
    for (double v : values)
        parts << num(v);
    return parts.join(' ');
}

// Records every signal of the dialog, in order, and whether the dialog was
// still visible when the first one arrived.
struct Recorder
{
    // Each line names the signal and then its arguments, for example "stamp 60", "reset", "two 5
    // 50" or "list 4 40 3 30".
    QStringList events;
    // Set only by the first signal. The tests expect false, which means the dialog hid itself
    // before it emitted anything.
    bool visible_at_signal = false;

    explicit Recorder(Menu_dialog &d)
    {
        // The connections below have no context object, so they last as long as d does. The
        // Recorder must stay alive for as long as d can still emit into it.
        auto note = [this, &d](const QString &e) {
            if (events.isEmpty())
                visible_at_signal = d.isVisible();
            events << e;
        };
        QObject::connect(&d, &Menu_dialog::send_stamp, [note](int s) { note("stamp " + QString::number(s)); });
        QObject::connect(&d, &Menu_dialog::send_T_reset, [note] { note("reset"); });
        QObject::connect(&d, &Menu_dialog::send_T_limit_value, [note](double, double) { note("T_limit"); });
        // QOverload picks one of the three send_limit_signal overloads. The prefix word ("two",
        // "four" or "list") records which overload fired, not only its values.
        QObject::connect(&d, QOverload<double, double>::of(&Menu_dialog::send_limit_signal),
                         [note](double a, double b) { note("two " + doubles({a, b})); });
        QObject::connect(&d, QOverload<double, double, double, double>::of(&Menu_dialog::send_limit_signal),
                         [note](double a, double b, double c, double e) { note("four " + doubles({a, b, c, e})); });
        QObject::connect(&d, QOverload<QVector<double>>::of(&Menu_dialog::send_limit_signal),
                         [note](QVector<double> l) {
                             QStringList parts;
                             for (double v : l)
                                 parts << num(v);
                             note("list " + parts.join(' '));
                         });
    }
};

// Takes entries of the form "objectName=value". setValue clamps each value to the box's range and
// rounds it to the box's decimals. A missing box fails through QVERIFY2, which returns from this
// helper only.
void set_spins(Menu_dialog &d, const QStringList &assignments)
{
    for (const QString &a : assignments) {
        const QStringList kv = a.split('=');
        auto *spin = d.findChild<QDoubleSpinBox *>(kv[0]);
        QVERIFY2(spin, qPrintable(kv[0]));
        spin->setValue(kv[1].toDouble());
    }
}

}

class tst_menu_dialog : public QObject
{
    Q_OBJECT
private slots:
    void init() { dir.reset(new testkit::ProgramDir); }
    void cleanup() { dir.reset(); }

    void starting_form();
    void customize_shows_its_field();
    void alarm_box_enables_pages();
    void interval_data();
    void interval();
    void page_limits_data();
    void page_limits();
    void cancel_sends_nothing_and_keeps_entries();
    void page_labels_data();
    void page_labels();
    void load_directory_data();
    void load_directory();
    void choose_directory();
    void choose_directory_cancelled();

private:
    QScopedPointer<testkit::ProgramDir> dir;
};

void tst_menu_dialog::starting_form()
{
    Menu_dialog d;
    QCOMPARE(d.windowTitle(), QString("Dialog"));
    QCOMPARE(d.size(), QSize(606, 711));
    QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(d.windowFlags() & Qt::WindowMaximizeButtonHint);

    auto *combo = d.findChild<QComboBox *>("updataStamp");
    QVERIFY(combo);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // Index 8 ("customize") is the entry the other tests select to reveal the custom period field.
    // Indices 0 to 7 map to the fixed periods.
    QCOMPARE(items, QStringList({"1S", "2S", "5S", "10S", "30S", "60S", "30M", "1H", "customize"}));
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(d.findChild<QLineEdit *>("lineEdit_customPeriod")->isHidden());
    QCOMPARE(d.findChild<QLineEdit *>("lineEdit_customPeriod")->placeholderText(), QString("customize(S)"));
    QVERIFY(d.findChild<QLabel *>("label_seconds")->isHidden());
    QVERIFY(d.findChild<QSplitter *>("filesplitter")->isHidden());
    QCOMPARE(d.findChild<QLabel *>("label_4")->text(), QString("Upload interval\uff1a"));
    QVERIFY(!d.findChild<QCheckBox *>("T_checkBox")->isChecked());

    auto *stack = d.findChild<QStackedWidget *>("stackedWidget");
    QVERIFY(!stack->isEnabled());
    QStringList pages;
    for (int i = 0; i < stack->count(); ++i)
        pages << stack->widget(i)->objectName();
    // set_page(n) selects the nth page in this order.
    QCOMPARE(pages, QStringList({"KQ240_page", "KQ257_page", "KQ263_page", "KQ278_page", "KQ285_page",
                                 "KQ291_page", "KQ186_page", "KQ174_page"}));
    // Boxes 1 to 16 each come as an up/down pair with range -65535 to 200000 and two decimals. The
    // page_limits rows at the boxes' ends rely on these bounds.
    for (int n = 1; n <= 16; ++n) {
        for (const QString &prefix : {QString("UP_alarm_data_"), QString("down_alarm_data_")}) {
            auto *spin = d.findChild<QDoubleSpinBox *>(prefix + QString::number(n));
            QVERIFY2(spin, qPrintable(prefix + QString::number(n)));
            QCOMPARE(spin->minimum(), -65535.0);
            QCOMPARE(spin->maximum(), 200000.0);
            QCOMPARE(spin->decimals(), 2);
            QCOMPARE(spin->singleStep(), 1.0);
            QCOMPARE(spin->value(), 0.0);
        }
    }
}

void tst_menu_dialog::customize_shows_its_field()
{
    Menu_dialog d;
    auto *combo = d.findChild<QComboBox *>("updataStamp");
    auto *edit = d.findChild<QLineEdit *>("lineEdit_customPeriod");
    auto *secs = d.findChild<QLabel *>("label_seconds");
    combo->setCurrentIndex(8);
    QVERIFY(!edit->isHidden());
    QVERIFY(!secs->isHidden());
    edit->setText("42");
    combo->setCurrentIndex(3);
    QVERIFY(edit->isHidden());
    QVERIFY(secs->isHidden());
    // The custom text survives being hidden, so switching back to "customize" shows the earlier
    // entry again.
    QCOMPARE(edit->text(), QString("42"));
    combo->setCurrentIndex(8);
    QVERIFY(!edit->isHidden());
}

void tst_menu_dialog::alarm_box_enables_pages()
{
    Menu_dialog d;
    auto *box = d.findChild<QCheckBox *>("T_checkBox");
    auto *stack = d.findChild<QStackedWidget *>("stackedWidget");
    box->setChecked(true);
    QVERIFY(stack->isEnabled());
    box->setChecked(false);
    QVERIFY(!stack->isEnabled());
}

void tst_menu_dialog::interval_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("custom");
    // For the fixed items, the stamp is the period in seconds, for example "30M" gives 1800 and
    // "1H" gives 3600.
    QTest::addColumn<int>("stamp");   // 0: the error box, nothing sent

    const int table[] = {1, 2, 5, 10, 30, 60, 1800, 3600};
    const char *names[] = {"1S", "2S", "5S", "10S", "30S", "60S", "30M", "1H"};
    for (int i = 0; i < 8; ++i)
        QTest::newRow(names[i]) << i << QString("999") << table[i];
    QTest::newRow("customize 15") << 8 << QString("15") << 15;
    QTest::newRow("customize 1") << 8 << QString("1") << 1;
    // 2147483 s is 2147483000 ms, which is just under INT_MAX (2147483647). One more second,
    // 2147484000 ms, passes it.
    QTest::newRow("customize 2147483") << 8 << QString("2147483") << 2147483;
    QTest::newRow("customize empty") << 8 << QString("") << 0;
    QTest::newRow("customize 0") << 8 << QString("0") << 0;
    QTest::newRow("customize -5") << 8 << QString("-5") << 0;
    QTest::newRow("customize abc") << 8 << QString("abc") << 0;
    // Only whole positive numbers are accepted, so a fraction such as 1.5 is rejected like text.
    QTest::newRow("customize 1.5") << 8 << QString("1.5") << 0;
    // Longer periods would overflow the windows' millisecond count.
    QTest::newRow("customize 2147484") << 8 << QString("2147484") << 0;
    QTest::newRow("customize beyond int") << 8 << QString("99999999999") << 0;
}

void tst_menu_dialog::interval()
{
    QFETCH(int, item);
    QFETCH(QString, custom);
    QFETCH(int, stamp);

    Menu_dialog d;
    // The alarm box stays unchecked here, so a valid period is followed by "reset" rather than by
    // limits.
    d.set_page(4);
    Recorder rec(d);
    d.findChild<QComboBox *>("updataStamp")->setCurrentIndex(item);
    d.findChild<QLineEdit *>("lineEdit_customPeriod")->setText(custom);

    testkit::BoxWatcher boxes;
    bool visible_at_box = true;
    // The handler only notes whether the dialog was already hidden when the message box appeared.
    boxes.set_handler([&](QMessageBox *) { visible_at_box = d.isVisible(); return false; });
    // The result is Accepted even when the error box is shown. In that case the rejection shows
    // only in the signals.
    QCOMPARE(tools_kit::exec_and_press(d, QDialogButtonBox::Ok), int(QDialog::Accepted));

    if (stamp == 0) {
        QVERIFY(rec.events.isEmpty());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("Error"));
        QCOMPARE(boxes.last().text, QString("Please input a valid number"));
        QCOMPARE(boxes.last().icon, QMessageBox::Critical);
        QVERIFY(!visible_at_box);
    } else {
        // The stamp always comes before the alarm signal.
        QCOMPARE(rec.events, QStringList({"stamp " + QString::number(stamp), "reset"}));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!rec.visible_at_signal);
    }
}

void tst_menu_dialog::page_limits_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<QStringList>("spins");
    QTest::addColumn<QString>("limits");

    // Page 0 sends channels 4 down to 1, each as (down, up). With up 10..40 and down 1..4 the list
    // is 4 40 3 30 2 20 1 10.
    QTest::newRow("page 0, four channels") << 0 << true
        << QStringList{"UP_alarm_data_1=10", "UP_alarm_data_2=20", "UP_alarm_data_3=30", "UP_alarm_data_4=40",
                       "down_alarm_data_1=1", "down_alarm_data_2=2", "down_alarm_data_3=3", "down_alarm_data_4=4"}
        << "list " + doubles({4, 40, 3, 30, 2, 20, 1, 10});
    // Page 1 sends box 6 up, box 6 down, box 5 up, box 5 down through the four-value overload.
    QTest::newRow("page 1, temperature and humidity") << 1 << true
        << QStringList{"UP_alarm_data_6=30.5", "down_alarm_data_6=-10", "UP_alarm_data_5=80", "down_alarm_data_5=20"}
        << "four " + doubles({30.5, -10, 80, 20});
    // Pages 2 to 6 use box pair page+5, from boxes 7 on page 2 to boxes 11 on page 6. Each sends
    // (up, down) through the two-value overload.
    for (int page = 2; page <= 6; ++page) {
        const QString n = QString::number(page + 5);
        QTest::newRow(qPrintable(QString("page %1").arg(page))) << page << true
            << QStringList{"UP_alarm_data_" + n + "=" + QString::number(1000 + page),
                           "down_alarm_data_" + n + "=" + QString::number(-page)}
            << "two " + doubles({1000.0 + page, -1.0 * page});
    }
    // Page 7 reads only the up boxes 12 to 16, each followed by 0 in the list, which gives 1 0 2 0
    // 3 0 4 0 5 0.
    QTest::newRow("page 7, five modes") << 7 << true
        << QStringList{"UP_alarm_data_12=1", "UP_alarm_data_13=2", "UP_alarm_data_14=3", "UP_alarm_data_15=4",
                       "UP_alarm_data_16=5"}
        << "list " + doubles({1, 0, 2, 0, 3, 0, 4, 0, 5, 0});
    // Each limit as typed: a float would make 0.1 0.100000001 and hold no
    // hundredths above 131072.
    QTest::newRow("page 4, 0.1 as typed") << 4 << true
        << QStringList{"UP_alarm_data_9=0.1", "down_alarm_data_9=-0.1"}
        << "two " + doubles({0.1, -0.1});
    QTest::newRow("page 2, hundredths above 131072") << 2 << true
        << QStringList{"UP_alarm_data_7=199999.99", "down_alarm_data_7=131072.01"}
        << "two " + doubles({199999.99, 131072.01});
    QTest::newRow("page 1, the boxes' ends") << 1 << true
        << QStringList{"UP_alarm_data_6=200000", "down_alarm_data_6=-65535", "UP_alarm_data_5=65535",
                       "down_alarm_data_5=-65534.99"}
        << "four " + doubles({200000, -65535, 65535, -65534.99});
    // An up limit below its down limit is passed on unchanged, with no swap and no error.
    QTest::newRow("page 3, wrong order kept") << 3 << true
        << QStringList{"UP_alarm_data_8=5", "down_alarm_data_8=50"}
        << "two " + doubles({5, 50});
    // Box 9 belongs to page 4 and is ignored. The page's own untouched boxes still send their
    // default 0.
    QTest::newRow("page 0, other pages' boxes ignored") << 0 << true
        << QStringList{"UP_alarm_data_9=77", "UP_alarm_data_1=9"}
        << "list " + doubles({0, 0, 0, 0, 0, 0, 0, 9});
    // With the alarm box unchecked, "reset" replaces the limit signal whatever the boxes hold.
    QTest::newRow("page 4, alarm off resets") << 4 << false
        << QStringList{"UP_alarm_data_9=90"} << QString("reset");
    QTest::newRow("page 0, alarm off resets") << 0 << false
        << QStringList{"UP_alarm_data_1=90"} << QString("reset");
    QTest::newRow("page 7, alarm off resets") << 7 << false << QStringList() << QString("reset");
}

void tst_menu_dialog::page_limits()
{
    QFETCH(int, page);
    QFETCH(bool, alarm);
    QFETCH(QStringList, spins);
    QFETCH(QString, limits);

    Menu_dialog d;
    d.set_page(quint16(page));
    Recorder rec(d);
    d.findChild<QCheckBox *>("T_checkBox")->setChecked(alarm);
    set_spins(d, spins);
    // Item 5 is "60S", so the first acceptance must record "stamp 60".
    d.findChild<QComboBox *>("updataStamp")->setCurrentIndex(5);

    tools_kit::exec_and_press(d, QDialogButtonBox::Ok);
    QCOMPARE(rec.events, QStringList({"stamp 60", limits}));
    QVERIFY(!rec.visible_at_signal);

    // With "customize" the same limits follow the custom period.
    rec.events.clear();
    d.findChild<QComboBox *>("updataStamp")->setCurrentIndex(8);
    d.findChild<QLineEdit *>("lineEdit_customPeriod")->setText("15");
    tools_kit::exec_and_press(d, QDialogButtonBox::Ok);
    QCOMPARE(rec.events, QStringList({"stamp 15", limits}));
}

void tst_menu_dialog::cancel_sends_nothing_and_keeps_entries()
{
    Menu_dialog d;
    d.set_page(4);
    Recorder rec(d);
    d.findChild<QCheckBox *>("T_checkBox")->setChecked(true);
    set_spins(d, {"UP_alarm_data_9=85", "down_alarm_data_9=40"});
    d.findChild<QComboBox *>("updataStamp")->setCurrentIndex(3);

    // Rejecting emits nothing, yet the boxes and combo keep their entries: the following OK sends
    // item 3 ("10S") as 10 together with 85 and 40.
    QCOMPARE(tools_kit::exec_and_press(d, QDialogButtonBox::Cancel), int(QDialog::Rejected));
    QVERIFY(rec.events.isEmpty());
    QVERIFY(!d.isVisible());

    tools_kit::exec_and_press(d, QDialogButtonBox::Ok);
    QCOMPARE(rec.events, QStringList({"stamp 10", "two " + doubles({85, 40})}));
}

void tst_menu_dialog::page_labels_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("labels");   // captions and pair labels, row by row

    const QString up = "up\uff1a", down = "down\uff1a";
    QStringList channels;
    for (const char *ch : {"CH1", "CH2", "CH3", "CH4"})
        channels << ch << up << down;
    QTest::newRow("0 thermometer") << "KQ240_page" << channels;
    QTest::newRow("1 thermo-hygrometer") << "KQ257_page"
                                         << QStringList({"Temperature", up, down, "Humidity", up, down});
    QTest::newRow("2 light") << "KQ263_page" << QStringList({"Lux", up, down});
    QTest::newRow("3 air flow") << "KQ278_page" << QStringList({"Speed", up, down});
    QTest::newRow("4 sound") << "KQ285_page" << QStringList({"Sound", "Upper limit\uff1a", "Lower limit\uff1a"});
    // The page sits in the stack, but by its row name it is never shown; its labels are checked
    // all the same.
    QTest::newRow("5 never shown") << "KQ291_page" << QStringList({"Sound", up, down});
    QTest::newRow("6 pressure") << "KQ186_page" << QStringList({"Pressure", up, down, "unit:Pa"});
    QStringList modes;
    for (const char *m : {"m:", "m/min:", "ft/min:", "contact RPM:", "photo RPM:"})
        modes << m << "upper\uff1a" << "lower\uff1a";
    QTest::newRow("7 rotation") << "KQ174_page" << modes;
}

void tst_menu_dialog::page_labels()
{
    QFETCH(QString, page);
    QFETCH(QStringList, labels);

    Menu_dialog d;
    QWidget *w = d.findChild<QWidget *>(page);
    QVERIFY(w);
    QStringList texts;
    // "unit:Pa" and the rotation captions such as "m:" end in an ASCII colon, so the alignment
    // check below skips them.
    for (QLabel *l : w->findChildren<QLabel *>()) {
        texts << l->text();
        // The pair labels stand right-aligned against their boxes.
        if (l->text().endsWith(QChar(0xff1a)))
            QVERIFY2(l->alignment() & Qt::AlignRight, qPrintable(l->text()));
    }
    QCOMPARE(texts, labels);
}

void tst_menu_dialog::load_directory_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("shown");
    // The dialog reads the key while it is constructed, so the config must be written before
    // Menu_dialog exists.
    QTest::newRow("stored path") << true << QString("/data/exports");
    // Without the key, the path label stays empty.
    QTest::newRow("missing key") << false << QString();
}

void tst_menu_dialog::load_directory()
{
    QFETCH(bool, stored);
    QFETCH(QString, shown);
    if (stored)
        dir->write_config({{"default_file_directory", shown}});
    Menu_dialog d;
    QCOMPARE(d.findChild<QLabel *>("labelpath")->text(), shown);
}

void tst_menu_dialog::choose_directory()
{
    const QString chosen = dir->file("exports");
    // The folder must exist on disk so the file dialog can return it.
    QVERIFY(QDir().mkpath(chosen));
    Menu_dialog d;
    // ChooserAnswer intercepts the QFileDialog that the click opens and answers it with the chosen
    // path.
    tools_kit::ChooserAnswer answer([&](QFileDialog *fd) { tools_kit::choose(fd, chosen); });
    testkit::BoxWatcher boxes;
    auto *row = d.findChild<QDialogButtonBox *>("buttonSelectFile");
    // The Ok button of the buttonSelectFile row opens the chooser. It does not close the dialog.
    row->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(answer.seen(), 1);
    QCOMPARE(answer.caption(), QString("Choose directory"));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(d.findChild<QLabel *>("labelpath")->text(), chosen);
    QSettings ini(dir->file("config.ini"), QSettings::IniFormat);
    // The choice is shown in labelpath and saved under default_file_directory.
    QCOMPARE(ini.value("default_file_directory").toString(), chosen);
}

void tst_menu_dialog::choose_directory_cancelled()
{
    dir->write_config({{"default_file_directory", "/kept"}});
    Menu_dialog d;
    // Rejecting the chooser must leave both the shown path and the saved path at their earlier
    // value.
    tools_kit::ChooserAnswer answer([](QFileDialog *fd) { fd->reject(); });
    testkit::BoxWatcher boxes;
    d.findChild<QDialogButtonBox *>("buttonSelectFile")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(answer.seen(), 1);
    // Waits for the error box to be recorded instead of counting at once.
    QVERIFY(boxes.wait_for(1));
    QCOMPARE(boxes.last().title, QString("Error"));
    QCOMPARE(boxes.last().text, QString("No directory chosen"));
    QCOMPARE(boxes.last().icon, QMessageBox::Critical);
    QCOMPARE(d.findChild<QLabel *>("labelpath")->text(), QString("/kept"));
    QSettings ini(dir->file("config.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value("default_file_directory").toString(), QString("/kept"));
}

QTEST_MAIN(tst_menu_dialog)
#include "tst_menu_dialog.moc"
