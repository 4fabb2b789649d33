#include "save_data_index.h"
#include "ui_save_data_index.h"

#include "common/waiting_box.h"

#include <QDebug>
#include <QListWidgetItem>
#include <QMessageBox>

SAVE_DATA_INDEX::SAVE_DATA_INDEX(QWidget *parent)
    : QDialog(parent), ui(new Ui::SAVE_DATA_INDEX)
{
    // The form connects accepted() to accept() before the by-name slots,
    // so OK hides the dialog before the range request goes out.
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    wait_box = waiting_box::create(tr("Accepting"));
}

SAVE_DATA_INDEX::~SAVE_DATA_INDEX()
{
    delete wait_box;
    delete ui;
}

namespace {
// The positions (from 1) a line of the list asks for.
constexpr int first_role = Qt::UserRole;
constexpr int last_role = Qt::UserRole + 1;
}

void SAVE_DATA_INDEX::get_save_data_index(QVector<QString> index_list)
{
    date_index = index_list;
    show();
    ui->listWidget->clear();
    // A date once, asking for its first to its last entry. An entry without
    // a date (stamped zero, or no valid date) is no date: each run of them
    // is a line of its own that asks for just its entries, never a range
    // reaching into dated records.
    QStringList dates;
    for (int i = 0; i < index_list.size(); ++i) {
        const QString &date = index_list[i];
        int first = i, last = i;
        QString text = date;
        if (date.isEmpty()) {
            while (last + 1 < index_list.size() && index_list[last + 1].isEmpty())
                ++last;
            i = last;
            text = first == last ? tr("No date (record set %1)").arg(first + 1)
                                 : tr("No date (record sets %1 to %2)").arg(first + 1).arg(last + 1);
        } else if (dates.contains(date)) {
            continue;
        } else {
            dates << date;
            last = index_list.lastIndexOf(date);
        }
        auto *item = new QListWidgetItem(text, ui->listWidget);
        item->setData(first_role, first + 1);
        item->setData(last_role, last + 1);
    }
    // Showing this dialog takes the focus from the box, so "is it active"
    // would leave it open in front of the list: close it when visible.
    if (wait_box->isVisible())
        wait_box->close();
}

void SAVE_DATA_INDEX::on_buttonBox_accepted()
{
    const QList<QListWidgetItem *> selected = ui->listWidget->selectedItems();
    if (selected.isEmpty()) {
        QMessageBox::about(nullptr, QString(), tr("not chosse date!"));
        return;
    }
    const QListWidgetItem *line = selected.first();
    const int first = line->data(first_role).toInt();
    const int last = line->data(last_role).toInt();
    qDebug() << line->text() << first << last;
    emit HID_write_cmd(5, first, last);
    wait_box->setText(tr("Accepting"));
    wait_box->exec();
}

void SAVE_DATA_INDEX::close_receive_info(bool cmd)
{
    if (cmd) {
        wait_box->close();
        return;
    }
    // Already running (shown by an earlier call): do not nest a second run.
    if (!wait_box->isVisible())
        wait_box->exec();
}

void SAVE_DATA_INDEX::hide_widget()
{
    wait_box->close();
    QMessageBox::about(nullptr, QString(), tr("not receive date!"));
}
