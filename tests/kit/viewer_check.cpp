#include "viewer_check.h"

#include "big_decimal.h"
#include "unit_expect.h"
#include "import_data/import_data.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QHash>
#include <QSet>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>

#include <algorithm>

#include <qcustomplot.h>

namespace viewer_check {

namespace {

using big_decimal::Big;

// Where a channel's readings stand in the table and how its boxes show them.
struct Channel
{
    int value_col;        // from 0
    int unit_col;         // the row's unit or mode beside the value; -1: written after the value
    QString fixed_unit;   // every row's unit, when the table names none
    bool by_mode;         // rows of other modes are other graphs' (not converted)
    int decimals;         // of the boxes, or a value's own when it has more than `written`
    int written;          // the most decimals a window writes the readings with
    bool box_suffix;      // the boxes name the unit
};

// Units a row may carry that the viewer converts; a row in another text
// is shown as written and stays off the graph and the statistics.
const QStringList &known_units(const QString &model)
{
    // The units of the model's quantity, and the other names the viewer
    // reads them by ("km/s" for km/h, "kg/cm^2" for kg/cm²).
    static QHash<QString, QStringList> known;
    if (!known.contains(model)) {
        QStringList names;
        for (const unit_expect::Unit &u : unit_expect::family_of(model).units)
            names << QString::fromUtf8(u.name);
        if (model == "KQ278")
            names << "km/s";
        if (model == "KQ186")
            names << "kg/cm^2" << "oz/in^2";
        known.insert(model, names);
    }
    return known[model];
}

QVector<Channel> channels(const QString &model, int columns)
{
    if (model == "KQ174" || model == "KQ285")
        return {{1, 2, {}, true, 2, 2, false}};
    if (model == "KQ263" || model == "KQ186")
        return {{1, 2, {}, false, 2, 2, true}};
    if (model == "KQ278")   // boxes with the rows' thousandths
        return {{1, 2, {}, false, 3, 3, true}};
    if (model == "KQ257")
        return {{1, 2, {}, false, 2, 2, true}, {3, -2, "%RH", false, 2, 2, true}};
    if (model == "KQ240") {
        QVector<Channel> out;
        for (int c = 1; c < columns - 1 && c <= 4; ++c)
            out.append({c, -1, {}, false, 1, 1, true});
        return out;
    }
    return {};
}

// A shown reading: its number and the text after it.
bool reading(const QString &text, QString *number, QString *rest)
{
    static const QRegularExpression re(QStringLiteral("^(-?[0-9]+(?:\\.[0-9]+)?)(.*)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    *number = m.captured(1);
    *rest = m.captured(2);
    return true;
}

int decimals_of(const QString &number)
{
    const int point = number.indexOf('.');
    return point < 0 ? 0 : number.size() - point - 1;
}

// A date-time cell's place on the time axis; false for one that does not
// read and for time 0 written in any zone (a record without a time).
bool time_key(const QString &text, double *key)
{
    const QDateTime local = QDateTime::fromString(text, QStringLiteral("hh:mm:ss yyyy-MM-dd"));
    if (!local.isValid() || local.toSecsSinceEpoch() < 0 || local.toSecsSinceEpoch() > 0xFFFFFFFFLL)
        return false;
    QDateTime naive = QDateTime::fromString(text, QStringLiteral("hh:mm:ss yyyy-MM-dd"));
    naive.setTimeSpec(Qt::UTC);
    const qint64 s = naive.toSecsSinceEpoch();
    if (s >= -12 * 3600 && s <= 14 * 3600)
        return false;
    *key = double(local.toSecsSinceEpoch());
    return true;
}

bool number_key(const QString &text, double *key)
{
    static const QRegularExpression re(QStringLiteral("-?[0-9]+(?:\\.[0-9]+)?"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    *key = m.captured(0).toDouble();
    return true;
}

QLineEdit *box(import_data &v, int channel, int which)
{
    static const char *names[4][3] = {{"lineEdit_41", "lineEdit_33", "lineEdit_39"},
                                      {"lineEdit_30", "lineEdit_34", "lineEdit_38"},
                                      {"lineEdit_32", "lineEdit_35", "lineEdit_40"},
                                      {"lineEdit_29", "lineEdit_36", "lineEdit_37"}};
    return v.findChild<QLineEdit *>(names[channel][which]);
}

QList<QRadioButton *> group_radios(import_data &v)
{
    QGroupBox *group = v.findChild<QGroupBox *>(QStringLiteral("groupBox"));
    QList<QRadioButton *> out = group ? group->findChildren<QRadioButton *>() : QList<QRadioButton *>();
    std::stable_sort(out.begin(), out.end(), [](QRadioButton *a, QRadioButton *b) {
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    return out;
}

// The tachometer's "ALL" radio, by the name its form gives it: its text
// is translated ("全部" after a switch to Chinese).
bool lists_every_mode(const QRadioButton *r)
{
    return r->objectName() == QLatin1String("radioButton_6");
}

struct Row
{
    int row;
    QString number;
    QString unit;
    bool has_key;
    double key;
};

// The check of one channel; `modes` collects the modes of its rows.
QString check_channel(import_data &v, int k, const Channel &ch, QStringList *modes, QString *shown_mode)
{
    const QAbstractItemModel *m = v.findChild<QTableView *>(QStringLiteral("import_table"))->model();
    QCustomPlot *plot = v.findChild<QCustomPlot *>(QStringLiteral("import_plot"));
    const QString model = v.model();
    QVector<Row> rows;
    for (int r = 0; m && r < m->rowCount(); ++r) {
        Row row{r, {}, {}, false, 0};
        QString rest;
        const QString cell = m->index(r, ch.value_col).data().toString();
        if (!reading(cell, &row.number, &rest))
            continue;
        if (!ch.fixed_unit.isEmpty())
            row.unit = ch.fixed_unit;
        else if (ch.unit_col < 0 || !rest.isEmpty())
            row.unit = rest;
        else
            row.unit = m->index(r, ch.unit_col).data().toString();
        if (ch.by_mode && !rest.isEmpty())
            continue;   // a text with a number in it is no reading
        if (!ch.by_mode && ch.fixed_unit.isEmpty() && !known_units(model).contains(row.unit))
            continue;   // shown as written, in no unit the graph holds
        const QString key = m->index(r, 0).data().toString();
        row.has_key = v.date_column() ? time_key(key, &row.key) : number_key(key, &row.key);
        rows.append(row);
        if (!modes->contains(row.unit))
            modes->append(row.unit);
    }

    // A row that names no mode beside rows that do is shown as written.
    if (ch.by_mode && std::any_of(rows.begin(), rows.end(), [](const Row &r) { return !r.unit.isEmpty(); })) {
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row &r) { return r.unit.isEmpty(); }),
                   rows.end());
        modes->removeAll(QString());
    }
    // The mode or unit on view.
    QString mode;
    if (ch.by_mode) {
        for (QRadioButton *r : group_radios(v))
            if (r->isChecked() && !lists_every_mode(r))
                mode = r->text();
        if (mode.isEmpty() && !rows.isEmpty())
            mode = rows.first().unit;
    } else {
        QString number, rest;
        QLineEdit *max = box(v, k, 0);
        if (max && reading(max->text(), &number, &rest))
            mode = ch.box_suffix ? rest : QString();
        if (mode.isEmpty() && !rows.isEmpty())
            mode = rows.first().unit;
        for (const Row &r : rows)
            if (r.unit != mode)
                return {};   // rows shown in their own units: their conversion is checked elsewhere
    }
    if (k == 0)
        *shown_mode = mode;

    QVector<Big> values;
    QVector<QPair<double, double>> expected;
    int decimals = ch.decimals;
    for (const Row &r : rows) {
        if (r.unit != mode)
            continue;
        Big value;
        big_decimal::parse(r.number, &value);
        values.append(value);
        if (decimals_of(r.number) > ch.written)
            decimals = std::max(decimals, decimals_of(r.number));
        if (r.has_key)
            expected.append({r.key, r.number.toDouble()});
    }
    QVector<QPair<double, double>> points;
    if (k < plot->graphCount())
        for (auto it = plot->graph(k)->data()->constBegin(); it != plot->graph(k)->data()->constEnd(); ++it)
            points.append({it->key, it->value});
    std::sort(expected.begin(), expected.end());
    std::sort(points.begin(), points.end());
    const auto list = [](const QVector<QPair<double, double>> &p) {
        QStringList out;
        for (int i = 0; i < p.size() && i < 8; ++i)
            out << QStringLiteral("(%1, %2)").arg(p[i].first, 0, 'f', 0).arg(p[i].second, 0, 'g', 12);
        return out.join(' ') + (p.size() > 8 ? QStringLiteral(" …") : QString());
    };
    if (points != expected)
        return QStringLiteral("graph %1 (%2): %3 points %4, expected %5 points %6")
            .arg(k).arg(mode).arg(points.size()).arg(list(points)).arg(expected.size()).arg(list(expected));
    // Every point inside both axes, each of some width.
    if (k < plot->graphCount() && !points.isEmpty()) {
        const QCPRange keys = plot->graph(k)->keyAxis()->range();
        const QCPRange values_range = plot->graph(k)->valueAxis()->range();
        if (!(keys.lower < keys.upper) || !(values_range.lower < values_range.upper))
            return QStringLiteral("graph %1 (%2): an axis of no width, keys %3 to %4, values %5 to %6")
                .arg(k).arg(mode).arg(keys.lower, 0, 'g', 17).arg(keys.upper, 0, 'g', 17)
                .arg(values_range.lower, 0, 'g', 17).arg(values_range.upper, 0, 'g', 17);
        for (const auto &p : points)
            if (!keys.contains(p.first) || !values_range.contains(p.second))
                return QStringLiteral("graph %1 (%2): point (%3, %4) outside the axes, keys %5 to %6, values %7 to %8")
                    .arg(k).arg(mode).arg(p.first, 0, 'f', 0).arg(p.second, 0, 'g', 17)
                    .arg(keys.lower, 0, 'g', 17).arg(keys.upper, 0, 'g', 17)
                    .arg(values_range.lower, 0, 'g', 17).arg(values_range.upper, 0, 'g', 17);
    }
    const QString suffix = ch.box_suffix ? mode : QString();
    QStringList want;
    if (values.isEmpty()) {
        want << "NULL" << "NULL" << "NULL";
    } else {
        Big hi = values.first(), lo = values.first(), sum;
        for (const Big &d : values) {
            if (big_decimal::compare(hi, d) < 0)
                hi = d;
            if (big_decimal::compare(d, lo) < 0)
                lo = d;
            sum = big_decimal::add(sum, d);
        }
        const auto shown = [&](const Big &b) {
            return big_decimal::text(big_decimal::round_at(b, decimals), decimals) + suffix;
        };
        want << shown(hi) << shown(lo)
             << big_decimal::text(big_decimal::divided(sum, quint64(values.size()), decimals), decimals) + suffix;
    }
    QStringList got;
    for (int g = 0; g < 3; ++g)
        got << (box(v, k, g) ? box(v, k, g)->text() : QStringLiteral("(no box)"));
    if (got != want)
        return QStringLiteral("statistics of channel %1 (%2, %3 rows): %4, expected %5")
            .arg(k + 1).arg(mode).arg(values.size()).arg(got.join(" / "), want.join(" / "));
    return {};
}

QString check(import_data &v, QStringList *modes, QStringList *shown)
{
    const QAbstractItemModel *m = v.findChild<QTableView *>(QStringLiteral("import_table"))->model();
    const QVector<Channel> chs = channels(v.model(), m ? m->columnCount() : 0);
    for (int k = 0; k < chs.size(); ++k) {
        QStringList channel_modes;
        QString mode;
        const QString fault = check_channel(v, k, chs[k], &channel_modes, &mode);
        if (!fault.isEmpty())
            return fault;
        if (k == 0) {
            *modes = channel_modes;
            shown->append(mode);
        }
    }
    return {};
}

}

QString check_told(import_data &v)
{
    const QAbstractItemModel *m = v.findChild<QTableView *>(QStringLiteral("import_table"))->model();
    const QString model = v.model();
    const QVector<Channel> chs = channels(model, m ? m->columnCount() : 0);
    QSet<int> unknown, untimed;
    for (const Channel &ch : chs) {
        QVector<int> modeless;
        bool named = false;
        for (int r = 0; m && r < m->rowCount(); ++r) {
            // A row in a unit the viewer does not know shows its cell as
            // written: a number in any form a cell holds.
            static const QRegularExpression written(
                QStringLiteral("^([-+]?(?:[0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?)(.*)$"));
            const QRegularExpressionMatch match = written.match(m->index(r, ch.value_col).data().toString());
            if (!match.hasMatch())
                continue;
            QString unit;
            const QString rest = match.captured(2);
            if (!ch.fixed_unit.isEmpty())
                unit = ch.fixed_unit;
            else if (ch.unit_col < 0 || !rest.isEmpty())
                unit = rest;
            else
                unit = m->index(r, ch.unit_col).data().toString();
            if (ch.by_mode && !rest.isEmpty())
                continue;
            if (!ch.by_mode && ch.fixed_unit.isEmpty() && !known_units(model).contains(unit)) {
                unknown.insert(r);
                continue;
            }
            double key = 0;
            const QString key_text = m->index(r, 0).data().toString();
            const bool has_key = v.date_column() ? time_key(key_text, &key) : number_key(key_text, &key);
            if (ch.by_mode && unit.isEmpty()) {
                modeless << r * 2 + (has_key ? 1 : 0);
                continue;
            }
            named = named || ch.by_mode;
            if (!has_key)
                untimed.insert(r);
        }
        // Rows naming no mode are a mode of their own only where none does.
        for (int x : modeless) {
            if (named)
                unknown.insert(x / 2);
            else if (!(x & 1))
                untimed.insert(x / 2);
        }
    }
    const QString notice = v.notice();
    const struct
    {
        int count;
        const char *says;
    } told[] = {{unknown.size(), "%n row(s) in a unit the viewer does not know are shown as written and left out of "
                                 "the graph and statistics (rows %1)."},
                {untimed.size(), "%n row(s) with a reading have no place on the graph's axis (a record without a time, "
                                 "a date before 1970 or after 2106 or one that does not read, or no record number): "
                                 "listed and counted in the statistics, not drawn (rows %1)."}};
    for (const auto &t : told) {
        // The text as the viewer says it, in the language chosen, up to its rows.
        const auto says = [&](int n) {
            const QString text = QCoreApplication::translate("import_data", t.says, nullptr, n);
            return text.left(text.indexOf(QLatin1String("%1")));
        };
        const bool said = notice.contains(says(t.count));
        // Any count: a number of its own stands where %n does.
        const bool any = notice.contains(says(987654).section(QStringLiteral("987654"), 1));
        if ((t.count > 0 && !said) || (t.count == 0 && any))
            return QStringLiteral("%1 table rows: %2, the notice: \"%3\"").arg(t.count).arg(says(t.count), notice);
    }
    return {};
}

QString check_view(import_data &v)
{
    QStringList modes, shown;
    return check(v, &modes, &shown);
}

QStringList radio_texts(import_data &v)
{
    QStringList out;
    for (QRadioButton *r : group_radios(v))
        out << r->text() + (r->isChecked() ? "*" : "");
    return out;
}

QString check_every_radio(import_data &v)
{
    QStringList modes, shown, ignored;
    QString fault = check(v, &modes, &shown);
    if (fault.isEmpty())
        fault = check_told(v);
    if (!fault.isEmpty())
        return QStringLiteral("as opened (%1): %2").arg(radio_texts(v).join(' '), fault);
    for (QRadioButton *r : group_radios(v)) {
        r->click();
        fault = check(v, &ignored, &shown);
        if (!fault.isEmpty())
            return QStringLiteral("after %1 (%2): %3").arg(r->text(), radio_texts(v).join(' '), fault);
    }
    // A unit choice converts every row into one unit; modes are not converted.
    const QVector<Channel> chs = channels(v.model(), 0);
    if (!chs.isEmpty() && chs.first().by_mode)
        for (const QString &mode : modes)
            if (!shown.contains(mode))
                return QStringLiteral("rows of mode \"%1\" are on no graph under any radio (%2)")
                    .arg(mode, radio_texts(v).join(' '));
    return {};
}

}
