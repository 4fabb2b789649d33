/*
 * Keeps every reading with its mode and draws into one shared container only those of the shown
 * mode, converted by the function given to show_as. add_reading appends to the kept list and, when
 * the mode matches, to the container; show_as rebuilds the container from the kept list. A graph
 * missing at construction is linked by a later attach.
 */
#include "frame/series.h"

#include <cmath>

namespace frame {

Series::Series(QCustomPlot *plot, int graph)
    : m_plot(plot), m_index(graph), m_data(new QCPGraphDataContainer)
{
    // Fails while the graph index is beyond graphCount; a later attach call retries.
    attach();
}

bool Series::attach()
{
    if (m_graph)
        return true;
    if (!m_plot || m_index >= m_plot->graphCount())
        return false;
    m_graph = m_plot->graph(m_index);
    m_graph->setData(m_data);
    return true;
}

void Series::add(double key, double value)
{
    m_data->add(QCPGraphData(key, value));
}

void Series::clear()
{
    m_data->clear();
    m_kept.clear();
}

bool Series::add_reading(double key, double reading, int mode, bool drawn)
{
    // Kept whatever its mode, so a later show_as can draw it.
    m_kept.append({key, reading, mode, drawn});
    if (mode != m_mode)
        return false;
    const double shown = m_to_shown ? m_to_shown(reading) : reading;
    // A reading shown as no number (unreadable) has no point.
    if (drawn && !std::isnan(shown))
        add(key, shown);
    return true;
}

void Series::show_as(int mode, const std::function<double(double)> &to_shown)
{
    m_mode = mode;
    m_to_shown = to_shown;
    QVector<QCPGraphData> points;
    for (const Kept &k : qAsConst(m_kept)) {
        const double shown = to_shown ? to_shown(k.reading) : k.reading;
        if (k.mode == mode && k.drawn && !std::isnan(shown))
            points.append(QCPGraphData(k.key, shown));
    }
    // Passed as not sorted, so the container orders the points by key.
    m_data->set(points, false);
}

int Series::mode_with_readings(int modes) const
{
    int first = -1;
    for (const Kept &k : m_kept) {
        if (k.mode == m_mode)
            return m_mode;
        if (first < 0 && k.mode >= 0 && k.mode < modes)
            first = k.mode;
    }
    // No kept reading of the shown mode: kept modes 5 then 1 with modes 3 give 1.
    return first < 0 ? m_mode : first;
}

QVector<double> Series::values() const
{
    QVector<double> out;
    out.reserve(m_data->size());
    for (const Kept &k : m_kept) {
        const double shown = m_to_shown ? m_to_shown(k.reading) : k.reading;
        if (k.mode == m_mode && !std::isnan(shown))
            out.append(shown);
    }
    return out;
}

void Series::set_values(const QSharedPointer<QCPGraphDataContainer> &source, const std::function<double(double)> &f)
{
    QVector<QCPGraphData> points;
    points.reserve(source->size());
    for (auto it = source->constBegin(); it != source->constEnd(); ++it)
        points.append(QCPGraphData(it->key, f(it->value)));
    // Passed as sorted, since the points keep the source container's key order.
    m_data->set(points, true);
}

double Series::newest_key() const
{
    for (int i = m_kept.size() - 1; i >= 0; --i) {
        const Kept &k = m_kept[i];
        if (k.mode == m_mode && k.drawn && !std::isnan(m_to_shown ? m_to_shown(k.reading) : k.reading))
            return k.key;
    }
    // Falls back to the container's last key, 0 when it is empty.
    return last_key();
}

double Series::last_key() const
{
    return m_data->isEmpty() ? 0.0 : (m_data->constEnd() - 1)->key;
}

}
