#ifndef TESTKIT_GENERATED_H
#define TESTKIT_GENERATED_H

// What every generated test shares: which seeds run, how a failing case is
// cut down to a shortest, simplest failing list of steps, and the command
// that replays it.
//
//   SENSAVO_SEED=S          only seed S
//   SENSAVO_SEEDS=N         the generator's fixed seeds, then N fresh seeds:
//                           B to B+N-1 from a base B drawn for the run and
//                           printed (SENSAVO_SEED_BASE=B draws them again)
//   SENSAVO_SHARE=i/n       the i-th of n shares of those seeds (i from 0),
//                           and of the rows a suite shares out by in_share,
//                           so that ctest runs one slow suite as n entries
//   (none)                  the fixed seeds alone
//
// The fixed seeds hold every seed that ever failed. A shrink ends before
// the test's time limit (SENSAVO_TIME_LIMIT, which ctest entries get from
// their TIMEOUT, and QtTest's limit for a function) and prints what it has.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>
#include <cstdio>
#include <functional>

namespace testkit {

// The base of this run's fresh seeds: SENSAVO_SEED_BASE, or drawn once.
inline quint32 fresh_seed_base(int count)
{
    static const quint32 base = [count] {
        bool ok = false;
        const quint32 given = qEnvironmentVariable("SENSAVO_SEED_BASE").toUInt(&ok);
        if (ok)
            return given;
        // Above the small numbers fixed seeds usually are, and without wrapping.
        return QRandomGenerator::system()->bounded(1000u, 0xFFFFFFFFu - quint32(qMax(count, 0)));
    }();
    return base;
}

// Whether the index-th row (from 0) is this entry's to run (SENSAVO_SHARE).
inline bool in_share(int index)
{
    const QStringList share = qEnvironmentVariable("SENSAVO_SHARE").split('/');
    const int mine = share.value(0).toInt(), shares = share.value(1).toInt();
    return shares < 2 || index % shares == mine;
}

inline QList<quint32> seeds(const QList<quint32> &fixed)
{
    const QByteArray one = qgetenv("SENSAVO_SEED");
    if (!one.isEmpty())
        return {one.toUInt()};
    QList<quint32> all = fixed;
    const int more = qEnvironmentVariableIntValue("SENSAVO_SEEDS");
    if (more > 0) {
        const quint32 base = fresh_seed_base(more);
        std::fprintf(stderr, "fresh seeds %u to %u; this run again: SENSAVO_SEED_BASE=%u SENSAVO_SEEDS=%d\n", base,
                     base + quint32(more) - 1, base, more);
        for (int i = 0; i < more; ++i)
            if (!all.contains(base + quint32(i)))
                all << base + quint32(i);
    }
    QList<quint32> out;
    for (int i = 0; i < all.size(); ++i)
        if (in_share(i))
            out << all[i];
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

// Since the process started (the kit's first use, before any test function).
inline const QElapsedTimer &process_clock()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started;
}
namespace {
const QElapsedTimer &g_process_clock_started = process_clock();
}

// When a shrink must stop: three quarters into the tighter of the test's
// limits, counted from the process's start, leaving time to print.
inline QDeadlineTimer shrink_deadline()
{
    qint64 limit_ms = 300000;   // QtTest's own limit for a function
    const int function_ms = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
    if (function_ms > 0)
        limit_ms = function_ms;
    const int test_s = qEnvironmentVariableIntValue("SENSAVO_TIME_LIMIT");
    if (test_s > 0)
        limit_ms = qMin(limit_ms, qint64(test_s) * 1000);
    return QDeadlineTimer(qMax<qint64>(0, limit_ms * 3 / 4 - process_clock().elapsed()));
}

// Simpler forms of a value, tried one by one in place of a step; empty when
// it has none. What one generator calls simpler: a shorter frame, a smaller
// number, a wait of no length.
template<class Step>
using Simpler = std::function<QVector<Step>(const Step &)>;

// Cuts a failing list of steps down to a shortest one that still fails
// (whole chunks first, then single steps: ddmin), then puts each step's
// simpler forms in its place while the case still fails, and cuts again.
// `fails` runs the steps from a fresh start and says whether the fault is
// still there. `budget` bounds the runs and the deadline their time, so a
// slow case still ends and prints.
template<class Step>
QVector<Step> shrink(QVector<Step> steps, const std::function<bool(const QVector<Step> &)> &fails, int budget = 200,
                     const Simpler<Step> &simpler = {}, QDeadlineTimer deadline = shrink_deadline())
{
    auto can_run = [&] { return budget > 0 && !deadline.hasExpired(); };
    auto still_fails = [&](const QVector<Step> &s) {
        --budget;
        return fails(s);
    };
    for (int round = 0; round < 3 && can_run(); ++round) {
        int chunks = 2;
        while (steps.size() >= 2 && can_run()) {
            const int size = (steps.size() + chunks - 1) / chunks;
            bool cut = false;
            for (int start = 0; start < steps.size() && can_run(); start += size) {
                QVector<Step> rest = steps.mid(0, start) + steps.mid(start + size);
                if (!rest.isEmpty() && still_fails(rest)) {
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
        if (!simpler)
            break;
        bool simplified = false;
        for (int i = 0; i < steps.size() && can_run(); ++i) {
            for (bool again = true; again && can_run();) {
                again = false;
                for (const Step &s : simpler(steps[i])) {
                    if (!can_run())
                        break;
                    QVector<Step> tried = steps;
                    tried[i] = s;
                    if (still_fails(tried)) {
                        steps = tried;
                        simplified = again = true;
                        break;
                    }
                }
            }
        }
        if (!simplified)
            break;
    }
    return steps;
}

// Smaller numbers written as a text may hold ("-1234.5678e3", "12.5 m/s"):
// fewer decimals, then none, fewer whole digits, no sign. Empty for a text
// that starts with no number.
inline QStringList simpler_numbers(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^([-+]?)([0-9]*)(?:\\.([0-9]*))?(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(text);
    const QString sign = m.captured(1), whole = m.captured(2), decimals = m.captured(3), rest = m.captured(4);
    if (whole.isEmpty() && decimals.isEmpty())
        return {};
    const QString point = text.contains('.') && text.indexOf('.') == sign.size() + whole.size() ? "." : "";
    QStringList out;
    if (decimals.size() > 1)
        out << sign + whole + point + decimals.left(decimals.size() / 2) + rest;
    if (!point.isEmpty() && !whole.isEmpty())
        out << sign + whole + rest;
    if (whole.size() > 1)
        out << sign + whole.left(whole.size() / 2) + point + decimals + rest;
    if (!sign.isEmpty())
        out << whole + point + decimals + rest;
    out.removeAll(text);
    return out;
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
                     const std::function<QString(const QVector<Step> &)> &run_case, int budget = 60,
                     const Simpler<Step> &simpler = {})
{
    const QString fault = run_case(steps);
    if (fault.isEmpty())
        return QString();
    const QVector<Step> cut = shrink<Step>(
        steps, [&](const QVector<Step> &s) { return !run_case(s).isEmpty(); }, budget, simpler);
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
