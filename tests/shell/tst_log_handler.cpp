/*
 * Tests the log message handler, which writes each message to log/log_<date>.txt under the program
 * directory set through app_env, stamped with the time from testkit::FixedClock. Most cases call
 * the handler directly with a hand-made context; StderrCapture redirects descriptor 2 to a
 * temporary file to see what is reported on standard error. run_child reruns this binary for cases
 * that abort or might hang. The program directory and the log-loss notices set by
 * rearm_log_loss_notice and tell_log_loss_on_screen are process-wide, so cases set them at the
 * start and clear the directory again before checking results.
 */
#include "testkit.h"
#include "common/app_env.h"
#include "common/log_handler.h"
#include "disk_faults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Picks the file log_2024-03-05.txt and prints as "09:05:03:007"; the 7 ms shows the millisecond
// field padded to three digits.
const QDateTime k_morning(QDate(2024, 3, 5), QTime(9, 5, 3, 7));

// For "2024-03-05" this gives <dir>/log/log_2024-03-05.txt.
QString log_path(const testkit::ProgramDir &dir, const QString &date)
{
    return dir.file(QStringLiteral("log/log_%1.txt").arg(date));
}

// A file that cannot be opened reads as an empty array, so a log that was never made compares
// equal to QByteArray().
QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The function and category given here never appear in the expected lines, which carry only type,
// time, file, line and text.
void log_debug(const char *file, int line, const QString &text, QtMsgType type = QtDebugMsg)
{
    QMessageLogContext context(file, line, "function", "default");
    log_message_handler(type, context, text);
}

// A child run of this binary: the case named in SENSAVO_LOG_CHILD, with the
// program directory in SENSAVO_LOG_DIR.
int run_child(const QString &which, const QString &dir, QProcess::ExitStatus *status)
{
    // Inherits the real environment and adds the two variables that child() reads.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SENSAVO_LOG_CHILD"), which);
    env.insert(QStringLiteral("SENSAVO_LOG_DIR"), dir);
    child.setProcessEnvironment(env);
    // "child" as the only argument makes QtTest run just that slot; -nocrashhandler leaves the
    // abort from qFatal to the system so the parent sees a crash exit.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-nocrashhandler"), QStringLiteral("child")});
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished();
        // *status is left untouched on a hang, so callers start it at the value the check must
        // reject.
        return -1000;   // hung
    }
    *status = child.exitStatus();
    return child.exitCode();
}

// What the process writes to standard error meanwhile.
class StderrCapture
{
public:
    // stderr is flushed before fd 2 is swapped, so output buffered earlier still reaches the real
    // standard error rather than the capture.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { take(); }
    // Restores fd 2 only once, because m_saved is set to -1 afterwards; the destructor calls take
    // again and then only rereads the file from the start.
    QByteArray take()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return m_file.readAll();
    }
private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Each line is padded with 200 'x', so a write split between threads would show up as a broken
// line.
class Writer : public QThread
{
public:
    Writer(int id, int count) : m_id(id), m_count(count) {}
protected:
    void run() override
    {
        const QString padding(200, QLatin1Char('x'));
        for (int i = 0; i < m_count; ++i)
            log_debug("src/worker.cpp", 42, QStringLiteral("thread %1 message %2 %3").arg(m_id).arg(i).arg(padding));
    }
private:
    int m_id;
    int m_count;
};

}

class tst_log_handler : public QObject
{
    Q_OBJECT
private slots:
    // A log that cannot be written is told once on standard error, not at
    // every line; once it can be written again, lines land there again.
    void unwritable_log_is_told_once_data() { testkit::FaultyFolder::add_rows(false); }
    // Each row comes from FaultyFolder::add_rows; the 20000-character lines make sure the writes
    // really reach the faulty file.
    void unwritable_log_is_told_once()
    {
        QFETCH(int, fault);
        testkit::FixedClock clock(k_morning);
        QByteArray told;
        {
            testkit::FaultyFolder folder;
            QDir().mkpath(folder.file("log"));
            QVERIFY2(folder.make(testkit::FaultyFolder::Fault(fault), "log/log_2024-03-05.txt", "earlier\n"),
                     qPrintable(folder.how()));
            app_env::set_program_dir(folder.path());
            StderrCapture err;
            for (int i = 0; i < 3; ++i)
                log_debug("src/a/b", 80, QStringLiteral("line %1 ").arg(i) + QString(20000, QLatin1Char('x')));
            told = err.take();
            app_env::set_program_dir(QString());
        }
        // Three lost lines, yet exactly one line on standard error.
        QCOMPARE(told.count('\n'), 1);
        QVERIFY2(told.startsWith("Sensavo: the log cannot be written (") && told.contains("log_2024-03-05.txt"),
                 told.constData());
        // With the directory cleared, a fresh ProgramDir receives the next line; nothing on
        // standard error and exactly one line in the file show that logging has recovered.
        testkit::ProgramDir dir;
        StderrCapture err;
        log_debug("src/a/b", 80, "back");
        QCOMPARE(err.take(), QByteArray());
        QCOMPARE(read_all(log_path(dir, "2024-03-05")), QByteArray("Debug: 09:05:03:007: src/a/b: 80: back\n"));
    }

