/*
 * Turns four compressor parameters into a list of canvas points. setCompParam only stores a value;
 * generateGraphPath hands the stored set to the curve object, evaluates it at each x position of
 * the axis and maps input and output to the canvas. A changed parameter therefore shows only when
 * the path is requested again.
 */
#include "VXCompGraphCalc.h"

#include <QPointF>

VXCompGraphCalc::VXCompGraphCalc(QObject* parent) : VXGraphCalc(parent) {
  for (int type = Threshold; type <= Gain; ++type) compParams_.insert(type, 0.0);
  applyParams();
  setXMapType(Linear);
  setYMapType(Linear);
}

QVariantList VXCompGraphCalc::xScaleLines(QVariant interval, bool dispMinus, bool dispPlus,
                                          bool useUnitPrefix) const {
  // The class qualifier is essential: without it the method would call itself without end.
  return VXGraphCalc::xScaleLines(interval, dispMinus, dispPlus, useUnitPrefix);
}

QVariantList VXCompGraphCalc::yScaleLines(QVariant interval, bool dispMinus, bool dispPlus,
                                          bool useUnitPrefix) const {
  return VXGraphCalc::yScaleLines(interval, dispMinus, dispPlus, useUnitPrefix);
}

double VXCompGraphCalc::canvasXFromInput(double input) const {
  return canvasXFromGraphXVal(input);
}
double VXCompGraphCalc::canvasYFromOutput(double output) const {
  return canvasYFromGraphYVal(output);
}
double VXCompGraphCalc::inputFromCanvasX(double canvasX) const {
  return graphXValFromCanvasX(canvasX);
}
double VXCompGraphCalc::outputFromCanvasY(double canvasY) const {
  return graphYValFromCanvasY(canvasY);
}

bool VXCompGraphCalc::setCompParam(ParamType paramType, double value) {
  if (paramType > Gain) return false;
  compParams_.insert(paramType, value);
  return true;
}

QVariantList VXCompGraphCalc::generateGraphPath() {
  const QList<double> inputs = plotXPositions();
  // Must come before the loop, because CalcCompressor takes only the input level and relies on the
  // parameters set beforehand.
  applyParams();
  QVariantList points;
  points.reserve(inputs.size());
  for (double x : inputs) {
    points.append(QPointF(canvasXFromGraphXVal(x), canvasYFromGraphYVal(curve_.CalcCompressor(x))));
  }
  return points;
}

void VXCompGraphCalc::applyParams() {
  curve_.setThreshold(compParams_.value(Threshold));
  curve_.setRatio(compParams_.value(Ratio));
  curve_.setKnee(compParams_.value(Knee));
  curve_.setGain(compParams_.value(Gain));
}
