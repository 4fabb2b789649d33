// The graphs' axes: the real-time key axis over the chosen time span, key
// ranges that hold every point, value ranges fitted to the data, and the
// date ticker.
#include "frame/model_frame.h"

#include "common/app_env.h"
#include "frame/plot_painter.h"

#include <QComboBox>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace frame {

namespace {

const int k_spans[] = {60, 1800, 3600, 43200, 86400};
// The share of a key range added beyond its end points (the viewer's too).
const double k_key_pad = 0.02;

// The union of range_of(graph) over the graphs on `axis`; false when none
// of them has one.
template <class RangeOf>
bool joined_range(QCPAxis *axis, RangeOf range_of, QCPRange *out)
{
    bool any = false;
    for (QCPGraph *graph : axis->graphs()) {
        bool found = false;
        const QCPRange r = range_of(graph, found);
        if (!found)
            continue;
        if (!any)
            *out = r;
        else
            out->expand(r);
        any = true;
    }
    return any;
}

}

double ModelFrame::span_lower(double newest, double first, double latest, int index)
{
    if (index < 0 || index > 4)
        return first;
    // In doubles: an unsigned difference of a clock that went back wrapped
    // the axis across 136 years.
    // The span's seconds before the newest reading; the axis reaches on to
    // the latest point, so those before it are in view too.
    return std::max(first, std::min(newest, latest) - k_spans[index]);
}

void ModelFrame::apply_time_span(quint32 last)
{
    if (!RT_plot || !timestamp)
        return;
    rt_last_time = last;
    // The newest reading is in view, and so is every point of the span's
    // seconds before the latest time any point stands at, whatever order
    // the instrument's clock gave them (set back, or past a stamp of 0).
    QCPRange keys(last, last);
    QCPRange drawn;
    if (joined_range(RT_plot->xAxis, [](QCPGraph *g, bool &found) { return g->data()->keyRange(found); }, &drawn))
        keys.expand(drawn);
    const double first = rt_start_time != 0 ? std::min(double(rt_start_time), keys.lower) : keys.lower;
    set_key_range(RT_plot->xAxis, span_lower(last, first, keys.upper, timestamp->currentIndex()), keys.upper);
}

void ModelFrame::set_key_range(QCPAxis *axis, double lower, double upper)
{
    // Records that come newest first give the ends the other way round.
    if (upper < lower)
        std::swap(lower, upper);
    // The axis ignores a range of no width (the first second of data) and
    // kept showing whatever it showed before: centre it on the key instead.
    if (upper == lower) {
        axis->setRange(upper - 0.5, upper + 0.5);
        return;
    }
    const double pad = (upper - lower) * k_key_pad;
    axis->setRange(lower - pad, upper + pad);
}

void ModelFrame::set_key_range(QCPAxis *axis, const QSharedPointer<QCPGraphDataContainer> &points)
{
    bool found = false;
    const QCPRange keys = points->keyRange(found);
    if (found)
        set_key_range(axis, keys.lower, keys.upper);
}

void ModelFrame::fit_keys(QCPAxis *axis)
{
    QCPRange range;
    if (joined_range(axis, [](QCPGraph *g, bool &found) { return g->data()->keyRange(found); }, &range))
        set_key_range(axis, range.lower, range.upper);
}

QCPRange ModelFrame::range_around(double centre)
{
    // 1 wide, or wider where the doubles near a huge value lie further
    // apart: the axis ignores a range its ends make no wider than nothing.
    double half = 0.5;
    while (std::isfinite(half) && !(centre - half < centre && centre < centre + half))
        half *= 2;
    return QCPRange(centre - half, centre + half);
}

bool ModelFrame::fit_values(QCPAxis *axis, double pad)
{
    // rescaleValueAxis keeps the axis' old width around a constant series,
    // so a margin added on top of it grew with every reading: the range is
    // taken from the data itself.
    QCPRange range;
    if (!joined_range(axis, [](QCPGraph *g, bool &found) {
            return g->getValueRange(found, QCP::sdBoth, g->keyAxis()->range());
        }, &range))
        return false;
    const double w = range.size() * pad;
    range = QCPRange(range.lower - w, range.upper + w);
    if (range.size() < 1.0 || !QCPRange::validRange(range)) {
        axis->setRange(range_around(range.center()));
        return false;
    }
    axis->setRange(range);
    return true;
}

