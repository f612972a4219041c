#include "engine/ui/fylesystembuilder.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "engine/ui/escapekey.h"
#include "engine/ui/filedroptarget.h"
#include "engine/ui/filesystembuilder.h"
#include "platform/dialogs/plainlabel.h"

TFileSystemBuilderForm* FileSystemBuilderForm = nullptr;

TFileSystemBuilderForm::TFileSystemBuilderForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("FileSystemBuilderForm"));
  setWindowTitle(QStringLiteral("MP3 Quorvane 2.7 - File System Builder"));
  resize(520, 420);

  TopLabel = qv::PlainLabel(
      QStringLiteral("Use a file manager to drag and drop files and directories into the TreeView"), this, "TopLabel");
  QFont bold = TopLabel->font();
  bold.setBold(true);
  TopLabel->setFont(bold);
  TopLabel->setWordWrap(true);

  VisualFileSystemBuilder = new TVisualFileSystemBuilder(this);
  BuildButton = new QPushButton(QStringLiteral("Build Data Track"), this);
  BuildButton->setObjectName(QStringLiteral("BuildButton"));
  ClearBtn = new QPushButton(QStringLiteral("Clear Layout"), this);
  ClearBtn->setObjectName(QStringLiteral("ClearBtn"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BuildButton);
  buttons->addWidget(ClearBtn);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(10, 10, 10, 10);
  main->addWidget(TopLabel);
  main->addWidget(VisualFileSystemBuilder, 1);
  main->addLayout(buttons);

  SaveDialog = [this] {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("ISO"));
    dialog.setNameFilter(QStringLiteral("ISO (*.ISO *.iso)"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                 : QString();
  };

  DropFileTarget = new qv::FileDropTarget(this);
  DropFileTarget->setObjectName(QStringLiteral("DropFileTarget"));
  DropFileTarget->OnDrop = [this](const QStringList& files) { DropFileTargetDrop(files); };
  connect(BuildButton, &QPushButton::clicked, this, &TFileSystemBuilderForm::BuildButtonClick);
  connect(ClearBtn, &QPushButton::clicked, this, &TFileSystemBuilderForm::ClearBtnClick);
  FormCreate();
}

TFileSystemBuilderForm::~TFileSystemBuilderForm() {
  FormDestroy();
  if (FileSystemBuilderForm == this) FileSystemBuilderForm = nullptr;
}

void TFileSystemBuilderForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Placed by nobody (the program run on its own): the middle of the screen, not where
  // a window manager puts a window that names no position. A window placed by its host,
  // or moved by the user, stays where it is.
  if (event->spontaneous() || testAttribute(Qt::WA_Moved)) return;
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void TFileSystemBuilderForm::keyPressEvent(QKeyEvent* event) {
  if (!CloseOnEscapeKey(this, event)) QWidget::keyPressEvent(event);
}

void TFileSystemBuilderForm::FormCreate() { DropFileTarget->Register(VisualFileSystemBuilder); }

void TFileSystemBuilderForm::FormDestroy() { DropFileTarget->Unregister(); }

void TFileSystemBuilderForm::DropFileTargetDrop(const QStringList& files) { VisualFileSystemBuilder->AddFiles(files); }

void TFileSystemBuilderForm::BuildButtonClick() {
  if (VisualFileSystemBuilder->Scanning()) return;
  // Nothing to build: the builder says so, before a file name is asked for in vain.
  if (VisualFileSystemBuilder->Tree().Empty()) {
    VisualFileSystemBuilder->Build(QString());
    return;
  }
  const QString name = SaveDialog ? SaveDialog() : QString();
  if (!name.isEmpty()) VisualFileSystemBuilder->Build(name);
}

void TFileSystemBuilderForm::ClearBtnClick() { VisualFileSystemBuilder->Clear(); }
