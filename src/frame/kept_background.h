#ifndef FRAME_KEPT_BACKGROUND_H
#define FRAME_KEPT_BACKGROUND_H

class QWidget;

namespace frame {

// A widget whose style sheet background (a border-image stretched over it)
// lies behind something that repaints every reading, such as the transparent
// real-time table. The style draws that image scaled at every paint, the
// largest single cost of a reading; this draws it once and copies it pixel
// for pixel afterwards, drawing it anew when anything it follows differs
// (size, state, palette, font, style sheets, the widget's place and
// properties, screen scale). The picture stays the style's own.
void keep_background(QWidget *widget);

}

#endif
