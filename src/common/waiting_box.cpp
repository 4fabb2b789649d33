#include "waiting_box.h"

#include <QAbstractButton>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>

namespace waiting_box {

namespace {
// The operator cannot close the box: it goes when what it waits for ends
// (an upload always ends, by the instrument's silence at the latest).
// Closed by Escape or the title bar's button, it would leave an upload
// running with nothing to show its end.
class KeepOpen : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
}

QMessageBox *create(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok,
                                nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->button(QMessageBox::Ok)->hide();
    box->installEventFilter(new KeepOpen(box));

    QLabel *icon = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    if (!icon) {
        qDebug() << "waiting box has no icon label";
        return box;
    }
    icon->setFixedSize(75, 50);
    // The movie belongs to the box so it goes when the box is deleted.
    auto *movie = new QMovie(QStringLiteral(":/ICON/loading.gif"), QByteArray(), box);
    if (!movie->isValid()) {
        qDebug() << "loading picture missing, waiting box shown without it";
        delete movie;
        return box;
    }
    movie->setScaledSize(icon->size());
    icon->setMovie(movie);
    movie->start();
    return box;
}

}
