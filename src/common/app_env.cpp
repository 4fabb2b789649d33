/*
 * Keeps process-wide settings behind one mutex and answers with a test's override when one is set,
 * otherwise with the default. For the time, a fixed time wins over a set clock, which wins over
 * the real clock. Sounds go to a test hook if one is set, otherwise to the player.
 */
#include "app_env.h"

#include "sound_player.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace {
QMutex g_mutex;
QString g_program_dir;
QDateTime g_fixed_now;
std::function<QDateTime()> g_clock;
std::function<void(const QString &)> g_sound_hook;
}

namespace app_env {

QString program_dir()
{
    QMutexLocker lock(&g_mutex);
    if (!g_program_dir.isEmpty())
        return g_program_dir;
    return QCoreApplication::applicationDirPath();
}

void set_program_dir(const QString &dir)
{
    QMutexLocker lock(&g_mutex);
    g_program_dir = dir;
}

QDateTime now()
{
    QMutexLocker lock(&g_mutex);
    if (g_fixed_now.isValid())
        return g_fixed_now;
    if (g_clock)
        return g_clock();
    return QDateTime::currentDateTime();
}

void set_clock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&g_mutex);
    g_clock = std::move(clock);
}

void set_fixed_now(const QDateTime &t)
{
    QMutexLocker lock(&g_mutex);
    g_fixed_now = t;
}

void play_sound(const QString &resource)
{
    std::function<void(const QString &)> hook;
    {
        QMutexLocker lock(&g_mutex);
        // The hook is copied under the lock and called outside it, so a hook that calls
        // set_sound_hook does not lock the mutex twice.
        hook = g_sound_hook;
    }
    if (hook) {
        hook(resource);
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The player runs only in the application's thread; other threads queue the call there.
    if (QThread::currentThread() == app->thread())
        sound_player::play(resource);
    else
        QMetaObject::invokeMethod(app, [resource] { sound_player::play(resource); }, Qt::QueuedConnection);
}

void set_sound_hook(std::function<void(const QString &)> hook)
{
    QMutexLocker lock(&g_mutex);
    g_sound_hook = std::move(hook);
}

}
