#ifndef VERSION_H
#define VERSION_H

// The program's version, written here only: every status bar, the about
// page and the update check read it from here.
namespace program_version {
// In hundredths, as the update check compares it.
constexpr int k_hundredths = 122;
constexpr double k_version = k_hundredths / 100.0;
}

#endif
