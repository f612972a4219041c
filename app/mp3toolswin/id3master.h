#pragma once
// "Digital ID3 DataBase": shows and edits the ID3v1 tag of the selected track. The save
// writes the file whose tag the window loaded, whatever is selected by then.
#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TAudioInfo;

class Tid3x : public QDialog {
  Q_OBJECT
 public:
  explicit Tid3x(const QString& path, QWidget* parent = nullptr);
  ~Tid3x() override;

  QLineEdit* FlatEdit1 = nullptr;  // "Album-"
  QLineEdit* FlatEdit2 = nullptr;  // "Artist-"
  QLineEdit* FlatEdit3 = nullptr;  // "Comment-"
  QLineEdit* FlatEdit4 = nullptr;  // "Title-"
  QComboBox* FlatComboBox1 = nullptr;  // "Genre-": item index = genre code
  QLineEdit* FlatEdit5 = nullptr;  // "Year-"
  QSpinBox* ElSpinEdit1 = nullptr;  // "Track-"
  QPushButton* FlatButton2 = nullptr;  // "&Save ID3 Info"
  QPushButton* FlatButton1 = nullptr;  // "&Ok>>"
  // Clears the main window's stop request when the window closes.
  std::function<void()> OnClosed;

  QString FileName() const { return path_; }
  void FormCreate();
  void FlatButton2Click();
  void FlatButton1Click();

 protected:
  // Every way the window closes ("&Ok>>", Esc, the title bar) ends here.
  void done(int result) override;

 private:
  // The code to save: the combo's choice once the user made one, else the loaded code
  // (codes the list does not name stay as they were).
  int genreToSave() const;

  QString path_;
  std::unique_ptr<TAudioInfo> info_;
  int loadedGenre_ = 255;
  bool genreChosen_ = false;
};