void ModelFrame::keep_points_in_sight(QCustomPlot *plot)
{
    QCPLegend *legend = plot->legend;
    if (QCPLayoutInset *inset = plot->axisRect()->insetLayout(); inset->take(legend))
        inset->simplify();
    // A row above the frame: a stretching blank, then the legend at its
    // own width, its entries side by side.
    auto *row = new QCPLayoutGrid;
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, row);
    plot->plotLayout()->setRowStretchFactor(0, 0.001);
    row->addElement(0, 0, new QCPLayoutElement(plot));
    row->addElement(0, 1, legend);
    row->setColumnStretchFactor(0, 1.0);
    row->setColumnStretchFactor(1, 0.001);
    row->setMargins(QMargins(0, 2, 4, 0));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    // Every device pixel the plot covers painted, the partly covered edge
    // ones too (a fractional scale left a column of an old picture there).
    paint_with_window(plot);
    QObject::connect(plot, &QCustomPlot::beforeReplot, plot, [plot] {
        for (int i = 0; i < plot->graphCount(); ++i) {
            QCPGraph *graph = plot->graph(i);
            const auto shape = graph->data()->size() == 1 ? QCPScatterStyle::ssDisc : QCPScatterStyle::ssNone;
            if (graph->scatterStyle().shape() != shape)
                graph->setScatterStyle(QCPScatterStyle(shape, 6));
        }
    });
}

void ModelFrame::floor_axis(QCPAxis *axis)
{
    const QCPRange r = axis->range();
    if (r.size() < 1.0)
        axis->setRange(range_around(r.center()));
}

void ModelFrame::margin_axis(QCPAxis *axis)
{
    const QCPRange r = axis->range();
    const double w = (r.upper - r.lower) * double(0.1f);
    axis->setRange(r.lower - w, r.upper + w);
}

void ModelFrame::time_span_changed()
{
    if (m_series.isEmpty() || !RT_plot)
        return;
    Series *first = m_series.first();
    if (first->isEmpty() || !first->graph())
        return;
    apply_time_span(rt_last_time != 0 ? rt_last_time : quint32(qint64(first->last_key())));
    // Every value axis to its graphs' points in the new key range: the
    // right one (KQ257's humidity) kept the old span's range.
    for (QCPAxis *axis : {RT_plot->yAxis, RT_plot->yAxis2})
        if (!axis->graphs().isEmpty())
            fit_values(axis);
    floor_axis(RT_plot->yAxis);
    floor_axis(RT_plot->yAxis2);
    RT_plot->replot(QCustomPlot::rpRefreshHint);
}

namespace {

// Labels show whole seconds: a step below one second labelled the same
// second several times in the first seconds of polling. On a narrow graph
// (a small screen) fewer labels are asked for, so they do not run together.
class SecondsTicker : public QCPAxisTickerDateTime
{
public:
    explicit SecondsTicker(QCPAxis *axis) : m_axis(axis) {}

protected:
    double getTickStep(const QCPRange &range) override
    {
        const int fit = labels_that_fit();
        double step = 1.0;
        for (int count = 5; count >= 1; --count) {
            setTickCount(count);
            step = std::max(1.0, QCPAxisTickerDateTime::getTickStep(range));
            if (range.size() / step + 1 <= fit)
                break;
        }
        return step;
    }

private:
    int labels_that_fit() const
    {
        if (!m_axis || !m_axis->axisRect())
            return 7;
        const QFontMetrics metrics(m_axis->tickLabelFont());
        const int label = metrics.horizontalAdvance(QStringLiteral("2026-12-31")) + metrics.averageCharWidth() * 2;
        // Ticks are chosen before the layout: after a resize the frame still
        // has its old width, the plot already its new one.
        QCPAxisRect *rect = m_axis->axisRect();
        const int width = m_axis->parentPlot()->viewport().width() - rect->margins().left() - rect->margins().right();
        return std::max(2, width / std::max(1, label));
    }

    QPointer<QCPAxis> m_axis;
};

}

void ModelFrame::set_date_ticker(QCustomPlot *plot)
{
    QSharedPointer<QCPAxisTickerDateTime> ticker(new SecondsTicker(plot->xAxis));
    ticker->setTickCount(5);
    ticker->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    ticker->setDateTimeFormat(QStringLiteral("yyyy-M-d \n h:m:s"));
    plot->xAxis->setTicker(ticker);
    plot->xAxis->setSubTicks(false);
    QFont f = plot->xAxis->tickLabelFont();
    f.setPointSize(std::min(f.pointSize() > 0 ? f.pointSize() : 8, 7));
    plot->xAxis->setTickLabelFont(f);
    // An empty graph shows the present minute, not the first day of 1970.
    const double now = double(app_env::now().toSecsSinceEpoch());
    plot->xAxis->setRange(now - 60, now);
}

}
