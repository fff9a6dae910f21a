#pragma once

#include <QHash>
#include <QList>
#include <QVariantList>

#include "VXGraphCalc.h"

// The EQ editors' response curve: QML gives each of up to ten bands its on/off state, filter
// type, frequency, gain and Q, and asks for the curve of one band or of all bands as canvas
// points. Every curve is computed afresh on request; nothing talks to the device.
class VXEQGraphCalc : public VXGraphCalc {
  Q_OBJECT
  Q_PROPERTY(double freqMin READ graphXMin WRITE setGraphXMin NOTIFY graphXMinChanged)
  Q_PROPERTY(double freqMax READ graphXMax WRITE setGraphXMax NOTIFY graphXMaxChanged)
  Q_PROPERTY(double gainMin READ graphYMin WRITE setGraphYMin NOTIFY graphYMinChanged)
  Q_PROPERTY(double gainMax READ graphYMax WRITE setGraphYMax NOTIFY graphYMaxChanged)
  Q_PROPERTY(QVariantList bandIds READ bandIds NOTIFY bandIdsChanged)

 public:
  // Fixed underlying types: QML hands over any number, and every value must be representable.
  enum BandID : int {
    InvalidBandID = -1,
    Band1 = 0,
    Band2,
    Band3,
    Band4,
    Band5,
    Band6,
    Band7,
    Band8,
    Band9,
    Band10,
    BandAll,
    NumberOfBandIDs
  };
  Q_ENUM(BandID)

  enum FilterType : int {
    InvalidFilterType = -1,
    PEQ = 0,
    BandPass,
    LowShelf,
    HighShelf,
    HPF_6dBSlope,
    HPF_12dBSlope,
    HPF_18dBSlope,
    HPF_24dBSlope,
    LPF_6dBSlope,
    LPF_12dBSlope,
    FilterNone,
    NumberOfFilterTypes
  };
  Q_ENUM(FilterType)

  enum ParamType : int { InvalidParamType = -1, F = 0, G, Q, NumberOfParamTypes };
  Q_ENUM(ParamType)

  enum SamplingRate : int {
    InvalidSamplingRate = -1,
    Rate44100Hz = 0,
    Rate48000Hz,
    Rate88200Hz,
    Rate96000Hz,
    NumberOfSamplingRates
  };
  Q_ENUM(SamplingRate)

  enum MusicalType : int {
    InvalidSMusicalType = -1,
    Precise = 0,
    Aggressive,
    Smooth,
    Legacy,
    NumberOfMusicalTypes
  };
  Q_ENUM(MusicalType)

  explicit VXEQGraphCalc(QObject* parent = nullptr);

  Q_INVOKABLE QVariantList xScaleLines(QVariant interval, bool dispMinus = false,
                                       bool dispPlus = false, bool useUnitPrefix = true) const;
  Q_INVOKABLE QVariantList yScaleLines(QVariant interval, bool dispMinus = false,
                                       bool dispPlus = false, bool useUnitPrefix = false) const;
  Q_INVOKABLE double canvasXFromFreq(double freq) const;
  Q_INVOKABLE double canvasYFromGain(double gain) const;
  Q_INVOKABLE double freqFromCanvasX(double canvasX) const;
  Q_INVOKABLE double gainFromCanvasY(double canvasY) const;
  Q_INVOKABLE bool setBandOnOff(BandID bandId, bool isBandOn);
  Q_INVOKABLE bool setBandFilterType(BandID bandId, FilterType filterType);
  Q_INVOKABLE bool setBandFilterParam(BandID bandId, ParamType paramType, double paramVal);
  Q_INVOKABLE void setSamplingRate(SamplingRate samplingRate);
  Q_INVOKABLE void setMusicalType(MusicalType musicalType);
  Q_INVOKABLE QVariantList generateGraphPath(BandID bandId) const;

  QVariantList bandIds() const { return bandIds_; }

  // The 20 Hz .. 20 kHz geometric grid of count points; all zeros for fewer than 3.
  QList<double> generateFrequencyList(int count) const;
  // The level in dB of one band at each frequency; 0 dB throughout while the band is off.
  QList<double> generateGainList(BandID bandId, const QList<double>& freqs) const;

 signals:
  void bandIdsChanged();

 private:
  static bool isBand(int bandId) { return bandId >= Band1 && bandId <= Band10; }

  QVariantList bandIds_;
  QHash<int, bool> bandOnOff_;
  QHash<int, int> bandFilterType_;
  QHash<int, QHash<int, double>> bandFilterParams_;
  SamplingRate samplingRate_ = Rate96000Hz;
  MusicalType musicalType_ = Legacy;
};
