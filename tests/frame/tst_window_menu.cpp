// The menu dialog of every model window, a row per model: none is built
// with its window (most runs never open it); the first opening builds it
// at the window's page and wired to the window, and later openings show
// the same dialog with the entries left in it.
#include "sound_rig.h"
#include "testkit.h"

#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ240_interface/kq240_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "frame/model_frame.h"
#include "menu_dialog/menu_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using Maker = QMainWindow *(*)();
template <class W>
QMainWindow *make()
{
    return new W;
}

// Answers the next menu dialog: notes its page and interval, picks the
// interval `pick` (an item index; -1 leaves it) and presses OK or Cancel.
struct MenuAnswer
{
    int page = -1;
    int interval = -1;
    MenuAnswer(int pick, bool ok)
    {
        rig::when_visible<Menu_dialog>([](Menu_dialog *) { return true; }, [this, pick, ok](Menu_dialog *d) {
            page = d->findChild<QStackedWidget *>("stackedWidget")->currentIndex();
            auto *stamp = d->findChild<QComboBox *>("updataStamp");
            interval = stamp->currentIndex();
            if (pick >= 0)
                stamp->setCurrentIndex(pick);
            d->findChild<QDialogButtonBox *>("buttonBox")
                ->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
        });
    }
};

}

Q_DECLARE_METATYPE(Maker)

class tst_window_menu : public QObject
{
    Q_OBJECT
private slots:
    void built_at_first_opening_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<int>("page");
        QTest::newRow("KQ240") << Maker(make<KQ240_INTERFACE>) << 0;
        QTest::newRow("KQ257") << Maker(make<KQ257_INTERFACE>) << 1;
        QTest::newRow("KQ263") << Maker(make<KQ263_INTERFACE>) << 2;
        QTest::newRow("KQ278") << Maker(make<KQ278_INTERFACE>) << 3;
        QTest::newRow("KQ285") << Maker(make<KQ285_INTERFACE>) << 4;
        QTest::newRow("KQ291") << Maker(make<KQ291_INTERFACE>) << 4;
        QTest::newRow("KQ186") << Maker(make<KQ186_INTERFACE>) << 6;
        QTest::newRow("KQ174") << Maker(make<KQ174_INTERFACE>) << 7;
    }
    void built_at_first_opening()
    {
        QFETCH(Maker, make);
        QFETCH(int, page);
        testkit::ProgramDir dir;
        std::unique_ptr<QMainWindow> w(make());
        w->show();
        auto *frame = w->findChild<frame::ModelFrame *>();
        QVERIFY(frame);
        QVERIFY(!w->findChild<Menu_dialog *>());
        QVERIFY(!frame->built_menu());
        QCOMPARE(frame->poll_timer()->interval(), 1000);

        // First opening: built at the window's page; its interval reaches
        // the window's polling (item 2 is 5 s).
        {
            MenuAnswer answer(2, true);
            w->findChild<QToolButton *>("meun_Button")->click();
            QCOMPARE(answer.page, page);
            QCOMPARE(answer.interval, 0);
        }
        QCOMPARE(w->findChildren<Menu_dialog *>().size(), 1);
        Menu_dialog *menu = frame->built_menu();
        QVERIFY(menu);
        QCOMPARE(menu->parent(), w.get());
        QVERIFY(!menu->isVisible());
        QCOMPARE(frame->poll_timer()->interval(), 5000);

        // Second opening: the same dialog, still at 5 s.
        {
            MenuAnswer answer(-1, false);
            w->findChild<QToolButton *>("meun_Button")->click();
            QCOMPARE(answer.page, page);
            QCOMPARE(answer.interval, 2);
        }
        QCOMPARE(w->findChildren<Menu_dialog *>().size(), 1);
        QCOMPARE(frame->built_menu(), menu);
        QCOMPARE(frame->poll_timer()->interval(), 5000);
    }
};

QTEST_MAIN(tst_window_menu)
#include "tst_window_menu.moc"
