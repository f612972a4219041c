#pragma once
// The about box "About QV": version, credits, the maker's home page and the end-user
// agreement; "&Ok" and Escape close it, as Escape closes the other boxes. Shown modeless; each command makes a new one, which its
// close frees.
#include <QWidget>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class Taboutx : public QWidget {
  Q_OBJECT
 public:
  explicit Taboutx(QWidget* parent = nullptr);

  QLabel* Version = nullptr;
  QLabel* HomeLink = nullptr;
  QPlainTextEdit* Agreement = nullptr;
  QPushButton* Button1 = nullptr;

  void Button1Click() { close(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