    // With the on-screen notice on, the first lost line is told in a box
    // naming the file, though it was lost in another thread; the lines lost
    // after it are not told again.
    void loss_is_told_on_screen_once()
    {
        testkit::FixedClock clock(k_morning);
        testkit::FaultyFolder folder;
        // The folder is read-only, so the log directory cannot be made and every line below is
        // lost.
        QVERIFY2(folder.make(testkit::FaultyFolder::Fault::ReadOnlyFolder, "config.ini", "x"), qPrintable(folder.how()));
        app_env::set_program_dir(folder.path());
        // Rearms the notice, since an earlier case may already have used the one notice it gives.
        rearm_log_loss_notice();
        tell_log_loss_on_screen(true);
        testkit::BoxWatcher boxes;
        {
            StderrCapture err;
            // Three lines are lost in a worker thread and one in the main thread, yet only one box
            // is expected.
            Writer writer(0, 3);
            writer.start();
            QVERIFY(writer.wait(20000));
            log_debug("f", 1, "lost here too");
        }
        const bool told = boxes.wait_for(1);
        // Lets any further queued box show before the count is checked.
        QCoreApplication::processEvents();
        tell_log_loss_on_screen(false);
        app_env::set_program_dir(QString());
        {
            testkit::ProgramDir dir;   // lines reach a log again
            log_debug("f", 2, "back");
        }
        QVERIFY(told);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("warning"));
        QCOMPARE(boxes.last().text, "The log cannot be written:\n" + folder.file("log/log_2024-03-05.txt"));
    }

    // A line the full disk cut short is taken back: once there is room
    // again, the next line starts on a line of its own.
    void full_disk_leaves_no_broken_line()
    {
        testkit::FixedClock clock(k_morning);
        testkit::FaultyFolder folder;
        QDir().mkpath(folder.file("log"));
        // The disk is full after "earlier\n", so the 20000-character line can only be written in
        // part.
        QVERIFY2(folder.make(testkit::FaultyFolder::Fault::Full, "log/log_2024-03-05.txt", "earlier\n"),
                 qPrintable(folder.how()));
        app_env::set_program_dir(folder.path());
        {
            StderrCapture err;
            log_debug("src/a/b", 80, QStringLiteral("long ") + QString(20000, QLatin1Char('x')));
            const QByteArray told = err.take();
            // The message must carry the system's own reason for the failed write.
            QVERIFY2(told.contains(folder.system_reason().toLocal8Bit()), told.constData());
        }
        folder.make_room();
        log_debug("src/a/b", 81, "back");
        app_env::set_program_dir(QString());
        // Nothing of the cut-short line remains: "back" follows "earlier\n" directly.
        QCOMPARE(read_all(folder.file("log/log_2024-03-05.txt")),
                 QByteArray("earlier\nDebug: 09:05:03:007: src/a/b: 81: back\n"));
    }

    void line_formats_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("with_context");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << true << "open success"
                               << QByteArray("Debug: 09:05:03:007: src/a/b: 80: open success\n");
        QTest::newRow("warning") << int(QtWarningMsg) << true << "w"
                                 << QByteArray("Warning: 09:05:03:007: src/a/b: 80: w\n");
        QTest::newRow("critical") << int(QtCriticalMsg) << true << "c"
                                  << QByteArray("Critical: 09:05:03:007: src/a/b: 80: c\n");
        // An info message and the unknown type 17 leave only a lone line feed in the file, not
        // their text.
        QTest::newRow("info") << int(QtInfoMsg) << true << "not written" << QByteArray("\n");
        QTest::newRow("unknown type") << 17 << true << "not written" << QByteArray("\n");
        QTest::newRow("no context") << int(QtDebugMsg) << false << "bare"
                                    << QByteArray("Debug: 09:05:03:007: : 0: bare\n");
        // The text is written as given, so %1 and %2 are not filled in as placeholders.
        QTest::newRow("percent signs") << int(QtDebugMsg) << true << "50% %1 %2"
                                       << QByteArray("Debug: 09:05:03:007: src/a/b: 80: 50% %1 %2\n");
        QTest::newRow("chinese") << int(QtDebugMsg) << true << QStringLiteral("KQ263 照度计")
                                 << QStringLiteral("Debug: 09:05:03:007: src/a/b: 80: KQ263 照度计\n").toLocal8Bit();
    }
    void line_formats()
    {
        QFETCH(int, type);
        QFETCH(bool, with_context);
        QFETCH(QString, text);
        QFETCH(QByteArray, line);
        testkit::ProgramDir dir;
        testkit::FixedClock clock(k_morning);
        // The log directory does not exist beforehand, so each row also checks that the handler
        // makes it.
        QVERIFY(!QDir(dir.file("log")).exists());
        if (with_context)
            log_debug("src/a/b", 80, text, QtMsgType(type));
        else
            log_message_handler(QtMsgType(type), QMessageLogContext(), text);
        QCOMPARE(read_all(log_path(dir, "2024-03-05")), line);
    }

    // qDebug carries file and line through to the file, in every build type.
    void qdebug_carries_file_and_line()
    {
        testkit::ProgramDir dir;
        testkit::FixedClock clock(k_morning);
        const QtMessageHandler old = qInstallMessageHandler(log_message_handler);
        // The qDebug call sits on the next line, so this is the line number the context must
        // carry.
        const int line = __LINE__ + 1;
        qDebug() << "from the test";
        qInstallMessageHandler(old);
        QCOMPARE(QString::fromLocal8Bit(read_all(log_path(dir, "2024-03-05"))),
                 QStringLiteral("Debug: 09:05:03:007: %1: %2: from the test\n").arg(QLatin1String(__FILE__)).arg(line));
    }

    void lines_append_and_day_changes_file()
    {
        testkit::ProgramDir dir;
        // One millisecond before midnight: the next day's line must go to a new file while the
        // first file keeps its two lines.
        testkit::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)));
        log_debug("f", 1, "one");
        log_debug("f", 2, "two");
        clock.set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 0)));
        log_debug("f", 3, "three");
        QCOMPARE(read_all(log_path(dir, "2024-03-05")),
                 QByteArray("Debug: 23:59:59:999: f: 1: one\nDebug: 23:59:59:999: f: 2: two\n"));
        QCOMPARE(read_all(log_path(dir, "2024-03-06")), QByteArray("Debug: 00:00:00:000: f: 3: three\n"));
    }

    void deleted_log_directory_is_recreated()
    {
        testkit::ProgramDir dir;
        testkit::FixedClock clock(k_morning);
        log_debug("f", 1, "before");
        // The second message must recreate the directory and the file, so the file holds only
        // "after".
        QVERIFY(QDir(dir.file("log")).removeRecursively());
        log_debug("f", 2, "after");
        QCOMPARE(read_all(log_path(dir, "2024-03-05")), QByteArray("Debug: 09:05:03:007: f: 2: after\n"));
    }

    // A log directory that cannot be made loses the message, and the next
    // message tries again.
    void unwritable_log_directory_loses_the_message()
    {
        testkit::ProgramDir dir;
        testkit::FixedClock clock(k_morning);
        {
            // A plain file named "log" keeps the directory from being made.
            QFile blocker(dir.file("log"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        log_debug("f", 1, "lost");
        // With the blocker gone, the next message makes the directory itself.
        QVERIFY(QFile::remove(dir.file("log")));
        log_debug("f", 2, "kept");
        QCOMPARE(read_all(log_path(dir, "2024-03-05")), QByteArray("Debug: 09:05:03:007: f: 2: kept\n"));
    }

    void many_threads_give_whole_lines()
    {
        testkit::ProgramDir dir;
        testkit::FixedClock clock(k_morning);
        const int threads = 8, per_thread = 400;
        QVector<Writer *> writers;
        for (int t = 0; t < threads; ++t)
            writers << new Writer(t, per_thread);
        for (Writer *w : writers)
            w->start();
        for (Writer *w : writers) {
            QVERIFY(w->wait(60000));
            delete w;
        }
        const QList<QByteArray> lines = read_all(log_path(dir, "2024-03-05")).split('\n');
        // 8 × 400 = 3200 lines, plus one empty piece after the final line feed.
        QCOMPARE(lines.size(), threads * per_thread + 1);   // and the empty piece after the last line feed
        QVERIFY(lines.last().isEmpty());
        // (\d) takes a single digit, enough for thread ids 0 to 7.
        const QRegularExpression whole(QStringLiteral("^Debug: 09:05:03:007: src/worker.cpp: 42: thread (\\d) message (\\d+) x{200}$"));
        QSet<QString> seen;
        for (int i = 0; i < lines.size() - 1; ++i) {
            const QRegularExpressionMatch m = whole.match(QString::fromLatin1(lines[i]));
            QVERIFY2(m.hasMatch(), lines[i].constData());
            seen.insert(m.captured(1) + QLatin1Char('/') + m.captured(2));
        }
        // The set holds 3200 distinct "thread/message" pairs only if no line was lost or
        // duplicated.
        QCOMPARE(seen.size(), threads * per_thread);
    }

    // A fatal message writes and flushes its line, then ends the process.
    void fatal_writes_its_line_then_aborts()
    {
        testkit::ProgramDir dir;
        QProcess::ExitStatus status = QProcess::NormalExit;
        // The exit code is ignored; only the crash exit status counts.
        run_child(QStringLiteral("fatal"), dir.path(), &status);
        QCOMPARE(status, QProcess::CrashExit);
        const QString text = QString::fromLocal8Bit(read_all(log_path(dir, "2024-03-05")));
        // The Fatal line must be in the file, so it was written and flushed before the process
        // ended.
        QVERIFY2(QRegularExpression(QStringLiteral("^Debug: 09:05:03:007: .*tst_log_handler.cpp: \\d+: before\n"
                                                   "Fatal: 09:05:03:007: .*tst_log_handler.cpp: \\d+: the end\n$"))
                     .match(text).hasMatch(), qPrintable(text));
    }

    // The toolkit warning from inside the handler (here: a broken file name)
    // neither deadlocks nor recurses; logging goes on afterwards.
    void warning_inside_the_handler_does_not_deadlock()
    {
        testkit::ProgramDir dir;
        QProcess::ExitStatus status = QProcess::CrashExit;
        // -1000 would mean the child hung; 0 with a normal exit means it ran to the end.
        QCOMPARE(run_child(QStringLiteral("reenter"), dir.path(), &status), 0);
        QCOMPARE(status, QProcess::NormalExit);
        // The line sent into the broken directory is lost; only the later one lands.
        QCOMPARE(read_all(log_path(dir, "2024-03-05")), QByteArray("Debug: 09:05:03:007: f: 2: after\n"));
    }

    // Runs only as the child of the two cases above.
    void child()
    {
        const QString which = qEnvironmentVariable("SENSAVO_LOG_CHILD");
        // In a normal run of the suite the variable is unset, and the slot does nothing.
        if (which.isEmpty())
            QSKIP("runs as a child process only");
        app_env::set_program_dir(qEnvironmentVariable("SENSAVO_LOG_DIR"));
        // Fixes the time inside the child process so its lines carry the morning stamp.
        app_env::set_fixed_now(k_morning);
        qInstallMessageHandler(log_message_handler);
        if (which == QLatin1String("fatal")) {
            qDebug("before");
            // qFatal does not return, so the lines below run only in the "reenter" child.
            qFatal("the end");
        }
        // The embedded NUL makes the path invalid, so Qt's warning about it is raised while the
        // handler is already running.
        app_env::set_program_dir(qEnvironmentVariable("SENSAVO_LOG_DIR") + QLatin1Char('\0') + QStringLiteral("broken"));
        log_debug("f", 1, "into a broken directory");
        app_env::set_program_dir(qEnvironmentVariable("SENSAVO_LOG_DIR"));
        log_debug("f", 2, "after");
        // Restores the default handler before the child's test ends.
        qInstallMessageHandler(nullptr);
    }
};

// main runs every slot unless an argument names one, as run_child does with "child".
QTEST_MAIN(tst_log_handler)
#include "tst_log_handler.moc"
