// Shows the main window with a few tracks for a screenshot: run it under a display
// (xvfb-run) with the PNG to write as its argument. It uses a temporary program folder.
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/media/playlistfile.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  // The variable is set before QApplication and the window exist, so the program folder is the
  // temporary directory, which is removed when main returns.
  qputenv("QUORVANE_HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("master.png");
  QFile marker(home.path() + "/firstrun.txt");
  marker.open(QIODevice::WriteOnly);
  marker.close();
  const std::pair<const char*, int> tracks[] = {{"/music/Nightfall Overture.mp3", 245300},
                                                {"/music/Harbour Lights.mp3", 198040},
                                                {"/music/Caf\u00e9 del Norte.mp3", 312870},
                                                {"/music/Slow Rain (Live).mp3", 421005},
                                                {"/music/Last Train Home.mp3", 187500}};
  const char* artists[] = {"Aurelia", "[notag]", "Los Veleros", "The Quiet Hours", "Aurelia"};
  std::vector<TPlaylistItem> items;
  int id = 0;
  for (auto [path, ms] : tracks) {
    TPlaylistItem item;
    item.Text = QString::fromUtf8(path);
    // The columns hold the time text (filled in below), artist, path, milliseconds, index and an
    // empty last column.
    item.ColumnText = {QString(), QString::fromUtf8(artists[id]), QString::fromUtf8(path), QString::number(ms), QString::number(id), QString()};
    // Only the second track, the "[notag]" one, gets image 0; the others get 3.
    item.ImageIndex = id == 1 ? 0 : 3;
    ++id;
    items.push_back(item);
  }
  // Each time text is built from the milliseconds column as m:ss.mmm; for example, 245300 gives
  // "4:05.300" and 421005 gives "7:01.005".
  for (auto& item : items) item.ColumnText[0] = [](int64_t ms) {
    return QString::asprintf("%d:%2.2d.%3.3d", int(ms / 60000), int(ms / 1000 % 60), int(ms % 1000));
  }(item.ColumnText[3].toLongLong());
  // The playlist file is written in the temporary folder before the window is constructed.
  qv::playlist::SaveItemsToFile(home.path() + "/digitalhold.zrc", items);
  Tmaster::SplashTime = 0;
  Tmaster window;
  window.show();
  // ClearAndSelect with Rows highlights the whole second row and nothing else.
  window.mainlist->selectionModel()->select(window.Playlist()->index(1, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The 800 ms wait gives the shown window time to paint before grab(); the result prints "saved"
  // or "failed" and then ends the event loop.
  QTimer::singleShot(800, &window, [&] {
    const bool ok = window.grab().save(out);
    std::printf("%s %s\n", ok ? "saved" : "failed", qPrintable(out));
    app.quit();
  });
  return app.exec();
}
