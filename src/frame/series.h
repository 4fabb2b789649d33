#ifndef FRAME_SERIES_H
#define FRAME_SERIES_H

#include <qcustomplot.h>

#include <QPointer>
#include <QSharedPointer>

namespace frame {

// The points of one graph. The graph shares the container, so a new point
// costs no copy of the earlier ones however long the acquisition runs.
class Series
{
public:
    Series(QCustomPlot *plot, int graph);

    // Gives the graph these points once it exists; true when attached.
    bool attach();
    QCPGraph *graph() const { return m_graph; }
    QCustomPlot *plot() const { return m_plot; }

    void add(double key, double value);
    void clear();

    // Readings as the instrument sent them, kept with their mode (what a
    // reading measures: a weighting, a tachometer mode). The graph shows
    // those of one mode, through the conversion to the unit shown, so one
    // graph never mixes units or modes. True when the reading is of the mode
    // shown; one not `drawn` counts in values() but has no point. A reading
    // shown as NaN (no number the rows can show) has neither.
    bool add_reading(double key, double reading, int mode = 0, bool drawn = true);
    // Shows the kept readings of `mode`, each through `to_shown`.
    void show_as(int mode, const std::function<double(double)> &to_shown);
    int shown_mode() const { return m_mode; }
    // A mode with readings to show: the one shown when it holds any, else
    // the first kept reading's among modes 0 to `modes` - 1 (those a
    // control can show); the one shown when none does.
    int mode_with_readings(int modes) const;
    // The values in view, oldest first (a statistics item's samples).
    QVector<double> values() const;
    // Replaces every value by f(value) (a unit change of what is shown).
    void set_values(const QSharedPointer<QCPGraphDataContainer> &source, const std::function<double(double)> &f);
    bool isEmpty() const { return m_data->isEmpty(); }
    int size() const { return m_data->size(); }
    double last_key() const;
    // The key of the last point added of the mode shown (the latest key
    // when the clock only went forward; after it went back, an earlier one).
    double newest_key() const;
    const QSharedPointer<QCPGraphDataContainer> &data() const { return m_data; }

private:
    QPointer<QCustomPlot> m_plot;
    int m_index;
    QPointer<QCPGraph> m_graph;
    QSharedPointer<QCPGraphDataContainer> m_data;
    struct Kept
    {
        double key;
        double reading;
        int mode;
        bool drawn;
    };
    QVector<Kept> m_kept;
    int m_mode = 0;
    std::function<double(double)> m_to_shown;
};

}

#endif
