/*
 * Keeps the visible range and canvas size of a graph and passes them to one axis map per
 * direction, which does the conversion between values and canvas positions. A range or size setter
 * ignores an unchanged value; otherwise it stores the value, updates the map and only then emits
 * its own signal followed by graphScaleChanged, so a handler reading back positions meets the
 * updated map. Scale lines, labels and plot positions are computed from the maps on request. The
 * compressor and EQ graphs build on this and choose the map types.
 */
#include "VXGraphCalc.h"

#include <QJSValue>
#include <QVariantMap>
#include <cmath>

namespace {

QString generalFormat(double value) {
  // Six significant digits, with an exponent once the number needs more: 1234567 becomes
  // 1.23457e+06.
  return QString::number(value, 'g', 6);
}

// Truncates toward zero and writes the whole number without sign or grouping; done on the
// double so that huge values are not cut down to 32 bits.
QString integerPart(double value, const char* unit) {
  return QString::number(std::trunc(value), 'f', 0) + QLatin1String(unit);
}

}  // namespace

VXGraphCalc::VXGraphCalc(QObject* parent) : QObject(parent) {}

QVariantList VXGraphCalc::xScaleLines(QVariant interval, bool dispMinus, bool dispPlus,
                                      bool useUnitPrefix) const {
  return scaleLines(interval, xAxisMap_, dispMinus, dispPlus, useUnitPrefix);
}

QVariantList VXGraphCalc::yScaleLines(QVariant interval, bool dispMinus, bool dispPlus,
                                      bool useUnitPrefix) const {
  return scaleLines(interval, yAxisMap_, dispMinus, dispPlus, useUnitPrefix);
}

QVariantList VXGraphCalc::scaleLines(QVariant interval, const GraphAxisMap& axis, bool dispMinus,
                                     bool dispPlus, bool useUnitPrefix) const {
  // The type of the variant selects the kind of grid: a number is a step across the range, a
  // JavaScript array lists leading digits for a logarithmic grid. Anything else, an empty variant
  // included, yields no lines.
  const QByteArray type = interval.typeName();
  std::vector<double> values;
  if (type == "int" || type == "double") {
    values = axis.sliceAxisRange(interval.toDouble());
  } else if (type == "QJSValue") {
    // A JavaScript array of leading digits.
    const QVariantList elements = interval.value<QJSValue>().toVariant().toList();
    std::vector<int> digits;
    for (const QVariant& element : elements) {
      const int digit = element.toInt();
      // Elements that are not numbers convert to 0 and are dropped here along with other values
      // that cannot be a leading digit.
      if (digit >= 1 && digit <= 9) digits.push_back(digit);
    }
    values = axis.logSliceAxisRange(digits);
  } else {
    return {};
  }
  QVariantList lines;
  lines.reserve(static_cast<qsizetype>(values.size()));
  for (double value : values) {
    lines.append(QVariantMap{
        {QStringLiteral("pos"), axis.map(value)},
        {QStringLiteral("label"), makeLabel(value, dispMinus, dispPlus, useUnitPrefix)}});
  }
  return lines;
}

QString VXGraphCalc::makeLabel(double value, bool dispMinus, bool dispPlus,
                               bool useUnitPrefix) const {
  // The text is built from the magnitude and the sign is added last, so -12 reads "12" unless
  // dispMinus is set. With prefixes on, 1500 becomes "1k" and 2500000 becomes "2M", because the
  // fraction is cut off.
  const double a = std::fabs(value);
  QString text;
  if (!useUnitPrefix || !std::isfinite(a)) {
    text = generalFormat(a);
  } else if (value == 0) {
    text = QStringLiteral("0");
  } else if (a >= 1000000) {
    text = integerPart(a / 1000000, "M");
  } else if (a >= 1000) {
    text = integerPart(a / 1000, "k");
  } else if (a >= 1) {
    text = generalFormat(a);
  } else if (a >= 0.001) {
    text = integerPart(a / 0.001, "m");
  } else if (a >= 0.000001) {
    text = integerPart(a / 0.000001, "u");
  } else if (a >= 0.000000001) {
    text = integerPart(a / 0.000000001, "n");
  } else {
    text = integerPart(a / 0.000000000001, "p");
  }
  if (dispMinus && value < 0) return QLatin1Char('-') + text;
  if (dispPlus && value > 0) return QLatin1Char('+') + text;
  return text;
}

