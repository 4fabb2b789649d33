// The program's end after its last window closes: main() as the program
// runs it, with the start window closing itself `after` milliseconds after
// it was shown (default 1000; the certificate list may still be loading
// then on a busy machine). Prints the moment of the close (the system
// clock, in seconds) on stdout; bench/exit_time.sh takes the process's end
// from outside and prints the difference.
//
//   bench_exit [after-ms]
#include "mainwindow.h"
#include "common/log_handler.h"
#include "common/screen_fit.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication a(argc, argv);
    qInstallMessageHandler(log_message_handler);
    const int after = argc > 1 ? std::atoi(argv[1]) : 1000;
    MainWindow w;
    screen_fit::show_within_screen(&w);
    QTimer::singleShot(after, &w, [&w] {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        std::printf("%lld.%09ld\n", static_cast<long long>(t.tv_sec), t.tv_nsec);
        std::fflush(stdout);
        w.close();
    });
    return a.exec();
}
