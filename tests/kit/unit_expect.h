#ifndef UNIT_EXPECT_H
#define UNIT_EXPECT_H

// The viewer's units as the tests know them, written out from the
// windows' definitions (not taken from the program), and a workbook of
// rows as another program writes it.
#include "workbook/workbook.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace unit_expect {

// The units as the windows define them: a value in the unit is
// base · num / den + offset; `decimals` as the window shows it.
struct Unit
{
    const char *name;
    quint64 num, den;
    qint64 offset;
    int decimals;
    bool cut_into;
};

struct Family
{
    QVector<Unit> units;
    bool cut;
};

inline const Family &family_of(const QString &model)
{
    static const Family temp1{{{"℃", 1, 1, 0, 1, false}, {"℉", 18, 10, 32, 1, false}}, false};
    static const Family temp2{{{"℃", 1, 1, 0, 2, false}, {"℉", 18, 10, 32, 2, false}}, false};
    static const Family speed{{{"m/s", 1, 1, 0, 3, false}, {"ft/s", 328, 100, 0, 3, false},
                               {"km/h", 36, 10, 0, 3, false}, {"knots", 194, 100, 0, 3, false},
                               {"mile/h", 224, 100, 0, 3, false}, {"ft/m", 19685, 100, 0, 3, false}},
                              false};
    static const Family light{{{"lux", 1, 1, 0, 2, false}, {"fc", 100, 1076, 0, 2, true}}, false};
    static const Family pressure{{{"Pa", 1, 1, 0, 0, false}, {"hPa", 1, 100, 0, 1, false},
                                  {"kPa", 1, 1000, 0, 2, false}, {"bar", 1, 100000, 0, 3, false},
                                  {"mbar", 1, 100, 0, 1, false}, {"psi", 1450377, 10000000000ULL, 0, 3, false},
                                  {"mmHg", 750062, 100000000, 0, 1, false}, {"inHg", 2953, 10000000, 0, 2, false},
                                  {"kg/cm²", 101972, 10000000000ULL, 0, 3, false},
                                  {"oz/in²", 23206, 10000000, 0, 2, false}, {"inH2O", 401463, 100000000, 0, 2, false},
                                  {"ftH2O", 334553, 1000000000, 0, 2, false}, {"mmH2O", 101972, 1000000, 0, 0, false},
                                  {"cmH2O", 101972, 10000000, 0, 1, false}},
                                 true};
    static const Family none{{}, false};
    if (model == "KQ240")
        return temp1;
    if (model == "KQ257")
        return temp2;
    if (model == "KQ278")
        return speed;
    if (model == "KQ263")
        return light;
    if (model == "KQ186")
        return pressure;
    return none;
}

inline const Unit *find(const Family &f, const QString &name)
{
    for (const Unit &u : f.units)
        if (QString::fromUtf8(u.name) == name)
            return &u;
    return nullptr;
}

// Writes `title` in A1 and `rows` from row 2; a cell `number` says is
// written as a number cell (its text read as a double). The path given back.
inline QString write_book(const QString &path, const QString &title, const QList<QStringList> &rows,
                          const std::function<bool(int, int)> &number)
{
    workbook::Writer w;
    w.write_string(1, 1, title);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            if (number(r, c))
                w.write_number(r + 2, c + 1, rows[r][c].toDouble());
            else
                w.write_string(r + 2, c + 1, rows[r][c]);
        }
    QString error;
    if (!w.save(path, &error))
        qWarning() << error;
    return path;
}

}

#endif
