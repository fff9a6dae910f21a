#pragma once

#include <QHash>
#include <QVariantList>

#include "CompCalc2.h"
#include "VXGraphCalc.h"

// Draws the static curve of a compressor: output level against input level, shaped by
// threshold, ratio, knee and make-up gain.
class VXCompGraphCalc : public VXGraphCalc {
  Q_OBJECT
  Q_PROPERTY(double inputMin READ graphXMin WRITE setGraphXMin NOTIFY graphXMinChanged)
  Q_PROPERTY(double inputMax READ graphXMax WRITE setGraphXMax NOTIFY graphXMaxChanged)
  Q_PROPERTY(double outputMin READ graphYMin WRITE setGraphYMin NOTIFY graphYMinChanged)
  Q_PROPERTY(double outputMax READ graphYMax WRITE setGraphYMax NOTIFY graphYMaxChanged)

 public:
  enum ParamType : int { Threshold = 0, Ratio, Knee, Gain, NumberOfParamTypes };
  Q_ENUM(ParamType)

  explicit VXCompGraphCalc(QObject* parent = nullptr);

  Q_INVOKABLE QVariantList xScaleLines(QVariant interval, bool dispMinus = true,
                                       bool dispPlus = true, bool useUnitPrefix = false) const;
  Q_INVOKABLE QVariantList yScaleLines(QVariant interval, bool dispMinus = true,
                                       bool dispPlus = true, bool useUnitPrefix = false) const;
  Q_INVOKABLE double canvasXFromInput(double input) const;
  Q_INVOKABLE double canvasYFromOutput(double output) const;
  Q_INVOKABLE double inputFromCanvasX(double canvasX) const;
  Q_INVOKABLE double outputFromCanvasY(double canvasY) const;
  // Stores the value for the next curve; a type above Gain is refused.
  Q_INVOKABLE bool setCompParam(ParamType paramType, double value);
  Q_INVOKABLE QVariantList generateGraphPath();

 private:
  void applyParams();

  CompCalc2 curve_;
  QHash<int, double> compParams_;
};
