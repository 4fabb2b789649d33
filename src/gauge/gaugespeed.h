#ifndef GAUGESPEED_H
#define GAUGESPEED_H

#include "common/phased_picture.h"

#include <QColor>
#include <QFont>
#include <QPolygon>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <QWidget>

// The title's and unit's measures at the line's first fonts.
struct GaugeTextMeasures
{
    QFont small, large;   // the title / unit font and the value's
    qreal title_width = 0, unit_width = 0;
    qreal title_low = 0, unit_low = 0;   // lowest ink below the baseline
};

// Semicircular dial: scale from minimum (left) over the top to maximum
// (right), a needle at the value, and title / value / unit under it.
// Every setter repaints at once.
class GaugeSpeed : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int radius READ radius WRITE setRadius)
    Q_PROPERTY(double value READ value WRITE setValue)

public:
    explicit GaugeSpeed(QWidget *parent = nullptr);

    void setTitle(QString title);
    void setUnit(QString unit);
    void setRange(int max, int min);   // max first
    void setValue(int value);
    void setValue(double value);
    // Decimals of the value's text (2 unless the readings carry more).
    void setDecimals(int decimals);

    int radius() const;
    // Where the needle stands: the reading held within the scale.
    double value() const;
    // The reading itself, beyond the scale's ends too, and its text.
    double reading() const { return m_reading; }
    QString value_text() const;
    QString unit_text() const { return unit; }

public slots:
    void setRadius(int radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double needle_angle() const;
    QTransform scale_transform() const;
    void to_scale(QPainter &painter) const;
    QRect picture_rect() const;
    static QPolygon needle_polygon();   // in the scale's coordinates, pointing up
    QRegion value_region() const;
    void paint_face(QPainter &painter, const QRect &picture) const;
    void paint_labels(QPainter &painter) const;
    QFont label_font() const;
    void draw_face(QPainter &painter, const QRect &picture);

    // The dial picture, arc, ticks and scale labels do not change with the
    // value.
    PhasedPicture m_face;

    // The title's and unit's measures, taken once for their text and the
    // screen's resolution; only the value is measured each reading.
    const GaugeTextMeasures &text_measures() const;
    mutable GaugeTextMeasures m_measures;
    mutable int m_measures_dpi = 0;   // 0: to be taken

    QColor tick_color;
    int tick_step = 30;
    int m_radius = 130;
    double m_value = 0.0;     // the needle's, within the scale
    double m_reading = 0.0;   // as set: the text shows it
    int m_decimals = 2;
    bool m_stale = false;     // the unit changed after the reading was set
    int maximum = 100;
    int minimum = 0;
    QString unit;
    QString title;
};

#endif
