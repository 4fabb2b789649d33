#ifndef FRAME_HID_LINK_H
#define FRAME_HID_LINK_H

#include "frame/model_frame.h"
#include "usb_help/hid_interdace.h"

#include <QObject>

namespace frame {

// What the frame shows of a HID link beside the window's own slots: an
// upload cut short (after the records that came, it tells how many), an
// instrument that does not answer, a reading lost.
inline void connect_frame(HidRunLoop *link, QObject *window)
{
    auto frame = [window] { return window->findChild<ModelFrame *>(QString(), Qt::FindDirectChildrenOnly); };
    QObject::connect(link, &HidRunLoop::upload_cut_short, window, [frame] {
        if (ModelFrame *f = frame())
            f->upload_cut_short();
    });
    QObject::connect(link, &HidRunLoop::instrument_silent, window, [frame](bool silent) {
        if (ModelFrame *f = frame())
            f->instrument_silent(silent);
    });
    QObject::connect(link, &HidRunLoop::reading_lost, window, [frame] {
        if (ModelFrame *f = frame())
            f->reading_lost();
    });
}

// A window's general HID link, not started yet: the window's HID_write_cmd
// signals become the link's commands; link states, real-time and stored
// answers reach the window's slots of those names, and what the frame
// shows of the link reaches the window's frame. Stored records are
// `record_words` words each (0: the window reads none), put together by
// the link's upload assembler; what the window cannot be shown (records
// lost in transfer, cut by the end, come after the upload) is told in one
// box after the records shown. The window adds what it does with "no data" and
// then starts the link.
template <class Window>
HID_INTERDACE *make_hid_link(Window *window, int record_words)
{
    auto *link = new HID_INTERDACE();
    QObject::connect(window, SIGNAL(HID_write_cmd(int)), link, SLOT(HID_interface_cmd(int)));
    QObject::connect(window, SIGNAL(HID_write_cmd(int,int,int)), link, SLOT(HID_interface_cmd(int,int,int)));
    QObject::connect(link, &HID_INTERDACE::HID_status_update, window, &Window::device_status_update);
    QObject::connect(link, &HID_INTERDACE::HID_get_rt_data, window, &Window::get_rt_data);
    QObject::connect(link, &HID_INTERDACE::HID_get_save_data, window, &Window::get_save_data);
    connect_frame(link, window);
    link->set_record_words(record_words);
    if (record_words > 0) {
        auto frame = [window] { return window->template findChild<ModelFrame *>(QString(), Qt::FindDirectChildrenOnly); };
        // Queued after the window's own slot: its rows are shown first.
        QObject::connect(link, &HID_INTERDACE::records_not_shown, window,
                         [frame](const upload_assembler::Lost &lost) {
                             if (ModelFrame *f = frame())
                                 f->upload_losses(lost);
                         });
    }
    return link;
}

}

#endif
