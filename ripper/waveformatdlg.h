#pragma once
// The audio format chooser: the rates, channel counts and sample sizes the format
// converter makes, shown on the converter's current output format.
#include <QDialog>

#include "platform/audio/waveformat.h"

class QComboBox;
class QLabel;

class TWaveFormatDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TWaveFormatDlg(const qv::WaveFormat& current, QWidget* parent = nullptr);

  qv::WaveFormat Format() const;

  QComboBox* cbRate = nullptr;
  QComboBox* cbChannels = nullptr;
  QComboBox* cbBits = nullptr;
  QLabel* lblFormat = nullptr;

  static const QList<uint32_t>& Rates();
};
