/*
 * Tests program_version::text, which writes a version given in hundredths, against a table of
 * values and against the program's own version.
 */
#include "common/version.h"

#include <QtTest>

// The version's one written form: whole part, a point and two decimals,
// counted in integers (a version of 1.30 must not read "1.3").
class tst_version : public QObject
{
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<int>("hundredths");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ours 1.22") << 122 << "1.22";
        QTest::newRow("1.30 keeps its zero") << 130 << "1.30";
        QTest::newRow("1.00") << 100 << "1.00";
        QTest::newRow("1.05") << 105 << "1.05";
        QTest::newRow("2.00") << 200 << "2.00";
        QTest::newRow("0.07") << 7 << "0.07";
        QTest::newRow("0.00") << 0 << "0.00";
        QTest::newRow("10.10") << 1010 << "10.10";
        // 2147483647 hundredths split as 21474836 whole and 47 hundredths.
        QTest::newRow("largest int") << std::numeric_limits<int>::max() << "21474836.47";
        QTest::newRow("negative") << -130 << "-1.30";
        // -2147483648 has no positive int counterpart, yet the expected text still shows every
        // digit.
        QTest::newRow("smallest int") << std::numeric_limits<int>::min() << "-21474836.48";
    }
    void text()
    {
        QFETCH(int, hundredths);
        QFETCH(QString, expected);
        QCOMPARE(program_version::text(hundredths), expected);
    }

    void ours_is_the_default()
    {
        // Together with the next check, this ties the default to "1.22", so k_hundredths must stay
        // 122.
        QCOMPARE(program_version::text(), program_version::text(program_version::k_hundredths));
        QCOMPARE(program_version::text(), QStringLiteral("1.22"));
    }
};

QTEST_MAIN(tst_version)
#include "tst_version.moc"