QList<double> VXGraphCalc::plotXPositions() const {
  // The step is 1.0 in canvas units, not in graph values, so the density of a curve follows the
  // canvas size and not the range shown.
  const std::vector<double> positions = xAxisMap_.sliceAxisRangeInCanvas(1.0);
  return QList<double>(positions.begin(), positions.end());
}

// end must be the same member that min or max refers to. Because those two are references, the
// assignment to end is already visible in the pair given to the axis; passed by value, they would
// hand over the old range.
void VXGraphCalc::setRangeEnd(double& end, double value, GraphAxisMap& axis, const double& min,
                              const double& max, void (VXGraphCalc::*changed)()) {
  if (value == end) return;
  end = value;
  // Stored and announced even when the axis refuses the pair; the axis stays invalid until a
  // valid pair arrives.
  axis.updateAxisRange(min, max);
  emit(this->*changed)();
  emit graphScaleChanged();
}

// len and axis must belong to the same direction, width with x and height with y, as nothing here
// checks the pairing.
void VXGraphCalc::setCanvasLen(double& len, double value, GraphAxisMap& axis,
                               void (VXGraphCalc::*changed)()) {
  // Compared with the stored size, not the axis length: after a refused size the axis still
  // holds the old length, and giving that length again must make the axis valid again.
  if (value == len) return;
  len = value;
  axis.updateCanvasLen(value);
  emit(this->*changed)();
  emit graphScaleChanged();
}

void VXGraphCalc::setGraphXMin(double value) {
  // graphXMin_ appears twice on purpose, once as the member to change and once as the lower end of
  // the pair; the other range setters follow the same pattern.
  setRangeEnd(graphXMin_, value, xAxisMap_, graphXMin_, graphXMax_, &VXGraphCalc::graphXMinChanged);
}

void VXGraphCalc::setGraphXMax(double value) {
  setRangeEnd(graphXMax_, value, xAxisMap_, graphXMin_, graphXMax_, &VXGraphCalc::graphXMaxChanged);
}

void VXGraphCalc::setGraphYMax(double value) {
  setRangeEnd(graphYMax_, value, yAxisMap_, graphYMin_, graphYMax_, &VXGraphCalc::graphYMaxChanged);
}

void VXGraphCalc::setGraphYMin(double value) {
  setRangeEnd(graphYMin_, value, yAxisMap_, graphYMin_, graphYMax_, &VXGraphCalc::graphYMinChanged);
}

void VXGraphCalc::setCanvasWidth(double width) {
  setCanvasLen(canvasWidth_, width, xAxisMap_, &VXGraphCalc::canvasWidthChanged);
}

void VXGraphCalc::setCanvasHeight(double height) {
  setCanvasLen(canvasHeight_, height, yAxisMap_, &VXGraphCalc::canvasHeightChanged);
}

void VXGraphCalc::setXMapType(MapType type) {
  if (type == Linear || type == Logarithmic) {
    // The cast carries the number over unchanged, so both MapType enums must number Linear and
    // Logarithmic alike.
    xAxisMap_.updateMapType(static_cast<GraphAxisMap::MapType>(type), false);
  }
  // Sent on each call, even for a refused or unchanged type, unlike the range and size setters.
  emit graphScaleChanged();
}

void VXGraphCalc::setYMapType(MapType type) {
  if (type == Linear || type == Logarithmic) {
    yAxisMap_.updateMapType(static_cast<GraphAxisMap::MapType>(type), true);
  }
  emit graphScaleChanged();
}
