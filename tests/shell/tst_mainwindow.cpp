#include "testkit.h"
#include "test_clock.h"
#include "common/app_env.h"
#include "mainwindow.h"
#include "file_oprate/file_oprate.h"
#include "setting/setting.h"
#include "usb_help/usb_helper.h"
#include "hidsim.h"
#include "hid_device.h"
#include "disk_faults.h"
#include "common/settings_step.h"
#include "common/version.h"
#include "common/log_handler.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QtTest>

namespace {

// config.ini where it cannot be written, in the program's directory.
struct UnwritableConfig
{
    testkit::ProgramDir dir;
    testkit::FaultyFolder folder;
    bool made = false;
    UnwritableConfig(int fault, const QByteArray &config)
    {
        made = folder.make(testkit::FaultyFolder::Fault(fault), "config.ini", config);
        app_env::set_program_dir(folder.path());
        settings_step::rearm_warning();
    }
    ~UnwritableConfig() { app_env::set_program_dir(dir.path()); }
};

// Debug messages of the code under test, in order (the toolkit's warnings aside).
QStringList g_messages;
void capture(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg)
        g_messages << msg;
}

// The dispatcher's hand-over lines among them (the model windows log more).
QStringList hand_overs()
{
    QStringList l;
    for (const QString &m : g_messages)
        if (m.startsWith(QLatin1String("get_KQ240x")) || m.startsWith(QLatin1String("set_device_path")))
            l << m;
    return l;
}

class MessageCapture
{
public:
    MessageCapture() { g_messages.clear(); m_old = qInstallMessageHandler(capture); }
    ~MessageCapture() { qInstallMessageHandler(m_old); }
private:
    QtMessageHandler m_old;
};

template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

QString button_text(QWidget *w, const char *name)
{
    auto *b = child<QAbstractButton>(w, name);
    return b ? b->text() : QString();
}

QWidget *visible_model_window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && QByteArray(w->metaObject()->className()).startsWith("KQ"))
            return w;
    return nullptr;
}

template <class T>
T *top_level()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            return t;
    return nullptr;
}

// Closes the modal dialog of class T once it shows; true when it did.
template <class T>
bool close_modal_when_shown(bool *seen)
{
    QTimer::singleShot(0, [seen] {
        testkit::wait_until([] { return qobject_cast<T *>(QApplication::activeModalWidget()); });
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            *seen = true;
            d->reject();
        }
    });
    return true;
}

using testkit::plug;

// The text of the "VER:" label in a window's status bar.
QString version_text(QMainWindow *w)
{
    for (QLabel *l : w->statusBar()->findChildren<QLabel *>())
        if (l->text().startsWith(QLatin1String("VER:")))
            return l->text();
    return QString();
}

// A "VER:" label shows the program's version in its one written form
// (two decimals in every window).
bool shows_program_version(QMainWindow *w)
{
    return version_text(w) == QStringLiteral("VER:") + program_version::text();
}

QString stored_language(const testkit::ProgramDir &dir)
{
    QSettings s(dir.file("config.ini"), QSettings::IniFormat);
    return s.value("Language", "<missing>").toString();
}

}

