// A held label (frame::set_steady_text) keeps its size while a new text fits
// and is freed exactly when it does not: after each text, the label is
// freed if and only if a fresh label of the same font, margin and format
// needs more room for that text than the held label has.
//
// No font here has digits of different widths, nor kerns digits (checked
// over every family and size installed): the cases are those the fonts
// here can show, among them a digit that makes a text rich and an italic
// digit that overhangs.
#include "frame/steady_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QtTest>

namespace {

bool held(const QLabel *label)
{
    return label->minimumSize() == label->maximumSize();
}

// The room the text needs, measured on a label of its own.
QSize needed(const QLabel *label, const QString &text)
{
    QLabel fresh;
    fresh.setFont(label->font());
    fresh.setMargin(label->margin());
    fresh.setIndent(label->indent());
    fresh.setTextFormat(label->textFormat());
    fresh.setText(text);
    return fresh.sizeHint();
}

// "@font N", "@margin N", "@italic", or a text (set plainly).
void apply(QLabel *label, const QString &step)
{
    const int n = step.section(QLatin1Char(' '), 1).toInt();
    QFont f = label->font();
    if (step.startsWith(QLatin1String("@font"))) {
        f.setPixelSize(n);
        label->setFont(f);
    } else if (step.startsWith(QLatin1String("@margin"))) {
        label->setMargin(n);
    } else if (step == QLatin1String("@italic")) {
        f.setItalic(true);
        label->setFont(f);
    } else {
        label->setText(step);
    }
}

}

class tst_steady_text : public QObject
{
    Q_OBJECT

private slots:
    void freed_exactly_when_the_text_does_not_fit_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("steps");   // texts, or "@font N" / "@margin N" / "@italic"
        QTest::addColumn<int>("frees");           // how often the label must be freed

        const QStringList clock = {"2026/03/01 08:00:00", "2026/03/01 08:00:01", "2026/03/01 08:00:17",
                                   "2026/03/01 08:09:59", "2026/12/31 23:59:59", "2027/01/01 00:00:00"};
        QTest::newRow("clock, digits only") << "DejaVu Sans" << clock << 0;
        QTest::newRow("clock, wide font") << "WenQuanYi Zen Hei" << clock << 0;
        QTest::newRow("counter grows") << "DejaVu Sans" << QStringList{"7", "8", "9", "10", "11", "99", "100"} << 2;
        QTest::newRow("reading grows") << "DejaVu Sans"
                                       << QStringList{"9.99 \u2103", "8.75 \u2103", "10.01 \u2103", "12.50 \u2103"} << 1;
        // Same length, a non-digit changed: '.' to 'W' is far wider.
        QTest::newRow("non-digit changes") << "DejaVu Sans" << QStringList{"1.5", "1.7", "1W7", "1W8"} << 1;
        QTest::newRow("unit changes") << "DejaVu Serif"
                                      << QStringList{"45.00 %", "45.01 %", "45.01 %RH", "45.02 %RH"} << 1;
        // Digits only, but the last is a heading: twice as high.
        QTest::newRow("digit makes it rich") << "DejaVu Sans"
                                             << QStringList{"<h7>1</h7>", "<h7>2</h7>", "<h1>2</h1>"} << 1;
        QTest::newRow("label's font grows") << "DejaVu Sans"
                                            << QStringList{"23.45", "23.46", "@font 20", "23.47", "23.48"} << 1;
        QTest::newRow("label's margin grows") << "DejaVu Sans"
                                              << QStringList{"23.45", "23.46", "@margin 9", "23.47"} << 1;
        // A last glyph's overhang widens the text. Italic at 13 px, '7' is as
        // wide as '1' but overhangs by a pixel; upright serif 'h' is as wide
        // as 'u' and needs a pixel more (the digits there overhang nothing).
        QTest::newRow("italic, last digit overhangs") << "DejaVu Sans"
                                                      << QStringList{"@italic", "12 0", "12 1", "12 7"} << 1;
        QTest::newRow("last letter as wide, overhangs") << "DejaVu Serif" << QStringList{"11 u", "12 u", "12 h"} << 1;
        QTest::newRow("italic, overhang stays") << "DejaVu Serif"
                                                << QStringList{"@italic", "12.5 mf", "12.7 mf", "17.9 mf"} << 0;
    }

    void freed_exactly_when_the_text_does_not_fit()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, steps);
        QFETCH(int, frees);

        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *label = new QLabel;
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QFont font(family);
        font.setPixelSize(13);
        label->setFont(font);
        layout->addWidget(label);
        layout->addStretch(1);
        window.resize(500, 120);
        // Steps up to the first text come before the window is laid out.
        int first = 0;
        for (; first < steps.size(); ++first) {
            apply(label, steps.at(first));
            if (!steps.at(first).startsWith(QLatin1Char('@')))
                break;
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        int freed = 0;
        for (int i = first + 1; i < steps.size(); ++i) {
            const QString &step = steps.at(i);
            if (step.startsWith(QLatin1Char('@'))) {
                apply(label, step);
                continue;
            }
            // A shown label is held at the size it has, then given the text.
            const QSize room = label->size();
            frame::set_steady_text(label, step);
            QCOMPARE(label->text(), step);
            const QSize need = needed(label, step);
            const bool fits = need.width() <= room.width() && need.height() <= room.height();
            QVERIFY2(held(label) == fits, qPrintable(QStringLiteral("\"%1\" needs %2x%3, room %4x%5, %6")
                                                         .arg(step).arg(need.width()).arg(need.height())
                                                         .arg(room.width()).arg(room.height())
                                                         .arg(held(label) ? "held" : "freed")));
            freed += fits ? 0 : 1;
            // The next reading comes a pass later, the window laid out.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        QCOMPARE(freed, frees);
    }
};

QTEST_MAIN(tst_steady_text)
#include "tst_steady_text.moc"
