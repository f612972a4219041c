#pragma once
// The "Palvex-Interface" tool window: three play-time indicators, each with a store and
// a recall button for its cue memory. A press on an indicator makes it the live one.
#include <QWidget>
#include <array>

class TImageButton;
class TLCDIndicator;

namespace qv {
class TPlayer;
}

class TPalvexToolWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TPalvexToolWindow(qv::TPlayer* player, QWidget* parent = nullptr);

  TLCDIndicator* quorvane1 = nullptr;
  TLCDIndicator* quorvane2 = nullptr;
  TLCDIndicator* quorvane3 = nullptr;
  TImageButton* ImageButton6 = nullptr;   // store 1
  TImageButton* ImageButton7 = nullptr;   // recall 1
  TImageButton* ImageButton11 = nullptr;  // store 2
  TImageButton* ImageButton9 = nullptr;   // recall 2
  TImageButton* ImageButton10 = nullptr;  // store 3
  TImageButton* ImageButton12 = nullptr;  // recall 3

  // The player's time display for indicator 1 to 3.
  void setIndicatorText(int indicator, const QString& text);
  TLCDIndicator* indicator(int i) const;

 private:
  qv::TPlayer* player_;
};
