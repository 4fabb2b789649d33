#ifndef VERSION_H
#define VERSION_H

#include <QLatin1Char>
#include <QString>

// The program's version, written here only: every status bar, the about
// page and the update check read it from here.
namespace program_version {
// In hundredths, as the update check compares it.
constexpr int k_hundredths = 122;

// The version as every window writes it, always with two decimals: 130
// hundredths read "1.30", never "1.3".
inline QString text(int hundredths = k_hundredths)
{
    const QString sign = hundredths < 0 ? QStringLiteral("-") : QString();
    const qint64 n = hundredths < 0 ? -qint64(hundredths) : qint64(hundredths);
    return sign + QStringLiteral("%1.%2").arg(n / 100).arg(n % 100, 2, 10, QLatin1Char('0'));
}
}

#endif
