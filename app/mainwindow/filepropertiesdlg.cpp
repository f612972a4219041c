/*
 * Builds a two-column sheet of one file's name, folder, size and dates, then its MPEG header and
 * ID3v1 tag when present, and sizes the dialog to fit. Value reads a row back by its name. The
 * dialog deletes itself when closed.
 */
#include "app/mainwindow/filepropertiesdlg.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/media/audioinfo.h"
#include "app/mainwindow/timetext.h"
#include "platform/dialogs/fitcolumns.h"

TFilePropertiesDlg::TFilePropertiesDlg(const QString& path, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FilePropertiesDlg"));
  setAttribute(Qt::WA_DeleteOnClose);
  const QFileInfo file(path);
  setWindowTitle(file.fileName() + QStringLiteral(" Properties"));
  Properties = new QTreeWidget(this);
  Properties->setObjectName(QStringLiteral("Properties"));
  Properties->setAccessibleName(QStringLiteral("Properties"));
  Properties->setColumnCount(2);
  Properties->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
  Properties->setRootIsDecorated(false);
  Properties->header()->resizeSection(0, 140);
  auto row = [this](const QString& name, const QString& value) {
    auto* item = new QTreeWidgetItem(Properties, {name, value});
    // A value wider than the screen allows (a deep folder) still reads whole as a tip.
    item->setToolTip(1, value);
  };
  const QLocale locale;
  row(QStringLiteral("Name"), file.fileName());
  row(QStringLiteral("Folder"), file.absolutePath());
  // Both forms come from the locale: in English, 1048576 bytes reads "1.00 MiB (1,048,576 bytes)".
  row(QStringLiteral("Size"), QStringLiteral("%1 (%2 bytes)").arg(locale.formattedDataSize(file.size()), locale.toString(file.size())));
  const QDateTime born = file.birthTime();
  // File systems that keep no creation time give an invalid time, and then there is no Created
  // row.
  if (born.isValid()) row(QStringLiteral("Created"), locale.toString(born, QLocale::LongFormat));
  row(QStringLiteral("Modified"), locale.toString(file.lastModified(), QLocale::LongFormat));
  row(QStringLiteral("Accessed"), locale.toString(file.lastRead(), QLocale::LongFormat));
  TAudioInfo info;
  try {
    info.LoadFromFile(path);
  } catch (const std::exception&) {
    // A file that cannot be read as audio still gets its file rows; the info is cleared rather
    // than shown as far as reading got.
    info.Clear();
  }
  const TMpegFrameHdr& hdr = info.FrameHdr;
  if (hdr.Valid) {
    row(QStringLiteral("Audio"), QStringLiteral("%1 %2").arg(hdr.VersionName(), hdr.LayerName()));
    row(QStringLiteral("Bit rate"), QStringLiteral("%1 kbit/s%2").arg(hdr.Bitrate()).arg(info.IsVBR ? QStringLiteral(" (VBR)") : QString()));
    row(QStringLiteral("Sampling rate"), QStringLiteral("%1 Hz").arg(hdr.SampleRate()));
    // Mode 3 in an MPEG header is single channel; stereo, joint stereo and dual channel all read
    // Stereo.
    row(QStringLiteral("Channels"), hdr.ChannelMode() == 3 ? QStringLiteral("Mono") : QStringLiteral("Stereo"));
    row(QStringLiteral("Playing time"), TimeText(int64_t(info.Duration)));
  } else {
    row(QStringLiteral("Audio"), QStringLiteral("No MPEG audio found"));
  }
  if (info.ID3v1.Exists) {
    row(QStringLiteral("Title"), info.ID3v1.Title);
    row(QStringLiteral("Artist"), info.ID3v1.Artist);
    row(QStringLiteral("Album"), info.ID3v1.Album);
    row(QStringLiteral("Year"), info.ID3v1.Year);
    row(QStringLiteral("Genre"), info.ID3v1.GenreName());
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Properties);
  layout->addWidget(buttons);
  // Wide enough for every value (the dates in the locale's long form), within the screen.
  const int list = qv::FitColumns(Properties, {140});
  const QMargins margins = layout->contentsMargins();
  // Nine tenths of the screen's usable width, or 1024 when the dialog has no screen.
  const int room = screen() ? screen()->availableGeometry().width() * 9 / 10 : 1024;
  // The width is at least 420 and at most the room. On a 1920 screen the room is 1728: with
  // margins totalling 20, a list of 600 gives 620, and one of 2000 is cut to 1728. The height is
  // always 380.
  resize(std::clamp(list + margins.left() + margins.right(), 420, std::max(420, room)), 380);
}

// Gives the first row with that name, or an empty string when there is none, such as Created when
// the file system gives no creation time.
QString TFilePropertiesDlg::Value(const QString& name) const {
  for (int i = 0; i < Properties->topLevelItemCount(); ++i)
    if (Properties->topLevelItem(i)->text(0) == name) return Properties->topLevelItem(i)->text(1);
  return {};
}
