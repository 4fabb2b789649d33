#ifndef LOG_HANDLER_H
#define LOG_HANDLER_H

#include <QString>
#include <QtGlobal>

// Process-wide message handler: appends one line per message to
// <program dir>/log/log_<yyyy-MM-dd>.txt. Safe to call from any thread.
void log_message_handler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

// With this on, the first line in the process that cannot reach the log is
// also told on screen: a warning box naming the file, in the language then
// loaded, shown from the event loop (lines come from any thread). Without
// it a loss is told on standard error only.
void tell_log_loss_on_screen(bool on);
void rearm_log_loss_notice();   // the next loss is told again (tests)

#endif
