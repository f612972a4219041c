#pragma once
// The equalizer tool window: sixteen band sliders from -16 to 16 dB, the preset Load and
// Save commands and the On/Off box. Slider i works on band i of the player's equalizer;
// a slider without a band does nothing.
#include <QSlider>
#include <QWidget>
#include <array>
#include <cmath>
#include <functional>

class QPushButton;
class TMLCheckBox;

namespace qv {
class TMMEqualizer;
}

// A band slider with a floating-point value (tenths of a dB on the control).
class TGSlider : public QSlider {
  Q_OBJECT
 public:
  explicit TGSlider(QWidget* parent = nullptr);
  double Value() const { return value() / 10.0; }
  void setValue(double v) { QSlider::setValue(int(std::lround(v * 10))); }
 signals:
  void Slide();
};

class TEqToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit TEqToolbar(qv::TMMEqualizer* eq, QWidget* parent = nullptr);

  std::array<TGSlider*, 16> GSlider{};
  QPushButton* FlatButton1 = nullptr;  // Load
  QPushButton* FlatButton2 = nullptr;  // Save
  TMLCheckBox* MLCheckBox1 = nullptr;  // On/Off

  // The file dialogs; tests replace them. Empty means cancelled.
  std::function<QString()> ChooseOpenFile;
  std::function<QString()> ChooseSaveFile;

  // Sets every slider that has a band to its band's gain (the start-up truncates toward zero).
  void SetSlidersFromBands(bool truncate = false);

  // Names each slider by its band, as the equalizer's bands are now.
  void NameSliders();
  void GSliderSlide(int i);
  void FlatButton1Click();
  void FlatButton2Click();
  void MLCheckBox1Click();

 private:
  qv::TMMEqualizer* eq_;
};
