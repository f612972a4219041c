#include "tests/support/layoutcheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

namespace qv::test {

namespace {

QString describe(const QWidget* w) {
  QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w))
    text = label->text();
  else if (auto* box = qobject_cast<const QComboBox*>(w))
    text = box->currentIndex() < 0 ? box->placeholderText() : box->currentText();
  else if (auto* button = qobject_cast<const QAbstractButton*>(w))
    text = button->text();
  QString s = QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), name);
  if (!text.isEmpty()) s += QStringLiteral(" \"%1\"").arg(text.left(40));
  const QRect g = w->geometry();
  s += QStringLiteral(" [%1,%2 %3x%4]").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
  return s;
}

// A control the check looks at: shown within the window and taking room.
bool counts(const QWidget* w, const QWidget* window) {
  return !w->isWindow() && w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
}

// Qt's own inner parts of a compound control (viewport, scroll-bar containers, spin-box
// editor) are placed by the control itself.
bool qtInternal(const QWidget* w) { return w->objectName().startsWith(QLatin1String("qt_")); }

// The content of a scroll area is larger than its viewport on purpose.
bool scrolledContent(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return parent && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
         static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
}

int buttonShortfall(const QAbstractButton* button) {
  if (button->text().isEmpty()) return 0;
  QStyleOptionButton opt;
  opt.initFrom(button);
  opt.text = button->text();
  opt.icon = button->icon();
  opt.iconSize = button->iconSize();
  QStyle::SubElement contents;
  QStyle* style = button->style();
  const QFontMetrics fm = button->fontMetrics();
  int need = fm.size(Qt::TextShowMnemonic, button->text()).width();
  const bool qtOwn = button->metaObject()->superClass() == &QAbstractButton::staticMetaObject;
  if (!qtOwn && (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))) {
    // A check box of the project's that lays out and paints its own caption measures
    // it in its size hint.
    const int short_ = button->sizeHint().width() - button->width();
    return short_ > 0 ? short_ : 0;
  }
  if (qobject_cast<const QCheckBox*>(button)) {
    contents = QStyle::SE_CheckBoxContents;
  } else if (qobject_cast<const QRadioButton*>(button)) {
    contents = QStyle::SE_RadioButtonContents;
  } else if (auto* push = qobject_cast<const QPushButton*>(button)) {
    contents = QStyle::SE_PushButtonContents;
    if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
    if (push->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
    if (!opt.icon.isNull()) need += opt.iconSize.width() + 4;
  } else {
    return 0;  // tool buttons and the project's painted buttons size themselves
  }
  const QRect room = style->subElementRect(contents, &opt, button);
  int have = room.width();
  // Check boxes and radio buttons draw their text inside the contents rectangle after an
  // icon, when they have one.
  if (!qobject_cast<const QPushButton*>(button) && !opt.icon.isNull())
    have -= opt.iconSize.width() + 4;
  return need > have ? need - have : 0;
}

// A drop-down list that cannot be typed in shows its current item (or, with none, its
// placeholder) in the style's edit field.
int comboShortfall(const QComboBox* box) {
  if (box->isEditable()) return 0;
  const QString text = box->currentIndex() < 0 ? box->placeholderText() : box->currentText();
  if (text.isEmpty()) return 0;
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = false;
  opt.frame = box->hasFrame();
  opt.currentText = text;
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
  int need = box->fontMetrics().horizontalAdvance(text) + 2;  // the label is drawn one pixel in
  if (!box->itemIcon(box->currentIndex()).isNull()) need += box->iconSize().width() + 4;
  return need > field.width() ? need - field.width() : 0;
}

int labelShortfall(const QLabel* label) {
  if (label->text().isEmpty() || label->pixmap().isNull() == false) return 0;
  if (label->wordWrap()) {
    const int need = label->heightForWidth(label->width());
    return need > label->height() ? need - label->height() : 0;
  }
  const QSize need = label->sizeHint();
  const int wide = need.width() - label->width();
  const int tall = need.height() - label->height();
  return std::max({0, wide, tall});
}

