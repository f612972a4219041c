// The main window's menus as the user sees them: the items of the commands, their order,
// titles, mnemonics and shortcuts, and which items are enabled.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <utility>
#include <vector>

#include "app/export/netdirect.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/master.h"
#include "app/mainwindow/masterlayout.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"

namespace {

// The menus in their order, each with its items by object name; "-" is a separator. Items
// a menu holds that are not listed here follow at its end. Among the top menus the
// mnemonics avoid the letters of the Alt shortcuts (Alt+I for "ID3", Alt+V for bank 4).
struct MenuOrder {
  const char* menu;
  const char* title;
  std::vector<const char*> items;
};

const std::vector<MenuOrder>& menuOrder() {
  static const std::vector<MenuOrder> order = {
      {"File1", "&File",
       {"FileOpenPlaylistFiles1", "FileExplorerInterface2", "FileMP3DirectFolder1", "FileISO1", "FileBINCUE1", "-",
        "FileCDExplorer1", "FileMP3TrackINF1", "FileDeleteAllFiles1", "FileSaveall1", "-", "FilePrintPlaylist1",
        "FilePrinterSetup1", "-", "FileMultimediaProperties1", "selectedproperties", "-", "FileCloseQuorvane1", "-",
        "mrulist"}},
      {"DigitalOptions1", "&Digital Options",
       {"DigitalOptionsDisplayDriveInformation1", "-", "DigitalOptionsDigitalCompile1", "DigitalOptionsMP3ENV1",
        "DigitalOptionsID31", "-", "DigitalOptionsZendrelCDRipping1", "-", "DigitalOptionsMP3toWav1",
        "DigitalOptionsEqualizerConfigurator1", "DigitalOptionsXTransferFiles1", "-", "DigitalOptionsGlobalLayoutTime1",
        "-", "DigitalOptionsResetProgram1"}},
      {"View1", "Vie&w",
       {"View16BandEqualizer1", "ViewDigitalMP3TimeMeters1", "-", "ViewLayoutArtist1", "ViewLayoutTrackTime1", "-",
        "ViewSelectedFileProperties1"}},
      {"Favorites2", "Favo&rites",
       {"FavoritesBank11", "FavoritesBank21", "FavoritesBank31", "FavoritesBank42", "-", "FavoritesAddFavorite1"}},
      {"Napster1", "Napster", {"NapsterSharedFolders1", "-", "Napster2", "Napster3", "Napster4", "Napster5"}},
      {"Export2", "&Export KSV",
       {"ExportKSVDigitalExportEngine1", "-", "ExportKSVXML1", "ExportKSVExcel1", "ExportKSVWordDocument2",
        "ExportKSVExporttoHTML1"}},
      {"FeaturedArtist2", "Fe&atured Artist", {"FeaturedArtistFeaturedMusician1", "FeaturedArtist1"}},
      {"Help1", "&Help",
       {"HelpOnlineAccess1", "HelpKestravaontheWeb1", "HelpOnlineCommunity1", "HelpDiscussionGroups1",
        "HelpAvailableUpgrades1", "HelpAboutQV1"}},
      // The playlist's context menu; its column breaks show as separators.
      {"PopupMenu20001", nullptr,
       {"LoadMP3Files1", "DeleteSelectedFiles1", "Clearall2", "-", "Favorites1", "EditID31", "AssignPlaylist1", "-",
        "MP3toWav1", "-", "ScanDecodeFile1", "DigitalCompile1", "-", "ViewArtist1", "ViewTrackTime1", "-",
        "FileProperties1", "Normalize1"}},
  };
  return order;
}

// An action's name: its own, or its menu's for a submenu.
QString nameOf(const QAction* a) {
  if (!a->objectName().isEmpty()) return a->objectName();
  return a->menu() ? a->menu()->objectName() : QString();
}

// Puts the menu's items in the listed order, unlisted ones after them; separators are
// made anew where the list has them and between two listed items that are both there.
void orderItems(QMenu* menu, const std::vector<const char*>& items) {
  QList<QAction*> present;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) present.append(a);
  for (QAction* a : menu->actions()) menu->removeAction(a);
  bool pendingSeparator = false;
  auto place = [&](QAction* a) {
    if (pendingSeparator && !menu->actions().isEmpty()) menu->addSeparator();
    pendingSeparator = false;
    menu->addAction(a);
  };
  for (const char* item : items) {
    if (QLatin1String(item) == QLatin1String("-")) {
      pendingSeparator = true;
      continue;
    }
    for (QAction* a : std::as_const(present))
      if (nameOf(a) == QLatin1String(item)) {
        place(a);
        present.removeOne(a);
        break;
      }
  }
  pendingSeparator = !present.isEmpty();
  for (QAction* a : std::as_const(present)) place(a);
}

