#ifndef FRAME_STEADY_LABEL_H
#define FRAME_STEADY_LABEL_H

class QLabel;
class QString;

namespace frame {

// A label whose text changes every reading (statistics, the clock). Its
// size is held at what the layout last gave it while new texts fit, so a
// new text repaints the label only; a text that needs more room frees it,
// the window is laid out once and the label is held again at its new size.
// A resize of the window (or a new language, font or style) frees every
// held label of it.
void set_steady_text(QLabel *label, const QString &text);

}

#endif
