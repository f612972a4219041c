#include "app/widgets/hkprogressbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("ProgressForm"));
  QFont small(QStringLiteral("MS Sans Serif"));
  small.setPixelSize(9);
  setFont(small);
  setFixedSize(274, 104);
  lblText = new QLabel(QStringLiteral("text"), this);
  lblText->setTextFormat(Qt::PlainText);
  lblText->setObjectName(QStringLiteral("lblText"));
  lblText->setGeometry(10, 7, 207, 45);  // clear of the bar below
  lblText->setWordWrap(true);
  lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblProg = new QLabel(QStringLiteral("0%"), this);
  lblProg->setTextFormat(Qt::PlainText);
  lblProg->setObjectName(QStringLiteral("lblProg"));
  lblProg->setGeometry(219, 7, 30, 13);
  lblProg->setAlignment(Qt::AlignRight | Qt::AlignTop);
  bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("bar"));
  bar->setGeometry(11, 54, 253, 15);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  // The bar is read by the text above it, which names the step.
  lblText->setBuddy(bar);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(100, 76, 74, 23);
  connect(btnCancel, &QPushButton::clicked, this, &TProgressForm::btnCancelClick);
}

void TProgressForm::btnCancelClick() { Cancelled = true; }

void TProgressForm::closeEvent(QCloseEvent* event) {
  if (closing_) event->accept();
  else event->ignore();
}

THKProgressBar::THKProgressBar(QObject* owner) : QObject(owner) {}

THKProgressBar::~THKProgressBar() {
  if (worker_.joinable()) worker_.join();
  if (form_) delete form_.data();
}

QString THKProgressBar::FormatText(const QString& pattern, int position) {
  QString out;
  int fields = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%') {
      out += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // %[-][width][.precision]d
    qsizetype j = i + 1;
    const bool left = j < pattern.size() && pattern[j] == u'-';
    if (left) ++j;
    int width = 0, precision = -1;
    while (j < pattern.size() && pattern[j].isDigit() && width < 1000) width = width * 10 + pattern[j++].digitValue();
    if (j < pattern.size() && pattern[j] == u'.') {
      precision = 0;
      ++j;
      while (j < pattern.size() && pattern[j].isDigit() && precision < 1000) precision = precision * 10 + pattern[j++].digitValue();
    }
    if (j >= pattern.size() || (pattern[j].toLower() != u'd' && pattern[j].toLower() != u'u') || ++fields > 1) return pattern;
    QString number = QString::number(std::abs(qint64(position)));
    if (precision > number.size()) number = QString(precision - number.size(), u'0') + number;
    if (position < 0) number.prepend(u'-');
    if (width > number.size()) number = left ? number.leftJustified(width) : number.rightJustified(width);
    out += number;
    i = j;
  }
  return fields == 1 ? out : pattern;
}

QWidget* THKProgressBar::formOwner() const {
  // The window the user started the work from: the window then stands above it, and it
  // gets the keyboard back when the work is done.
  QWidget* candidates[] = {QApplication::activeModalWidget(), QApplication::activeWindow(), qobject_cast<QWidget*>(parent())};
  for (QWidget* w : candidates)
    // A disabled owner would disable the window it owns.
    if (w && w->window()->isVisible() && w->window()->isEnabled()) return w->window();
  return nullptr;
}

void THKProgressBar::createForm() {
  form_ = new TProgressForm(formOwner());
  form_->setAttribute(Qt::WA_DeleteOnClose);
  form_->lblText->setText(TextString);
  form_->setWindowTitle(Caption);
  form_->lblProg->setVisible(!textMode_);
  form_->bar->setVisible(!textMode_);
  form_->btnCancel->setVisible(CanCancel);
  connect(form_->btnCancel, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
  if (!CanCancel) form_->setFixedHeight(form_->height() - form_->btnCancel->height());
  // Every other window of the program waits while the work runs.
  form_->setWindowModality(Qt::ApplicationModal);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize s = screen ? screen->geometry().size() : QSize(1024, 768);
  const int w = form_->width(), h = form_->height();
  QPoint at;
  switch (FormPosition) {
    case TFormPosition::fpTopRight: at = {s.width() - w - 5, 5}; break;
    case TFormPosition::fpTopLeft: at = {5, 5}; break;
    case TFormPosition::fpBottomRight: at = {s.width() - w - 5, s.height() - h - 5}; break;
    case TFormPosition::fpBottomLeft: at = {5, s.height() - h - 5}; break;
    case TFormPosition::fpCenter: at = {(s.width() - w) / 2, (s.height() - h) / 2}; break;
  }
  form_->move(at);
}

void THKProgressBar::Execute(bool KnownTotal) {
  textMode_ = !KnownTotal;
  counter_ = 0;
  sinceEvents_.invalidate();
  cancelRequested_ = false;
  if (!OnProcessItem || running_) return;
  running_ = true;
  if (ShowDialog) createForm();
  if (InThread) {
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this] {
      try {
        OnProcessItem();
      } catch (...) {
        // The work's own failure has nobody to reach on this thread; the end still comes.
      }
      QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    });
    if (ShowDialog) {
      form_->show();
      if (WaitTillFinish) {
        QEventLoop loop;
        modalLoop_ = &loop;
        loop.exec();
        modalLoop_ = nullptr;
      }
    }
    return;
  }
  // The window is application-modal: while it is up no other window takes input, so the
  // main window waits as if disabled. It is not disabled itself: that would disable every
  // window it owns with it, and a dialog the work or its end opens (a message, the drive
  // selector) must always be usable.
  if (ShowDialog) form_->show();
  try {
    OnProcessItem();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void THKProgressBar::showValues(int position, int max) {
  if (!form_) return;
  if (textMode_) {
    form_->lblText->setText(FormatText(TextString, position));
    return;
  }
  // A bar repaints itself at once on every visible step; painted with the next pass of the
  // event loop instead, a work that reports each of a thousand files does not wait for it.
  form_->bar->setUpdatesEnabled(false);
  if (max != 0) {
    form_->bar->setMaximum(max);
    form_->bar->setValue(position);
    form_->lblProg->setText(QString::number(qint64(position) * 100 / max) + u'%');
  } else {
    form_->bar->setMaximum(1);
    form_->bar->setValue(1);
    form_->lblProg->setText(QStringLiteral("100%"));
  }
  form_->bar->setUpdatesEnabled(true);
}

void THKProgressBar::UpdateProgress(int Position, int Max) {
  if (ShowDialog) {
    if (counter_ == UpdateTImes) {
      counter_ = 0;
      if (InThread) {
        // The window belongs to the GUI thread.
        QMetaObject::invokeMethod(this, [this, Position, Max] { showValues(Position, Max); }, Qt::QueuedConnection);
      } else {
        showValues(Position, Max);
      }
    }
    ++counter_;
  }
  // Work on the GUI thread keeps the windows painted and answering this way; more often
  // than the eye sees, it would only slow a work that reports many small steps.
  if (!InThread && (!sinceEvents_.isValid() || sinceEvents_.hasExpired(kEventsIntervalMs))) {
    QCoreApplication::processEvents();
    sinceEvents_.start();
  }
}

void THKProgressBar::finish() {
  bool cancelled = false;
  if (ShowDialog && form_) {
    cancelled = form_->Cancelled;
    form_->closing_ = true;
    form_->close();  // frees it
    form_ = nullptr;
  }
  running_ = false;
  if (worker_.joinable()) worker_.join();
  if (modalLoop_) modalLoop_->quit();
  if (OnEnd) OnEnd(cancelled);
}
