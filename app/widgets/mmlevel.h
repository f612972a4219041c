#pragma once
// The level meter display: draws a LevelAnalyzer's bar and held peak, upward.
#include <QWidget>

namespace qv {
class LevelAnalyzer;
}

class TMMLevel : public QWidget {
  Q_OBJECT
 public:
  explicit TMMLevel(QWidget* parent = nullptr);
  ~TMMLevel() override;
  // The reading shown; the widget repaints whenever it changes.
  void setAnalyzer(qv::LevelAnalyzer* analyzer);
  qv::LevelAnalyzer* analyzer() const { return analyzer_; }
  int paints() const { return paints_; }
  QSize sizeHint() const override { return {12, 100}; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  qv::LevelAnalyzer* analyzer_ = nullptr;
  int paints_ = 0;
};