// A menu of the bar by its name, made when no part has made it yet.
QMenu* menuNamed(QMenuBar* bar, const char* name) {
  if (QMenu* menu = bar->findChild<QMenu*>(QLatin1String(name))) return menu;
  QMenu* menu = bar->addMenu(QString());
  menu->setObjectName(QLatin1String(name));
  return menu;
}

// Every action of a menu and its submenus, in menu order.
void collect(QMenu* menu, QList<QAction*>& into) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    into.append(a);
    if (a->menu()) collect(a->menu(), into);
  }
}

// The bar's letters (Alt+F opens "File") act only while the main window itself has the
// keyboard. Qt lets a window's window-wide keys act from the tool windows it owns too, so
// Alt+F in the equalizer would open a menu of the window behind it; there the letter is
// taken by nobody.
class BarLettersInOwnWindow : public QObject {
 public:
  explicit BarLettersInOwnWindow(QMenuBar* bar) : QObject(bar) { bar->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return event->type() == QEvent::Shortcut && QApplication::activeWindow() != static_cast<QWidget*>(watched)->window();
  }
};

}  // namespace

QAction* TMasterCommands::add(const char* name, const QString& text, const QKeySequence& key,
                              void (TMasterCommands::*handler)()) {
  auto* a = new QAction(text, &master_);
  a->setObjectName(QLatin1String(name));
  if (!key.isEmpty()) {
    a->setShortcut(key);
    // Shortcuts work while the window has the focus, whether or not a menu is open.
    master_.addAction(a);
  }
  if (handler) connect(a, &QAction::triggered, this, handler);
  return a;
}

