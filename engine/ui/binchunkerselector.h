#pragma once
// "Track Extraction Options": the BIN chunker's dialog. The layout component owns one and
// opens it for its selected tracks; OK asks for a folder and runs the chunker chain in
// the job window.
#include <QDialog>
#include <functional>
#include <vector>

#include "engine/tools/trackchunker.h"
#include "engine/ui/tooljob.h"

class QComboBox;
class QPushButton;
class TStatusForm;

class TBinChunkerForm : public QDialog {
  Q_OBJECT
 public:
  TBinChunkerForm(TStatusForm& status, QWidget* owner = nullptr);

  QWidget* HostForm = nullptr;
  std::vector<TSelectedTrack> LayoutItems;  // the selected tracks, numbered by their rows
  int32_t SelectedSectors = 0;
  QString OutputFolder;
  // The folder dialog; empty when cancelled. Tests replace it.
  std::function<QString()> ChooseFolder;

  QComboBox* Mode1ComboBox;
  QComboBox* Mode2ComboBox;
  QComboBox* AudioComboBox;
  QPushButton* OKButton;
  QPushButton* CancelButton;

  void OKButtonClick();
  TToolJob& Job() { return job_; }

 private:
  TStatusForm& status_;
  TToolJob job_;
};
