/*
 * Holds the ends of two value ranges and a canvas size beside one GraphAxisMap per axis.
 * Conversions between values and pixels go through those maps alone, so a new range or size takes
 * effect there only after it has reached the map. The private helpers take the field, the map and
 * the signal as arguments, which lets one routine serve several setters of either axis.
 */
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "GraphAxisMap.h"

// Common base of the graph calculators QML draws response curves with: the value range of both
// axes, the canvas size, the scale lines with their labels and the conversions between graph
// values and canvas coordinates. Called by the QML engine on the main thread.
class VXGraphCalc : public QObject {
  Q_OBJECT
  Q_PROPERTY(double canvasWidth READ canvasWidth WRITE setCanvasWidth NOTIFY canvasWidthChanged)
  Q_PROPERTY(double canvasHeight READ canvasHeight WRITE setCanvasHeight NOTIFY canvasHeightChanged)

 public:
  // QML passes plain numbers; the enumeration is deliberately not published.
  enum MapType : int32_t { Linear = 0, Logarithmic = 1 };

  explicit VXGraphCalc(QObject* parent = nullptr);

  Q_INVOKABLE QVariantList xScaleLines(QVariant interval, bool dispMinus, bool dispPlus,
                                       bool useUnitPrefix) const;
  Q_INVOKABLE QVariantList yScaleLines(QVariant interval, bool dispMinus, bool dispPlus,
                                       bool useUnitPrefix) const;

  double graphXMin() const { return graphXMin_; }
  double graphXMax() const { return graphXMax_; }
  double graphYMin() const { return graphYMin_; }
  double graphYMax() const { return graphYMax_; }
  double canvasWidth() const { return canvasWidth_; }
  double canvasHeight() const { return canvasHeight_; }

  // The axis is a parameter, so horizontal and vertical lines can share one routine and differ
  // only in the map handed in.
  QVariantList scaleLines(QVariant interval, const GraphAxisMap& axis, bool dispMinus,
                          bool dispPlus, bool useUnitPrefix) const;
  QString makeLabel(double value, bool dispMinus, bool dispPlus, bool useUnitPrefix) const;
  QList<double> plotXPositions() const;

  // Reads xAxisMap_ and neither graphXMin_ nor canvasWidth_; a setter that stored the field but
  // skipped the map would leave this result at the old scale.
  double canvasXFromGraphXVal(const double& value) const { return xAxisMap_.map(value); }
  double canvasYFromGraphYVal(const double& value) const { return yAxisMap_.map(value); }
  double graphXValFromCanvasX(const double& position) const { return xAxisMap_.remap(position); }
  double graphYValFromCanvasY(const double& position) const { return yAxisMap_.remap(position); }

 signals:
  void graphScaleChanged();
  void canvasWidthChanged();
  void canvasHeightChanged();
  // Unlike the canvas size, the range ends are not declared as properties in this class, so a
  // derived class has to name these signals in its own Q_PROPERTY before bindings can follow them.
  void graphXMinChanged();
  void graphXMaxChanged();
  void graphYMaxChanged();
  void graphYMinChanged();

 public slots:
  void setGraphXMin(double value);
  void setGraphXMax(double value);
  void setGraphYMax(double value);
  void setGraphYMin(double value);
  void setCanvasWidth(double width);
  void setCanvasHeight(double height);
  void setXMapType(MapType type);
  void setYMapType(MapType type);

 private:
  // min and max are references, so when one of them is bound to the same field as end, it shows
  // the new value as soon as end is written.
  void setRangeEnd(double& end, double value, GraphAxisMap& axis, const double& min,
                   const double& max, void (VXGraphCalc::*changed)());
  void setCanvasLen(double& len, double value, GraphAxisMap& axis, void (VXGraphCalc::*changed)());

  // Both ends of each range start at 0, so an axis has no extent until its range is set.
  double graphXMin_ = 0;
  double graphXMax_ = 0;
  double graphYMin_ = 0;
  double graphYMax_ = 0;
  double canvasWidth_ = 0;
  double canvasHeight_ = 0;
  GraphAxisMap xAxisMap_;
  GraphAxisMap yAxisMap_;
};