void TMasterCommands::buildActions() {
  QMenuBar* bar = master_.MainMenu;
  QMenu* file = menuNamed(bar, "File1");
  QMenu* options = menuNamed(bar, "DigitalOptions1");
  QMenu* view = menuNamed(bar, "View1");
  QMenu* exports = menuNamed(bar, "Export2");
  QMenu* featured = menuNamed(bar, "FeaturedArtist2");
  QMenu* help = menuNamed(bar, "Help1");
  QMenu* popup = master_.PopupMenu20001;
  using C = TMasterCommands;
  const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };
  const auto ctrlAlt = [](Qt::Key k) { return QKeySequence(Qt::CTRL | Qt::ALT | k); };
  const auto alt = [](Qt::Key k) { return QKeySequence(Qt::ALT | k); };

  file->addAction(add("FileExplorerInterface2", QStringLiteral("Explorer Interface"), ctrl(Qt::Key_E), &C::FileExplorerInterface2Click));
  file->addAction(add("FilePrintPlaylist1", QStringLiteral("Print Playlist"), ctrl(Qt::Key_P), &C::FilePrintPlaylist1Click));
  file->addAction(add("FilePrinterSetup1", QStringLiteral("Printer Setup"), {}, &C::FilePrinterSetup1Click));
  QMenu* multimedia = file->addMenu(QStringLiteral("Multimedia Properties"));
  multimedia->setObjectName(QStringLiteral("FileMultimediaProperties1"));
  for (auto [name, text] : {std::pair{"FileMultimediaPropertiesSystemAudio1", "System Audio"},
                            std::pair{"FileMultimediaPropertiesCDAudio1", "CD Audio"},
                            std::pair{"FileMultimediaPropertiesMIDI1", "MIDI"},
                            std::pair{"FileMultimediaPropertiesVideo1", "Video"}})
    multimedia->addAction(add(name, QLatin1String(text), {}, &C::FileMultimediaPropertiesClick));
  file->addAction(add("selectedproperties", QStringLiteral("Selected MP3 File Properties"), {}, &C::selectedpropertiesClick));

  options->addAction(add("DigitalOptionsDigitalCompile1", QStringLiteral("Digital Compile"), {}, &C::DigitalCompile1Click));
  options->addAction(add("DigitalOptionsMP3ENV1", QStringLiteral("MP3 ENV"), alt(Qt::Key_M), &C::DigitalOptionsMP3ENV1Click));
  options->addAction(add("DigitalOptionsID31", QStringLiteral("ID3"), alt(Qt::Key_I), &C::EditID31Click));
  options->addAction(add("DigitalOptionsZendrelCDRipping1", QStringLiteral("Zendrel CD Ripping"), ctrl(Qt::Key_X),
                         &C::DigitalOptionsZendrelCDRipping1Click));
  options->addAction(add("DigitalOptionsMP3toWav1", QStringLiteral("MP3 to Wav"), ctrl(Qt::Key_W), &C::DigitalOptionsMP3toWav1Click));
  options->addAction(add("DigitalOptionsXTransferFiles1", QStringLiteral("XTransfer Files"), {}, &C::DigitalOptionsXTransferFiles1Click));

  view->addAction(add("View16BandEqualizer1", QStringLiteral("16 Band Equalizer"), QKeySequence(Qt::Key_F5), &C::View16BandEqualizer1Click));
  view->addAction(add("ViewDigitalMP3TimeMeters1", QStringLiteral("Digital MP3 Time Meters"), QKeySequence(Qt::Key_F6),
                      &C::ViewDigitalMP3TimeMeters1Click));
  view->addAction(add("ViewSelectedFileProperties1", QStringLiteral("Selected File Properties"), {}, &C::selectedpropertiesClick));

  if (master_.Napster1) {
    QAction* caption = add("NapsterSharedFolders1", QStringLiteral("Shared Folders"), {}, nullptr);
    caption->setEnabled(false);
    master_.Napster1->addAction(caption);
  }

  QAction* engine = add("ExportKSVDigitalExportEngine1", QStringLiteral("Digital Export Engine"), {}, nullptr);
  engine->setEnabled(false);
  exports->addAction(engine);
  exports->addAction(add("ExportKSVXML1", QStringLiteral(">XML"), ctrlAlt(Qt::Key_X), &C::ImageButton2Click));
  exports->addAction(add("ExportKSVExcel1", QStringLiteral(">Excel"), ctrlAlt(Qt::Key_E), &C::ExportKSVExcel1Click));
  exports->addAction(add("ExportKSVWordDocument2", QStringLiteral(">Word Document"), ctrlAlt(Qt::Key_W), &C::ImageButton1Click));
  exports->addAction(add("ExportKSVExporttoHTML1", QStringLiteral("Export to HTML"), {}, &C::ImageButton4Click));

  auto page = [this](const QString& url) { return [this, url] { if (OpenUrl) OpenUrl(QUrl(url)); }; };
  QAction* musician = add("FeaturedArtistFeaturedMusician1", QStringLiteral("Featured Musician"), {}, nullptr);
  connect(musician, &QAction::triggered, this, page(kMusicianSite));
  QAction* artist = add("FeaturedArtist1", QStringLiteral("MP3 Stage - Harrowin"), {}, nullptr);
  connect(artist, &QAction::triggered, this, page(kArtistPage));
  featured->addActions({musician, artist});

  QAction* access = add("HelpOnlineAccess1", QStringLiteral("Online Access"), ctrl(Qt::Key_H), nullptr);
  connect(access, &QAction::triggered, this, page(kMakerSite + QStringLiteral("qvhelp/")));
  QAction* home = add("HelpKestravaontheWeb1", QStringLiteral("Kestrava on the Web"), {}, nullptr);
  connect(home, &QAction::triggered, this, page(kMakerSite));
  QAction* community = add("HelpOnlineCommunity1", QStringLiteral("Online Community"), {}, &C::HelpOnlineCommunity1Click);
  // Ctrl+D stays with "MP3 Direct Folder", the first item in menu order that had it.
  QAction* groups = add("HelpDiscussionGroups1", QStringLiteral("Discussion Groups"), {}, nullptr);
  connect(groups, &QAction::triggered, this, page(kMakerSite + QStringLiteral("qvsupport/discussionboard.asp")));
  QAction* upgrades = add("HelpAvailableUpgrades1", QStringLiteral("Available Upgrades"), {}, nullptr);
  connect(upgrades, &QAction::triggered, this, page(kMakerSecondSite + QStringLiteral("quorvane/DownloadsX.html")));
  QAction* about = add("HelpAboutQV1", QStringLiteral("About QV"), {}, &C::HelpAboutQV1Click);
  help->addActions({access, home, community, groups, upgrades, about});

  if (popup) {
    popup->addAction(add("LoadMP3Files1", QStringLiteral("Load MP3 Files"), {}, &C::LoadMP3Files1Click));
    // "Favorites" and "Assign Playlist" both open the window in which a bank is assigned.
    for (auto [name, text] : {std::pair{"Favorites1", "Favorites"}, std::pair{"AssignPlaylist1", "Assign Playlist"}}) {
      QAction* assign = add(name, QLatin1String(text), {}, nullptr);
      connect(assign, &QAction::triggered, &master_, &Tmaster::ShowAssignWindow);
      popup->addAction(assign);
    }
    popup->addAction(add("EditID31", QStringLiteral("Edit ID3"), {}, &C::EditID31Click));
    popup->addAction(add("MP3toWav1", QStringLiteral("MP3 to Wav"), {}, &C::DigitalOptionsMP3toWav1Click));
    popup->addAction(add("ScanDecodeFile1", QStringLiteral("Scan/Decode File"), {}, &C::ScanDecodeFile1Click));
    popup->addAction(add("DigitalCompile1", QStringLiteral("Digital Compile"), {}, &C::DigitalCompile1Click));
    popup->addAction(add("FileProperties1", QStringLiteral("File Properties"), {}, &C::selectedpropertiesClick));
  }

  for (QMenu* menu : {file, options, exports}) connect(menu, &QMenu::aboutToShow, this, &TMasterCommands::EnableMenuItems);
}

