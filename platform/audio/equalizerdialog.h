#pragma once
// The equalizer's band editor ("Equalizer Editor"): the bands of an equalizer in a table
// (lower and upper frequency, gain in dB, enabled), with the FFT length and the window.
// Every change acts on the equalizer at once; a value the equalizer refuses is put back.
#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace qv {

class TMMEqualizer;

class TMMEqualizerDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMMEqualizerDialog(QWidget* parent = nullptr);

  // The equalizer edited; set before Execute.
  TMMEqualizer* Source = nullptr;
  bool AllowBandChanges = true;
  QString Title = QStringLiteral("Equalizer Editor");

  // Shows the editor modally over Source.
  int Execute();
  // Fills the controls from Source (Execute does this first).
  void reload();

  QTableWidget* BandTable = nullptr;
  QComboBox* FFTLengthBox = nullptr;
  QComboBox* WindowBox = nullptr;
  QPushButton* AddButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* CloseButton = nullptr;

 private:
  void applyBands();
  void applyFilterSettings();
  bool loading_ = false;
};

}  // namespace qv
