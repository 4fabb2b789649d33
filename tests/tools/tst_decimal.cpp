// Readings counted in tenths or hundredths, converted, averaged and
// rounded half away from zero in decimal. Expected texts are worked out by
// hand in decimal.
#include "frame/decimal.h"

#include <QtTest>

#include <cmath>

class tst_decimal : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        using namespace frame;
        const auto row = [](const char *name, const QString &shown, const char *expected) {
            QTest::newRow(name) << shown << QString::fromLatin1(expected);
        };
        row("1.15 to one decimal", rounded_text(exact_count(115, 2), 1), "1.2");
        row("-1.15 to one decimal", rounded_text(exact_count(-115, 2), 1), "-1.2");
        row("-0.04 shows no sign", rounded_text(exact_count(-4, 2), 1), "0.0");
        row("float of 52.35", rounded_text(exact_reading(double(5235.0f / 100.0f), 2), 1), "52.4");
        row("float of 1.005 m/s", rounded_text(exact_reading(double(1005.0f / 1000.0f), 3), 2), "1.01");
        row("655.35 m/s in ft/m", rounded_text(exact_times(exact_count(65535, 2), "196.85"), 3), "129005.648");
        row("0.25 m/s in knots", rounded_text(exact_times(exact_count(25, 2), "1.94"), 2), "0.49");
        row("0.025 ℃ in ℉", rounded_text(exact_fahrenheit(exact_count(25, 3)), 2), "32.05");
        row("-40.0 ℃ in ℉", rounded_text(exact_fahrenheit(exact_count(-400, 1)), 1), "-40.0");
        row("mean of 0.01 and 0.02", rounded_text(exact_mean({0.01, 0.02}, 2), 2), "0.02");
        row("mean of -39.7 and -39.6", rounded_text(exact_mean({-39.7, -39.6}, 1), 1), "-39.7");
        row("mean of 1, 2 and 2", rounded_text(exact_mean({1, 2, 2}, 0), 2), "1.67");
        row("dial value of 0.485", QString::number(rounded_value(exact_count(485, 3), 2), 'f', 2), "0.49");
        row("not finite", rounded_text(exact_reading(std::nan(""), 2), 2), "nan");
        // Scales past what 128 bits carry: 10^39 and more overflowed, 10^128 was 0.
        row("a hundredth to 45 decimals", rounded_text(exact_count(1, 2), 45),
            "0.010000000000000000000000000000000000000000000");
        row("a reading at scale 60", rounded_text(exact_reading(0.5, 60), 1), "0.5");
        row("a mean at scale 130", rounded_text(exact_mean({0.25, 0.75}, 130), 2), "0.50");
        // The largest power held exactly (callers bound their scales to it).
        row("10^38", units_text(power_of_ten(k_max_power), 0), "100000000000000000000000000000000000000");
    }

    // Texts read as the model holds them: as written up to 15 significant
    // digits and 15 decimals, else rounded once at the coarser of the two;
    // 10^15 and more, or no finite number, is a number it cannot hold.
    void readings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("held");   // "unreadable", "no number" or the number
        const QString sixty = "41." + QString(60, '5');
        const QString four_hundred = "1" + QString(399, '7');
        const struct
        {
            const char *name;
            QString text;
            const char *held;
        } rows[] = {
            {"as written", "12.50", "12.50"},
            {"3.3000000000000003", "3.3000000000000003", "3.3"},
            {"0.30000000000000004", "0.30000000000000004", "0.3"},
            {"1e-130", "1e-130", "0"},
            {"1e-45 written out", "0." + QString(44, '0') + "1", "0"},
            {"sixty decimals", sixty, "41.5555555555556"},
            {"four hundred digits", four_hundred, "unreadable"},
            {"four hundred decimals", "0." + QString(400, '9'), "1"},
            {"1e308", "1e308", "unreadable"},
            {"largest finite double written out", "1797693134862315" + QString(293, '0'), "unreadable"},
            {"15 digits", "-999999999999999", "-999999999999999"},
            {"carried to 10^15", "999999999999999.5", "unreadable"},
            {"10^15", "1E+15", "unreadable"},
            {"half at the 15th decimal", "-0.0000000000000005", "-0.000000000000001"},
            {"below half of it", "0.00000000000000049999", "0"},
            {"15 significant digits with decimals", "1234567890.12345678", "1234567890.12346"},
            {"exponent forms", "-1.5e2", "-150"},
            {"exponent of many digits", "2e-000000000000000000000000001", "0.2"},
            {"exponent past any text", "1e-99999999999999999999", "0"},
            {"point first", ".5", "0.5"},
            {"point last", "+5.", "5"},
            {"minus zero", "-0", "0"},
            {"minus zero with decimals", "-0.000", "0.000"},
            {"zero past 15 decimals", "0.0000000000000000000", "0"},
            {"inf", "-inf", "unreadable"},
            {"Infinity", "Infinity", "unreadable"},
            {"nan", "NaN", "unreadable"},
            {"a word", "abc", "no number"},
            {"a bare exponent", "1e", "no number"},
            {"a number and a unit", "4.0m/s", "no number"},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.text << QString::fromLatin1(r.held);
    }
    void readings()
    {
        QFETCH(QString, text);
        QFETCH(QString, held);
        frame::Reading r;
        const frame::ReadResult result = frame::read_reading(text, &r);
        const QString got = result == frame::ReadResult::Unreadable ? QString("unreadable")
                            : result == frame::ReadResult::NoNumber ? QString("no number")
                                                                     : frame::units_text(r.units, r.scale);
        QCOMPARE(got, held);
    }

    // The statistics of shown values at the bounds: 20 digits before the
    // point and 18 after, of any sign, never past 128 bits.
    void shown_statistics_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");   // max / min / mean
        QTest::newRow("largest")
            << QStringList{"100000000000000000000", "99999999999999999999.999999999999999999"} << 18
            << "100000000000000000000.000000000000000000 / 99999999999999999999.999999999999999999 / "
               "100000000000000000000.000000000000000000";   // ….9999999999999999995, half away
        QTest::newRow("signs apart")
            << QStringList{"-0.000000000000000001", "3", "-2.5"} << 2 << "3.00 / -2.50 / 0.17";
        QTest::newRow("a mean on a tie below zero") << QStringList{"-0.005", "-0.005"} << 2 << "-0.01 / -0.01 / -0.01";
        QTest::newRow("1e-45 beside 42.5") << QStringList{"0.000", "42.5"} << 3 << "42.500 / 0.000 / 21.250";
    }
    void shown_statistics()
    {
        QFETCH(QStringList, values);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        frame::ShownStatistics s;
        for (const QString &v : values) {
            const int point = v.indexOf('.');
            const int d = point < 0 ? 0 : v.size() - point - 1;
            frame::Wide units = 0;
            for (QChar c : v)
                if (c.isDigit())
                    units = units * 10 + (c.unicode() - '0');
            QVERIFY(s.add(v.startsWith('-') ? -units : units, d));
        }
        QCOMPARE(s.max_text(decimals) + " / " + s.min_text(decimals) + " / " + s.mean_text(decimals), expected);
        QVERIFY(!s.add(frame::power_of_ten(21), 0));   // past the bound: refused, not wrapped
    }

    // A whole sheet of the largest shown value: the sum stays exact.
    void mean_of_a_sheet_of_the_largest()
    {
        frame::ShownStatistics s;
        const frame::Wide largest = frame::power_of_ten(38) - 1;   // 99999999999999999999.999999999999999999
        for (int i = 0; i < 1048576; ++i)
            QVERIFY(s.add(i % 2 ? largest : -largest, 18));
        s.add(largest, 18);
        QCOMPARE(s.mean_text(18), QString("95367340691241.558798257066481527"));   // (10^20 - 10^-18) / 1048577
    }
    void texts()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // A channel's mean is kept as it grows: after a reset, a change of
    // scale or a reading with no exact decimal it is still the mean of the
    // samples the channel holds now.
    void running_mean_follows_the_channel()
    {
        using namespace frame;
        DATA_STATISTICS s;
        s.add_channel();
        for (double x : {1.15, 1.25, 1.35})
            s.data_update(0, x);
        QCOMPARE(rounded_text(running_mean(s.items[0], 2), 2), QString("1.25"));
        s.data_update(0, 1.45);
        QCOMPARE(rounded_text(running_mean(s.items[0], 2), 3), QString("1.300"));

        // Refilled past its old length before the next mean.
        s.reset_channel(0);
        for (double x : {0.01, 0.02, 0.02, 0.02, 0.02})
            s.data_update(0, x);
        QCOMPARE(rounded_text(running_mean(s.items[0], 2), 3), QString("0.018"));
        // Asked at another scale: 0.5 and 1.5 in whole units average 1.
        s.reset_channel(0);
        s.data_update(0, 0.5);
        s.data_update(0, 1.5);
        QCOMPARE(rounded_text(running_mean(s.items[0], 1), 2), QString("1.00"));
        QCOMPARE(rounded_text(running_mean(s.items[0], 0), 2), QString("1.50"));   // 1 and 2 (half away)

        // A sum beyond exact integers falls back to the plain mean.
        s.reset_channel(0);
        for (int i = 0; i < 11; ++i)
            s.data_update(0, 9e17);
        QCOMPARE(rounded_text(running_mean(s.items[0], 0), 0), QString("900000000000000000"));
        s.data_update(0, std::nan(""));
        QCOMPARE(rounded_text(running_mean(s.items[0], 0), 0), QString("nan"));
    }
};

QTEST_MAIN(tst_decimal)
#include "tst_decimal.moc"