void TMasterCommands::buildButtons() {
  auto button = [this](const char* name, const QString& text, const QString& hint, void (TMasterCommands::*handler)()) {
    auto* b = qv::masterlayout::PlaceButton(&master_, name, text);
    if (!hint.isEmpty()) b->setToolTip(hint);
    if (handler) connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  using C = TMasterCommands;
  ImageButton4 = button("ImageButton4", QStringLiteral("HTML"), QStringLiteral("Export Playlist to HTML-"), &C::ImageButton4Click);
  ImageButton2 = button("ImageButton2", QStringLiteral("XML"), QStringLiteral("Export Playlist to XML-"), &C::ImageButton2Click);
  ImageButton3 = button("ImageButton3", QStringLiteral("Excel"), QStringLiteral("Export Playlist to Excel-"), &C::ImageButton3Click);
  ImageButton1 = button("ImageButton1", QStringLiteral("Word"), QStringLiteral("Export Playlist to Word-"), &C::ImageButton1Click);
  FlatButton5 = button("FlatButton5", QStringLiteral("Create a CD Cover"), QString(), &C::FlatButton5Click);
  ImgBtn2 = button("ImgBtn2", QStringLiteral("Explorer"), QStringLiteral("Open Kestrava Explorer"), &C::FileExplorerInterface2Click);
  DFWImageButton15 = button("DFWImageButton15", QStringLiteral("Scan"), QStringLiteral("Scan/Decode File"), &C::DFWImageButton15Click);
  FlatButton6 = button("FlatButton6", QStringLiteral("Zendrel"), QStringLiteral("Launch Zendrel- CD to MP3"), &C::DigitalOptionsZendrelCDRipping1Click);
  ImageButton13xz = button("ImageButton13xz", QStringLiteral("Rip"), QStringLiteral("Launch Zendrel- CD to MP3"), &C::DigitalOptionsZendrelCDRipping1Click);
  FlatButton3 = button("FlatButton3", QStringLiteral("Load MP3 Files"), QStringLiteral("Load MP3 Files"), &C::LoadMP3Files1Click);
  FlatButton8 = button("FlatButton8", QStringLiteral("Upgrades"), QStringLiteral("Product Upgrades and Patches"), nullptr);
  connect(FlatButton8, &QPushButton::clicked, this,
          [this] { if (OpenUrl) OpenUrl(QUrl(kMakerSecondSite + QStringLiteral("quorvane/DownloadsX.html"))); });
}

void TMasterCommands::ArrangeMenus() {
  QMenuBar* bar = master_.MainMenu;
  for (const MenuOrder& order : menuOrder()) {
    QMenu* menu = order.title ? menuNamed(bar, order.menu) : master_.PopupMenu20001;
    if (!menu) continue;
    if (order.title) menu->setTitle(QLatin1String(order.title));
    orderItems(menu, order.items);
  }
  // The bar itself, in the listed order.
  QList<QAction*> tops;
  for (const MenuOrder& order : menuOrder())
    if (order.title) tops.append(menuNamed(bar, order.menu)->menuAction());
  QList<QAction*> others;
  for (QAction* a : bar->actions())
    if (!tops.contains(a)) others.append(a);
  for (QAction* a : bar->actions()) bar->removeAction(a);
  bar->addActions(tops);
  bar->addActions(others);

  // A key reaches one item only: the first in menu order keeps it.
  QList<QAction*> all;
  for (QAction* top : bar->actions())
    if (top->menu()) collect(top->menu(), all);
  if (master_.PopupMenu20001) collect(master_.PopupMenu20001, all);
  for (QAction* a : master_.actions())
    if (!all.contains(a)) all.append(a);
  QSet<QKeySequence> taken;
  for (QAction* a : std::as_const(all)) {
    const QKeySequence key = a->shortcut();
    if (key.isEmpty()) continue;
    if (taken.contains(key)) {
      a->setShortcut({});
      continue;
    }
    taken.insert(key);
    // A key acts only while the keyboard is in the main window (or a menu of it). The tool
    // windows it owns count as its own window for a window-wide key, so Esc there would
    // close the program and the other keys would act on a window the user is not looking
    // at.
    master_.addAction(a);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  new BarLettersInOwnWindow(bar);
}

void TMasterCommands::EnableMenuItems() {
  const bool any = master_.Playlist()->Count() > 0;
  const bool selected = any && hasSelection();
  for (const char* name : {"ViewSelectedFileProperties1", "selectedproperties", "FileProperties1", "DigitalOptionsXTransferFiles1",
                           "DigitalOptionsMP3toWav1", "MP3toWav1", "FileDeleteAllFiles1", "FileSaveall1", "FilePrintPlaylist1",
                           "ExportKSVXML1", "ExportKSVExcel1", "ExportKSVWordDocument2", "ExportKSVExporttoHTML1"})
    if (auto* a = master_.findChild<QAction*>(QLatin1String(name))) a->setEnabled(any);
  for (const char* name : {"DigitalOptionsDigitalCompile1", "DigitalOptionsMP3ENV1", "DigitalOptionsID31"})
    if (auto* a = master_.findChild<QAction*>(QLatin1String(name))) a->setEnabled(selected);
}
