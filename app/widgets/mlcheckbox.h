#pragma once
// A check box whose square may sit left, right, above or below its caption, with the
// caption aligned horizontally and vertically and optionally word-wrapped. Left and
// right are drawn by the style as a plain check box; above and below are drawn here.
// The whole control is the hit area, and a double click counts as two clicks.
#include <QCheckBox>

class TMLCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  enum TButtonAlign { baLeftButton, baRightButton, baTopButton, baBottomButton };
  enum TAlignment { taLeftJustify, taRightJustify, taCenter };
  enum TVertAlignment { vtaTop, vtaBottom, vtaCenter };

  explicit TMLCheckBox(QWidget* parent = nullptr);
  TMLCheckBox(const QString& caption, QWidget* parent = nullptr);

  TButtonAlign Alignment() const { return FAlignment; }
  void setAlignment(TButtonAlign value);
  TAlignment HTextAlignment() const { return FHTextAlignment; }
  void setHTextAlignment(TAlignment value);
  TVertAlignment VTextAlignment() const { return FVTextAlignment; }
  void setVTextAlignment(TVertAlignment value);
  bool WordWrap() const { return FWordWrap; }
  void setWordWrap(bool value);

  // True while the square sits above or below the caption.
  bool OwnerDrawn() const { return FAlignment == baTopButton || FAlignment == baBottomButton; }

  // Where the square and the caption go in the current size (client coordinates).
  QRect CheckRect() const;
  QRect CaptionRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  struct Layout {
    QRect check, caption, area;
    int flags = 0;
  };
  Layout layout() const;
  void changed();

  TButtonAlign FAlignment = baLeftButton;
  TAlignment FHTextAlignment = taLeftJustify;
  TVertAlignment FVTextAlignment = vtaTop;
  bool FWordWrap = false;
};
