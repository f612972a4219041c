/*
 * Builds the stand-alone layout window: one layout component on a silver panel, with dropped files
 * routed to its AddFiles. On a show the program itself makes, the window centres itself on its
 * screen and loads the file the main window handed over. Closing first asks the component whether
 * a running burn may be cancelled.
 */
#include "engine/ui/visualcueform.h"

#include <QCloseEvent>
#include <QFrame>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "engine/ui/escapekey.h"
#include "engine/ui/filedroptarget.h"
#include "engine/ui/masterhandover.h"
#include "engine/ui/visualcueburner.h"

TVisualCueForm::TVisualCueForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("VisualCueForm"));
  setWindowTitle(QStringLiteral("Kestrava - Corvel Burning Engine"));
  resize(508, 327);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Panel1);

  VisualCueBurner = new TVisualCueBurner(Panel1);
  QPalette silver = VisualCueBurner->palette();
  silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  VisualCueBurner->setPalette(silver);
  auto* inner = new QVBoxLayout(Panel1);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(VisualCueBurner);

  DropFileTarget = new qv::FileDropTarget(this);
  DropFileTarget->setObjectName(QStringLiteral("DropFileTarget"));
  // The drop target is a child of this form, so the lambda's captured this outlives every drop it
  // can deliver.
  DropFileTarget->OnDrop = [this](const QStringList& files) { DropFileTargetDrop(files); };
  FormCreate();
}

TVisualCueForm::~TVisualCueForm() { FormDestroy(); }

void TVisualCueForm::FormCreate() { DropFileTarget->Register(VisualCueBurner); }

void TVisualCueForm::FormDestroy() { DropFileTarget->Unregister(); }

void TVisualCueForm::DropFileTargetDrop(const QStringList& files) { VisualCueBurner->AddFiles(files); }

void TVisualCueForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring from minimised, so they
  // neither recentre nor reload the handover.
  if (event->spontaneous()) return;
  // Subtracting the window's own centre from the screen's centre gives the top-left point that
  // centres it.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  FormShow();
}

void TVisualCueForm::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open while the user wants the burn to go on.
  if (!VisualCueBurner->CancelRunningBurn()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TVisualCueForm::keyPressEvent(QKeyEvent* event) {
  if (!CloseOnEscapeKey(this, event)) QWidget::keyPressEvent(event);
}

void TVisualCueForm::FormShow() {
  qv::MasterHandover& master = qv::masterHandover();
  // Each mode flag is reset and the path cleared after use, so a later show does not load the same
  // file again.
  if (master.FBinCueMode == 1) {
    VisualCueBurner->LoadCue(master.FImagePath);
    master.FBinCueMode = 0;
    master.FImagePath.clear();
  }
  if (master.FIsoMode == 1) {
    VisualCueBurner->AddFile(master.FImagePath);
    master.FIsoMode = 0;
    master.FImagePath.clear();
  }
}

void TVisualCueForm::Button1Click() { VisualCueBurner->LoadCue(qv::masterHandover().FImagePath); }
