#pragma once
// The EQ value tables: frequency (the 125 R40 preferred numbers from 16 Hz to
// 20 kHz), Q (61 steps of 0.5 * 2^(k/12), two decimals) and gain (-18.0 to
// +18.0 dB in steps of 0.1), indexed from 0.

#include <QObject>
#include <QVariant>

class EqRealData : public QObject {
  Q_OBJECT

 public:
  static constexpr int kQCount = 61;
  static constexpr int kFCount = 125;
  static constexpr int kGCount = 361;

  explicit EqRealData(QObject* parent = nullptr);

  // A double; an invalid QVariant for an index outside the table.
  Q_INVOKABLE QVariant getQ(int value);
  Q_INVOKABLE QVariant getF(int value);
  Q_INVOKABLE QVariant getG(int value);
};
