#pragma once
// A read-only text control showing one sector as a hexadecimal and character dump.
#include <QPlainTextEdit>

class QCheckBox;

class TSectorViewer : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TSectorViewer(QWidget* owner = nullptr);

  // The owner's "Display Options"; the dump shows every byte whatever they say.
  QCheckBox* aSync = nullptr;
  QCheckBox* aHeader = nullptr;
  QCheckBox* aData = nullptr;
  QCheckBox* aEDCECC = nullptr;
  QCheckBox* aSubchannel = nullptr;
  QCheckBox* aScramble = nullptr;

  void ShowSector(const uint8_t* buffer, size_t count);
};