// The sections of a header whose captions do not fit their width, by the style's measure.
void headerFaults(const QHeaderView* header, QStringList& faults) {
  if (header->orientation() != Qt::Horizontal || !header->model()) return;
  for (int logical = 0; logical < header->count(); ++logical) {
    if (header->isSectionHidden(logical)) continue;
    const QString text = header->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    // The header's own measure of the section's caption: text, margins, icon and sort mark.
    const int need = header->sectionSizeHint(logical);
    const int have = header->sectionSize(logical);
    if (need > have)
      faults << QStringLiteral("caption cut by %1 px: header section \"%2\" of %3")
                    .arg(need - have)
                    .arg(text, describe(header->parentWidget() ? header->parentWidget() : header));
  }
}

void collect(const QWidget* parent, const QWidget* window, const LayoutAllowances& allow,
             QStringList& faults) {
  QList<const QWidget*> kids;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && counts(w, window)) kids << w;
  }
  const QRect inside = parent->rect();
  for (int i = 0; i < kids.size(); ++i) {
    const QWidget* a = kids[i];
    if (!qtInternal(a) && !scrolledContent(a) && !allow.mayLeaveParent.contains(a->objectName()) &&
        !inside.contains(a->geometry()))
      faults << QStringLiteral("outside its parent: %1 in %2").arg(describe(a), describe(parent));
    for (int j = i + 1; j < kids.size(); ++j) {
      const QWidget* b = kids[j];
      if (qtInternal(a) || qtInternal(b)) continue;
      if (allow.mayOverlap.contains(a->objectName()) || allow.mayOverlap.contains(b->objectName()))
        continue;
      const QRect both = a->geometry() & b->geometry();
      if (!both.isEmpty())
        faults << QStringLiteral("overlap by %1x%2 px: %3 and %4 in %5")
                      .arg(both.width())
                      .arg(both.height())
                      .arg(describe(a), describe(b), describe(parent));
    }
    if (auto* header = qobject_cast<const QHeaderView*>(a)) headerFaults(header, faults);
    if (const int short_ = captionShortfall(a))
      faults << QStringLiteral("caption cut by %1 px: %2").arg(short_).arg(describe(a));
    collect(a, window, allow, faults);
  }
}

}  // namespace

int captionShortfall(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return labelShortfall(label);
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return buttonShortfall(button);
  if (auto* box = qobject_cast<const QComboBox*>(control)) return comboShortfall(box);
  return 0;
}

QStringList markupLabels(const QWidget* window, const LayoutAllowances& allow) {
  QStringList faults;
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    if (qtInternal(label) || label->textFormat() == Qt::PlainText) continue;
    if (!label->pixmap().isNull() || !label->picture().isNull()) continue;  // a picture, no text
    if (allow.mayShowMarkup.contains(label->objectName())) continue;
    faults << QStringLiteral("takes its text for markup: %1").arg(describe(label));
  }
  return faults;
}

QStringList layoutFaults(const QWidget* window, const LayoutAllowances& allow) {
  QStringList faults;
  if (!window->isVisible()) {
    faults << QStringLiteral("window %1 is not shown").arg(describe(window));
    return faults;
  }
  collect(window, window, allow, faults);
  return faults;
}

QStringList showAndCheck(QWidget* window, const QString& name, const LayoutAllowances& allow) {
  window->show();
  if (!QTest::qWaitForWindowExposed(window)) return {name + QStringLiteral(": never shown")};
  QStringList faults = layoutFaults(window, allow) + markupLabels(window, allow);
  if (const QString shots = qEnvironmentVariable("QV_FACE_SHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    window->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
  }
  for (QString& f : faults) f.prepend(name + QStringLiteral(": "));
  return faults;
}

}  // namespace qv::test
