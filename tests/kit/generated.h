#ifndef TESTKIT_GENERATED_H
#define TESTKIT_GENERATED_H

// What every generated test shares: which seeds run, how a failing case is
// cut down to its shortest failing list of steps, and the command that
// replays it.
//
//   SENSAVO_SEED=S    only seed S
//   SENSAVO_SEEDS=N   the generator's fixed seeds, then seeds 1 to N
//   (neither)         the fixed seeds alone
//
// The fixed seeds hold every seed that ever failed.

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>
#include <functional>

namespace testkit {

inline QList<quint32> seeds(const QList<quint32> &fixed)
{
    const QByteArray one = qgetenv("SENSAVO_SEED");
    if (!one.isEmpty())
        return {one.toUInt()};
    QList<quint32> out = fixed;
    const int more = qEnvironmentVariableIntValue("SENSAVO_SEEDS");
    for (int s = 1; s <= more; ++s)
        if (!out.contains(quint32(s)))
            out << quint32(s);
    return out;
}

// The command that runs one seed of one test function again.
inline QString replay_command(const QString &function, quint32 seed)
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QStringLiteral("SENSAVO_SEED=%1 QT_QPA_PLATFORM=offscreen build/tests/%2 %3")
        .arg(seed)
        .arg(exe, function);
}

// Cuts a failing list of steps down to a shortest one that still fails:
// whole chunks first, then single steps (ddmin). `fails` runs the steps from
// a fresh start and says whether the fault is still there. `budget` bounds
// the runs, so a slow case still ends.
template<class Step>
QVector<Step> shrink(QVector<Step> steps, const std::function<bool(const QVector<Step> &)> &fails, int budget = 200)
{
    int chunks = 2;
    while (steps.size() >= 2 && budget > 0) {
        const int size = (steps.size() + chunks - 1) / chunks;
        bool cut = false;
        for (int start = 0; start < steps.size() && budget > 0; start += size) {
            QVector<Step> rest = steps.mid(0, start) + steps.mid(start + size);
            --budget;
            if (!rest.isEmpty() && fails(rest)) {
                steps = rest;
                chunks = qMax(chunks - 1, 2);
                cut = true;
                break;
            }
        }
        if (!cut) {
            if (size == 1)
                break;
            chunks = qMin(chunks * 2, int(steps.size()));
        }
    }
    return steps;
}

// Runs the steps one by one (`take` runs a step and checks what follows);
// the first fault, with the steps up to it, or empty.
template<class Step>
QString first_fault(const QVector<Step> &steps, const std::function<QString(const Step &)> &take)
{
    QStringList done;
    for (const Step &s : steps) {
        done << s.text();
        const QString fault = take(s);
        if (!fault.isEmpty())
            return QStringLiteral("after %1: %2").arg(done.join(QStringLiteral(", ")), fault);
    }
    return QString();
}

// A generated case run from a fresh start by `run_case`; when it fails,
// the report: what failed, its shortest failing steps and the command
// that replays the seed. Empty when it holds.
template<class Step>
QString failing_case(const QString &what, quint32 seed, const QString &function, const QVector<Step> &steps,
                     const std::function<QString(const QVector<Step> &)> &run_case, int budget = 60)
{
    const QString fault = run_case(steps);
    if (fault.isEmpty())
        return QString();
    const QVector<Step> cut = shrink<Step>(steps, [&](const QVector<Step> &s) { return !run_case(s).isEmpty(); },
                                           budget);
    // A case that no longer fails when run again failed for the moment's timing.
    const QString again = run_case(cut);
    return QStringLiteral("%1 seed %2 %3\n  shortest: %4\n  replay: %5")
        .arg(what)
        .arg(seed)
        .arg(fault, again.isEmpty() ? QStringLiteral("none, the case passed when run again") : again,
             replay_command(function, seed));
}

// The data rows of a generator function: column "seed", one row a seed.
inline void seed_rows(const QList<quint32> &fixed)
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : seeds(fixed))
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

}   // namespace testkit

#endif
