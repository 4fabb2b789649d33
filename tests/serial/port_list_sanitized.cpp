// The port list watching directories that are missing, built with UBSan:
// an age is only worked out for a directory that stat() found.
#include "usart_interface/port_list.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Leaves large numbers where the next calls keep their locals, as an
// earlier deep call would.
__attribute__((noinline)) void dirty_stack()
{
    volatile unsigned char junk[32768];
    std::memset(const_cast<unsigned char *>(junk), 0x7f, sizeof junk);
}

}

class port_list_sanitized : public QObject
{
    Q_OBJECT
private slots:
    void missing_directories_data()
    {
        QTest::addColumn<int>("missing");   // of the two watched directories
        QTest::newRow("one of two") << 1;
        QTest::newRow("both") << 2;
    }
    void missing_directories()
    {
        QFETCH(int, missing);
        QTemporaryDir there;
        QStringList watched{there.path() + "/gone"};
        watched << (missing == 2 ? there.path() + "/gone too" : there.path());
        int enumerations = 0;
        port_list::set_system({[&enumerations] { ++enumerations; return QStringList{"ttyS7"}; }, watched});
        for (int i = 0; i < 3; ++i) {
            dirty_stack();
            QCOMPARE(port_list::available(), QStringList{"ttyS7"});
        }
        QVERIFY(enumerations >= 1);
        port_list::set_system(port_list::default_system());
    }
};

QTEST_GUILESS_MAIN(port_list_sanitized)
#include "port_list_sanitized.moc"
