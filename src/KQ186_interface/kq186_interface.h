/*
 * Declares the KQ186 window. It shows real-time and stored answers in a table, a graph and a dial,
 * and keeps every reading in pascal. A unit change, picked by one of fourteen radio buttons or
 * followed from the instrument's own answer, can then redraw everything already shown. Commands
 * leave through the two HID_write_cmd signals, and readings arrive through get_rt_data and
 * get_save_data. A shared frame::ModelFrame carries buttons, files, printing and the menu.
 */
#ifndef KQ186_INTERFACE_H
#define KQ186_INTERFACE_H

#include "data_process/data_statistics.h"

#include <QMainWindow>
#include <QQueue>
#include <QString>
#include <QVector>

namespace Ui {
class KQ186_INTERFACE;
}
namespace frame {
class ModelFrame;
class Series;
}
class CLEAN_DATA;
class HID_INTERDACE;
class Menu_dialog;
class QCustomPlot;
class QPrinter;

// Window of the KQ186 differential-pressure meter: the pressure in one of
// fourteen units, following the unit the instrument shows and setting it,
// stored records, clock synchronisation and clearing of the instrument's
// memory.
class KQ186_INTERFACE : public QMainWindow
{
    Q_OBJECT
public:
    explicit KQ186_INTERFACE(QWidget *parent = nullptr);
    ~KQ186_INTERFACE() override;

    void set_device_path(QString path);
    // The menu dialog, built at its first opening or by this call.
    Menu_dialog *menu_part() const;

signals:
    // Commands as the window sends them: 1 asks for a real-time reading, 3 comes from the sync
    // button, 6 from the clean dialog when it asks to clear the instrument.
    void HID_write_cmd(int cmd);
    // Carries a unit change: set_unit sends 4 with the unit's index, unless the upload button is
    // checked, in which case the upload runs again instead.
    void HID_write_cmd(int cmd, int data, int data2);

public slots:
    void status_reflash();
    void device_status_update(int status);
    void get_rt_data_cmd_slot();
    void get_rt_data(QQueue<quint16> queue);
    void get_save_data(QQueue<quint16> queue);

    void on_start_button_clicked(bool checked);
    void on_start_button_clicked();
    void on_Pause_Button_clicked();
    void on_upload_Button_clicked(bool checked);
    void on_sync_Button_clicked();
    void on_data_export_Button_clicked();
    void clean_data_slot(int cmd);
    void on_language_Button_released();
    void on_language_Button_clicked();
    void on_meun_Button_clicked();
    void on_File_Button_clicked();
    void on_printing_Button_clicked();
    void on_help_Button_clicked();
    void on_timestamp_currentIndexChanged(int index);
    void on_radioButton_clicked();
    void on_radioButton_2_clicked();
    void on_radioButton_3_clicked();
    void on_radioButton_4_clicked();
    void on_radioButton_5_clicked();
    void on_radioButton_6_clicked();
    void on_radioButton_7_clicked();
    void on_radioButton_8_clicked();
    void on_radioButton_9_clicked();
    void on_radioButton_10_clicked();
    void on_radioButton_11_clicked();
    void on_radioButton_12_clicked();
    void on_radioButton_13_clicked();
    void on_radioButton_14_clicked();

    void set_stamp_slot(int time_stamp);
    void threshold_reset();
    void set_limit_slot(double first_data, double second_data);
    void hide_widget();
    void receive_data_over();

    void SAVE_BMP_Slot();
    void SAVE_table_Slot();
    void Printf_BMP_Slot();
    void Printf_table_Slot();
    void KQ186_preview_BMP(QPrinter *printer);
    void KQ186_preview_table(QPrinter *printer);

private:
    void clear_all_data();
    void set_unit(int unit_index);
    void KQ186_change_unit_ui(int unit_index);
    void check_unit_radio(int unit_index);
    void show_rt_statistics();
    void show_page_statistics();
    // Graphs, statistics and dial shown again in the window's unit.
    void show_in_unit();
    int shown_decimals() const;
    void KQ186_plot_widget_init(QCustomPlot *plot, int, QString name, QString);
    void KQ186_set_rt_data_plot(uint32_t time, double value);
    void KQ186_set_save_data_plot(uint32_t time, double value);
    void add_rt_table_row(quint32 time, float pa);
    void add_read_table_row(quint32 time, float pa);

    Ui::KQ186_INTERFACE *ui;
    HID_INTERDACE *link = nullptr;
    frame::ModelFrame *frame = nullptr;
    frame::Series *rt_data = nullptr;
    frame::Series *save_data = nullptr;
    // Three channels: 0 real time in the shown unit, 1 stored records, 2 real time in Pa, the only
    // one checked against the limits from set_limit_slot.
    DATA_STATISTICS statistics;
    // The dial's reading in Pa, shown again in a new unit.
    float dial_pa = 0;
    // False until the first real-time reading, so show_in_unit leaves the dial alone instead of
    // showing dial_pa's initial 0.
    bool dial_set = false;
    // Row of kq186's unit table, or 0xFF when the instrument sends a code with no unit; that index
    // is shown in pascal and labelled "Pa".
    quint8 unit_index = 0;
    // Follows unit_index; table rows and the dial's unit label take it.
    QString display_unit_str;
    CLEAN_DATA *clean_dialog = nullptr;
};

#endif
