/*
 * Tells whether a named mechanism is off. Switch builds read SENSAVO_OFF once, at the first call,
 * and match names exactly; other builds always answer false.
 */
#include "common/bench_switch.h"

#ifdef SENSAVO_BENCH_SWITCHES
#include <QByteArrayList>
#include <QtGlobal>
#endif

namespace bench_switch {

#ifdef SENSAVO_BENCH_SWITCHES
bool off(const char *mechanism)
{
    static const QByteArrayList names = qgetenv("SENSAVO_OFF").split(',');
    return names.contains(QByteArray(mechanism));
}
#else
bool off(const char *)
{
    return false;
}
#endif

}
