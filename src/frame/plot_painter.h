#ifndef FRAME_PLOT_PAINTER_H
#define FRAME_PLOT_PAINTER_H

class QCustomPlot;

// How a window's plot is redrawn and painted at a reading.
namespace frame {

// Redraws the plot in the next event-loop pass and paints it there with the
// window's other changes. Readings that come together (queued while the
// window was busy, or while it is hidden and nothing is painted) draw once.
void replot_soon(QCustomPlot *plot);

// Draws now but paints with the window's other changes, over nothing of the
// widgets behind it (the plot is opaque), through the plot painter: the
// plot's buffers copied pixel for pixel, the bottom one opaque, in place of
// the plot's own paint. Kept for every later replot.
void paint_with_window(QCustomPlot *plot);

// The plot painter reaches QCustomPlot's protected buffers and replaces its
// paint event: it is built only against the QCustomPlot it was written for,
// and with any other the plots paint themselves. Whether it is in this build.
bool plot_painter_built();

// Paint events of a plot the painter painted, and those it left to the
// plot's own paint (a printer, OpenGL, a background picture, or a whole
// pixel ratio with nothing to gain).
struct PlotPaints
{
    int painted = 0;
    int left = 0;
};
PlotPaints plot_paints(const QCustomPlot *plot);

}

#endif