class tst_mainwindow : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1};
private slots:
    void init() { hidsim::reset(); }
    void cleanup()
    {
        hidsim::reset();
        // No model window outlives its case.
        QTRY_VERIFY_WITH_TIMEOUT(!visible_model_window(), testkit::k_hang_ms);
    }

    void style_sheet_status_bar_and_help_button()
    {
        testkit::ProgramDir dir;
        testkit::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)));
        MainWindow w;
        w.show();
        QFile css(":/res/qss/Button.css");
        QVERIFY(css.open(QIODevice::ReadOnly));
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(css.readAll()));
        QVERIFY(!child<QToolButton>(&w, "help_Button")->isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("Main"));
        QVERIFY(!w.windowIcon().isNull());

        QStatusBar *bar = w.statusBar();
        QStringList texts;
        QLabel *version = nullptr;
        for (QLabel *l : bar->findChildren<QLabel *>()) {
            texts << l->text();
            if (l->text().startsWith("VER:"))
                version = l;
        }
        QVERIFY2(texts.contains("2024/03/05 09:05:03"), qPrintable(texts.join('|')));
        QVERIFY(texts.contains("not connected"));
        QVERIFY(version);
        QCOMPARE(version->text(), QStringLiteral("VER:1.22"));
        // The version sits at the right end.
        QTRY_VERIFY_WITH_TIMEOUT(version->geometry().right() > bar->width() - 40, testkit::k_hang_ms);

        clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 4)));
        QVERIFY(testkit::wait_until([&] {
            for (QLabel *l : bar->findChildren<QLabel *>())
                if (l->text() == "2024/03/05 09:05:04")
                    return true;
            return false;
        }));
    }

    // The clock does no work while the start window is hidden (once a model
    // window has opened); shown again, it tells the time at once.
    void clock_rests_while_hidden()
    {
        testkit::ProgramDir dir;
        testkit::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)));
        MainWindow w;
        w.show();
        QStatusBar *bar = w.statusBar();
        auto shows = [bar](const QString &text) {
            for (QLabel *l : bar->findChildren<QLabel *>())
                if (l->text() == text)
                    return true;
            return false;
        };
        QVERIFY(shows("2024/03/05 09:05:03"));
        w.hide();
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 4)));
        QTest::qWait(1500);   // more than one tick of the clock
        QVERIFY(shows("2024/03/05 09:05:03"));
        w.show();
        QVERIFY(shows("2024/03/05 09:05:04"));
    }

    void language_at_start_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("buttons");   // setting, File, Menu, Language
        QTest::newRow("CH") << "CH" << QStringList{"设置", "文件", "菜单", "语言"};
        QTest::newRow("EN") << "EN" << QStringList{"Set up", "File", "Menu", "Language"};
        QTest::newRow("DE") << "DE" << QStringList{"Set up", "File", "Menu", "Language"};
    }
    void language_at_start()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, buttons);
        testkit::ProgramDir dir;
        dir.write_config({{"Language", language}});
        MainWindow w;
        const QStringList shown{button_text(&w, "setting_Button"), button_text(&w, "File_Button"),
                                button_text(&w, "meun_Button"), button_text(&w, "language_Button")};
        QCOMPARE(shown, buttons);
        QCOMPARE(w.windowTitle(), language == "CH" ? QStringLiteral("主界面") : QStringLiteral("Main"));
        QCOMPARE(stored_language(dir), language);
    }

    // Each click writes the other language, switches at once and asks for a restart.
    void language_button_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("stored");     // after click 1, click 2
        QTest::addColumn<QStringList>("language_texts");
        QTest::addColumn<QStringList>("notes");
        const QString note_en = "Need to restart the software after changing the language!";
        const QString note_ch = QStringLiteral("更改语言后需要重启软件!");
        QTest::newRow("EN") << "EN" << QStringList{"CH", "EN"} << QStringList{"语言", "Language"}
                            << QStringList{note_ch, note_en};
        QTest::newRow("CH") << "CH" << QStringList{"EN", "CH"} << QStringList{"Language", "语言"}
                            << QStringList{note_en, note_ch};
        QTest::newRow("DE") << "DE" << QStringList{"DE", "DE"} << QStringList{"Language", "语言"}
                            << QStringList{note_en, note_ch};
    }
    void language_button()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, language_texts);
        QFETCH(QStringList, notes);
        testkit::ProgramDir dir;
        dir.write_config({{"Language", start}});
        MainWindow w;
        w.show();
        testkit::BoxWatcher boxes;
        for (int click = 0; click < 2; ++click) {
            QMetaObject::invokeMethod(child<QToolButton>(&w, "language_Button"), "click", Qt::QueuedConnection);
            QVERIFY(boxes.wait_for(click + 1));
            QCOMPARE(boxes.last().text, notes[click]);
            // The title in the language of the note.
            QCOMPARE(boxes.last().title, notes[click].startsWith("Need") ? QStringLiteral("Note") : QStringLiteral("提示"));
            QCOMPARE(boxes.last().icon, QMessageBox::Information);
            QCOMPARE(button_text(&w, "language_Button"), language_texts[click]);
            QTRY_COMPARE_WITH_TIMEOUT(stored_language(dir), stored[click], testkit::k_hang_ms);
        }
    }

    // A language switch that cannot be stored says so, in the language now
    // shown, instead of asking for a restart that would bring the old one
    // back; switching back to the stored language asks for the restart as
    // usual. The file stays where it is and as it was.
    void lost_language_switch_is_told_data() { testkit::FaultyFolder::add_rows(false); }
    void lost_language_switch_is_told()
    {
        QFETCH(int, fault);
        const QByteArray config = "[General]\nXOVA_softwave=true\nPort=   \nBaund=115200\nLanguage=EN\n";
        UnwritableConfig unwritable(fault, config);
        QVERIFY2(unwritable.made, qPrintable(unwritable.folder.how()));
        const testkit::FaultyFolder &folder = unwritable.folder;
        MainWindow w;
        w.show();
        testkit::BoxWatcher boxes;
        QMetaObject::invokeMethod(child<QToolButton>(&w, "language_Button"), "click", Qt::QueuedConnection);
        QVERIFY(boxes.wait_for(1));
        QMetaObject::invokeMethod(child<QToolButton>(&w, "language_Button"), "click", Qt::QueuedConnection);
        QVERIFY(boxes.wait_for(2));
        QTest::qWait(200);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes()[0].title, QStringLiteral("警告"));
        QCOMPARE(boxes.boxes()[0].text, QStringLiteral("语言设置无法保存：\n%1\n下次启动仍显示原来的语言。")
                                            .arg(folder.file("config.ini")));
        QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes.boxes()[1].title, QStringLiteral("Note"));
        QCOMPARE(boxes.boxes()[1].text, QStringLiteral("Need to restart the software after changing the language!"));
        QCOMPARE(testkit::file_bytes(folder.file("config.ini")), config);
    }

    // A read-only install, as the program runs it (its log handler on): the
    // user hears once that the log cannot be written, and where it was to
    // go; a language switch in a model window that cannot be kept says so.
    // Every box speaks the language shown at that moment.
    void read_only_install_tells_in_the_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("EN") << "EN";
        QTest::newRow("CH") << "CH";
    }
    void read_only_install_tells_in_the_language()
    {
        QFETCH(QString, language);
        const bool chinese = language == QLatin1String("CH");
        testkit::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)));
        const QByteArray config = "[General]\nXOVA_softwave=true\nPort=   \nBaund=115200\nLanguage="
                                  + language.toLatin1() + "\n";
        UnwritableConfig unwritable(int(testkit::FaultyFolder::Fault::ReadOnlyFolder), config);
        QVERIFY2(unwritable.made, qPrintable(unwritable.folder.how()));
        const testkit::FaultyFolder &folder = unwritable.folder;
        struct Handler
        {
            QtMessageHandler old = qInstallMessageHandler(log_message_handler);
            Handler() { rearm_log_loss_notice(); tell_log_loss_on_screen(true); }
            ~Handler() { tell_log_loss_on_screen(false); qInstallMessageHandler(old); }
        } handler;

        testkit::BoxWatcher boxes;
        MainWindow w;
        w.show();
        QVERIFY(boxes.wait_for(1));
        const QString log_file = folder.file("log/log_2024-03-05.txt");
        QCOMPARE(boxes.last().title, chinese ? QStringLiteral("警告") : QStringLiteral("warning"));
        QCOMPARE(boxes.last().text, (chinese ? QStringLiteral("日志无法写入：\n") : QStringLiteral("The log cannot be written:\n"))
                                        + log_file);
        QCOMPARE(boxes.last().icon, QMessageBox::Warning);

        w.ui_init(QStringLiteral("KQ263 照度计"), "p");
        QWidget *model = visible_model_window();
        QVERIFY(model);
        QMetaObject::invokeMethod(child<QToolButton>(model, "language_Button"), "click", Qt::QueuedConnection);
        QVERIFY(boxes.wait_for(2));
        // Now in the other language.
        QCOMPARE(boxes.last().title, chinese ? QStringLiteral("warning") : QStringLiteral("警告"));
        QCOMPARE(boxes.last().text,
                 (chinese ? QStringLiteral("The language could not be saved:\n%1\nThe next start shows the earlier language.")
                          : QStringLiteral("语言设置无法保存：\n%1\n下次启动仍显示原来的语言。"))
                     .arg(folder.file("config.ini")));
        // Back to the stored language: the usual note.
        QMetaObject::invokeMethod(child<QToolButton>(model, "language_Button"), "click", Qt::QueuedConnection);
        QVERIFY(boxes.wait_for(3));
        QTest::qWait(200);
        QCOMPARE(boxes.count(), 3);   // the log was told once
        QCOMPARE(boxes.last().title, chinese ? QStringLiteral("提示") : QStringLiteral("info"));
        QCOMPARE(boxes.last().text, chinese ? QStringLiteral("切换语言后需要重启软件！")
                                            : QStringLiteral("Need to restart the software after changing the language!"));
        QVERIFY(!QFile::exists(log_file));
        QCOMPARE(testkit::file_bytes(folder.file("config.ini")), config);
        model->close();
    }

    // The warning that the settings cannot be saved at hand-over speaks the
    // language of the start window, and comes once.
    void handover_warning_in_the_language_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        for (int fault : {int(testkit::FaultyFolder::Fault::Full), int(testkit::FaultyFolder::Fault::ReadOnlyFolder)}) {
            const QString how = fault == int(testkit::FaultyFolder::Fault::Full) ? "full disk" : "read-only folder";
            QTest::newRow(qPrintable("CH, " + how)) << fault << "CH" << QStringLiteral("警告") << QStringLiteral("设置无法保存：");
            QTest::newRow(qPrintable("EN, " + how)) << fault << "EN" << "warning" << "The settings could not be saved:";
        }
    }
    void handover_warning_in_the_language()
    {
        QFETCH(int, fault);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // No port yet: the start window has a value to save.
        UnwritableConfig unwritable(fault, "[General]\nXOVA_softwave=true\nLanguage=" + language.toLatin1() + "\n");
        QVERIFY2(unwritable.made, qPrintable(unwritable.folder.how()));
        MainWindow w;
        w.show();
        testkit::BoxWatcher boxes;
        w.ui_init(QStringLiteral("KQ263 照度计"), "p");
        QVERIFY(boxes.wait_for(1));
        QTest::qWait(100);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.boxes()[0].title, title);
        QCOMPARE(boxes.boxes()[0].text, text + "\n" + unwritable.folder.file("config.ini"));
    }

    // Qt's own dialogs speak the language the program runs in, from the
    // start and after the language button.
    void qt_dialogs_follow_the_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("clicks");            // on the language button
        QTest::addColumn<QStringList>("buttons");   // open, save, cancel of a file dialog; box OK, Cancel
        const QStringList zh{QStringLiteral("打开(&O)"), QStringLiteral("保存(&S)"), QStringLiteral("取消"),
                             QStringLiteral("确定"), QStringLiteral("取消")};
        const QStringList en{"&Open", "&Save", "Cancel", "OK", "Cancel"};
        QTest::newRow("CH") << "CH" << 0 << zh;
        QTest::newRow("EN") << "EN" << 0 << en;
        QTest::newRow("DE") << "DE" << 0 << en;
        QTest::newRow("CH, then EN") << "CH" << 1 << en;
        QTest::newRow("EN, then CH") << "EN" << 1 << zh;
    }
    void qt_dialogs_follow_the_language()
    {
        QFETCH(QString, language);
        QFETCH(int, clicks);
        QFETCH(QStringList, buttons);
        testkit::ProgramDir dir;
        dir.write_config({{"Language", language}});
        MainWindow w;
        w.show();
        {
            testkit::BoxWatcher notes;
            for (int click = 0; click < clicks; ++click) {
                QMetaObject::invokeMethod(child<QToolButton>(&w, "language_Button"), "click", Qt::QueuedConnection);
                QVERIFY(notes.wait_for(click + 1));
            }
        }

        QStringList shown;
        for (auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
            QFileDialog files(&w);
            files.setOption(QFileDialog::DontUseNativeDialog);
            files.setAcceptMode(mode);
            auto *box = files.findChild<QDialogButtonBox *>();
            QVERIFY(box);
            const auto accept = mode == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save;
            QVERIFY(box->button(accept));
            shown << box->button(accept)->text();
            if (mode == QFileDialog::AcceptSave)
                shown << box->button(QDialogButtonBox::Cancel)->text();
        }
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel, &w);
        shown << box.button(QMessageBox::Ok)->text() << box.button(QMessageBox::Cancel)->text();
        QCOMPARE(shown, buttons);
    }

    void dispatcher_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("window");   // empty: the "sorry" box
        QTest::newRow("KQ240") << "KQ240" << QByteArray("KQ240_INTERFACE");
        QTest::newRow("KQ2401") << "KQ2401" << QByteArray("KQ240_INTERFACE");
        QTest::newRow("KQ2402") << "KQ2402" << QByteArray("KQ240_INTERFACE");
        QTest::newRow("KQ257") << QStringLiteral("KQ257 温湿度计") << QByteArray("KQ257_INTERFACE");
        QTest::newRow("KQ263") << QStringLiteral("KQ263 照度计") << QByteArray("KQ263_INTERFACE");
        QTest::newRow("KQ278") << QStringLiteral("KQ278 风速计") << QByteArray("KQ278_INTERFACE");
        QTest::newRow("KQ285") << QStringLiteral("KQ285 噪音计") << QByteArray("KQ285_INTERFACE");
        QTest::newRow("KQ291") << QStringLiteral("KQ291 噪音计") << QByteArray("KQ291_INTERFACE");
        QTest::newRow("KQ186") << QStringLiteral("KQ186 压差计") << QByteArray("KQ186_INTERFACE");
        QTest::newRow("KQ174") << QStringLiteral("KQ174 转速计") << QByteArray("KQ174_INTERFACE");
        QTest::newRow("KQ299 has no window") << QStringLiteral("KQ299 水分计") << QByteArray();
        QTest::newRow("KQ257 without suffix") << "KQ257" << QByteArray();
        QTest::newRow("trailing blank") << QStringLiteral("KQ263 照度计 ") << QByteArray();
        QTest::newRow("lower case") << "kq240" << QByteArray();
        QTest::newRow("KQ2403") << "KQ2403" << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
    }
    void dispatcher()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, window);
        testkit::ProgramDir dir;
        dir.write_config({{"Language", "CH"}});   // the box text still comes untranslated
        QPointer<QWidget> model;
        {
            MainWindow w;
            w.show();
            testkit::BoxWatcher boxes;
            {
                MessageCapture messages;
                w.ui_init(name, "/dev/hidraw7");
                model = visible_model_window();
                if (window.isEmpty()) {
                    QCOMPARE(g_messages, QStringList());
                } else {
                    const QStringList expected = window == "KQ240_INTERFACE"
                        ? QStringList{QStringLiteral("get_KQ240x \"%1\"").arg(name), "set_device_path \"/dev/hidraw7\""}
                        : QStringList{"set_device_path \"/dev/hidraw7\""};
                    QCOMPARE(hand_overs(), expected);
                }
            }
            if (window.isEmpty()) {
                QCOMPARE(boxes.count(), 1);
                QCOMPARE(boxes.last().title, QStringLiteral("sorry"));
                QCOMPARE(boxes.last().text, QStringLiteral("cannot connect"));
                QVERIFY(w.isVisible());
                QVERIFY(!model);
                // The translator is gone from the application.
                QCOMPARE(QCoreApplication::translate("MainWindow", "Set up"), QStringLiteral("Set up"));
                return;
            }
            // The thermometer window cannot open a HID path as its serial port, and says so.
            if (window == "KQ240_INTERFACE") {
                QVERIFY(boxes.wait_for(1));
                QCOMPARE(boxes.last().title, QStringLiteral("错误"));
                QCOMPARE(boxes.count(), 1);
            } else {
                QCOMPARE(boxes.count(), 0);
            }
            QVERIFY(!w.isVisible());
            QVERIFY(model);
            QCOMPARE(QByteArray(model->metaObject()->className()), window);
            QVERIFY(!model->parentWidget());
            // Both status bars show the one version number.
            auto *model_main = qobject_cast<QMainWindow *>(model.data());
            QVERIFY(model_main);
            QVERIFY2(shows_program_version(model_main), qPrintable(version_text(model_main)));
            QVERIFY2(shows_program_version(&w), qPrintable(version_text(&w)));
        }
        // The start window's destructor deletes the model window.
        QVERIFY(!model);
    }

    // The HID road: a recognised instrument opens its window with its path.
    void recognised_instrument_opens_its_window()
    {
        testkit::ProgramDir dir;
        plug({"sim/kq263", L"KQ263 照度计"});
        QPointer<QWidget> model;
        {
            MainWindow w;
            MessageCapture messages;
            w.show();
            QVERIFY(testkit::wait_until([&] { return visible_model_window() != nullptr; }));
            model = visible_model_window();
            QCOMPARE(QByteArray(model->metaObject()->className()), QByteArray("KQ263_INTERFACE"));
            QVERIFY(g_messages.contains("set_device_path \"sim/kq263\""));
            QVERIFY(!w.isVisible());
            // The recognition thread is gone, with every handle it had: the
            // one left open is the light meter window's own link.
            QCOMPARE(hidsim::open_handles("sim/kq263"), 1);
        }
        QVERIFY(!model);
    }

    // After an unknown product the recognition has ended: a supported
    // instrument plugged in later is not recognised any more.
    void unknown_product_ends_recognition()
    {
        testkit::ProgramDir dir;
        plug({"sim/kq299", L"KQ299 水分计"});
        MainWindow w;
        w.show();
        testkit::BoxWatcher boxes;
        QVERIFY(boxes.wait_for(1));
        QCOMPARE(boxes.last().title, QStringLiteral("sorry"));
        QCOMPARE(boxes.last().text, QStringLiteral("cannot connect"));
        QVERIFY(w.isVisible());
        QCOMPARE(hidsim::open_handles("sim/kq299"), 0);

        plug({"sim/kq263", L"KQ263 照度计"});
        const int opens = hidsim::open_count("sim/kq263");
        // Several recognition periods.
        QTest::qWait(3 * testkit::real_ms(USB_AUTO_RECOGNITION::pass_interval_ms));
        QCOMPARE(hidsim::open_count("sim/kq263"), opens);
        QVERIFY(!visible_model_window());
        QCOMPARE(boxes.count(), 1);
    }

    // The serial road: the link dialog's report opens the thermometer window.
    void link_dialog_reaches_the_dispatcher()
    {
        testkit::ProgramDir dir;
        QPointer<QWidget> model;
        {
            MainWindow w;
            w.show();
            Setting *dialog = top_level<Setting>();
            QVERIFY(dialog);
            QVERIFY(!dialog->isVisible());
            MessageCapture messages;
            testkit::BoxWatcher boxes;   // "ttyS4" does not open here: the window's error box
            QVERIFY(QMetaObject::invokeMethod(dialog, "usart_connect", Q_ARG(QString, "KQ2401"), Q_ARG(QString, "ttyS4")));
            QCOMPARE(hand_overs(), (QStringList{"get_KQ240x \"KQ2401\"", "set_device_path \"ttyS4\""}));
            model = visible_model_window();
            QVERIFY(model);
            QCOMPARE(QByteArray(model->metaObject()->className()), QByteArray("KQ240_INTERFACE"));
            QVERIFY(!w.isVisible());
        }
        QVERIFY(!model);
    }

    void set_up_button_runs_the_link_dialog()
    {
        testkit::ProgramDir dir;
        MainWindow w;
        w.show();
        bool seen = false;
        close_modal_when_shown<Setting>(&seen);
        child<QPushButton>(&w, "setting_Button")->click();
        QVERIFY(seen);
    }

    // Every click makes a new file dialog, a child of the start window.
    void file_button_makes_a_new_dialog_each_time()
    {
        testkit::ProgramDir dir;
        MainWindow w;
        w.show();
        for (int click = 1; click <= 2; ++click) {
            bool seen = false;
            close_modal_when_shown<File_oprate>(&seen);
            child<QToolButton>(&w, "File_Button")->click();
            QVERIFY(seen);
            QCOMPARE(w.findChildren<File_oprate *>().size(), click);
        }
    }

    // The settings object is deleted before the model window is made, so
    // config.ini holds the defaults at once.
    void settings_reach_the_file_before_the_model_window()
    {
        testkit::ProgramDir dir;
        MainWindow w;
        w.show();
        QVERIFY(!QFile::exists(dir.file("config.ini")));
        w.ui_init(QStringLiteral("KQ257 温湿度计"), "p");
        // Read the bytes: settings objects of one process share unsaved values.
        QFile f(dir.file("config.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(text.contains("Language=EN") && text.contains("Baund=115200"), text.constData());
    }

    // A recognition still queued when the link dialog's road has opened a
    // model window opens no second window on the same device.
    void recognition_queued_behind_a_direct_call()
    {
        testkit::ProgramDir dir;
        hidsim::reset();
        const hidsim::DeviceSpec spec = hidsim::model_device("KQ291");
        hidsim::plug(spec, hidsim::make_model("KQ291"));
        QList<QPointer<QWidget>> models;
        int windows = 0, handles = 0;
        {
            MainWindow w;
            w.show();
            // The recognition thread closes the path right before it reports;
            // ui_init waits for that thread, so the report is queued by then.
            // The wait delivers no event: a report it delivered would open
            // the window before the direct call, not behind it.
            QDeadlineTimer recognised(5000);
            while (hidsim::close_count(spec.path) < 1 && !recognised.hasExpired())
                QThread::msleep(2);
            QVERIFY(hidsim::close_count(spec.path) >= 1);
            w.ui_init(QStringLiteral("KQ291 噪音计"), QString::fromStdString(spec.path));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            for (QWidget *t : QApplication::topLevelWidgets())
                if (QByteArray(t->metaObject()->className()) == "KQ291_INTERFACE")
                    models << t;
            windows = models.size();
            handles = hidsim::open_handles(spec.path);
        }
        // A window the start window lost track of outlives it.
        int survivors = 0;
        for (QPointer<QWidget> &m : models)
            if (m) {
                ++survivors;
                delete m;
            }
        hidsim::reset();
        QCOMPARE(windows, 1);
        QCOMPARE(handles, 1);
        QCOMPARE(survivors, 0);
    }

    // Closing the start window for the model window does not end the
    // application; closing the model window does.
    void application_runs_on_after_the_swap()
    {
        testkit::ProgramDir dir;
        MainWindow w;
        w.show();
        bool alive_after_swap = false;
        QTimer::singleShot(0, &w, [&] { w.ui_init(QStringLiteral("KQ263 照度计"), "p"); });
        QTimer::singleShot(300, &w, [&] {
            alive_after_swap = true;
            if (QWidget *model = visible_model_window())
                model->close();
        });
        QTimer::singleShot(testkit::k_hang_ms, &w, [] { qApp->exit(99); });
        const int rc = qApp->exec();
        QVERIFY(alive_after_swap);
        QCOMPARE(rc, 0);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(tst_mainwindow)
#include "tst_mainwindow.moc"
