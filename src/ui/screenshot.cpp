/*
 * Produces the two screenshots. screenshotMode builds a main window with a sample input, an output
 * folder and focus on the Convert button, and gives it up to half a second to draw. It then saves
 * the picture from captureWindow and a copy scaled to the size from smallScreenshotSize.
 * captureWindow prefers a screen grab that includes the frame and falls back to the window's own
 * drawing, then draws the web address over the picture.
 */
#include "ui/screenshot.h"

#include "i18n/product.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "settings/format_lists.h"
#include "ui/gui_context.h"
#include "ui/main_window.h"
#include "ui/window_images.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

constexpr int kJpegQuality = 90;
constexpr int kSmallWidth = 180;

}  // namespace

QSize smallScreenshotSize(QSize outer) {
  // A size with no width or no height gives an empty size.
  if (outer.width() <= 0 || outer.height() <= 0) return QSize();
  const double ratio = static_cast<double>(outer.width()) / outer.height();
  // For example, 520×300 gives a ratio of 1.733, and 180 / 1.733 = 103.85 rounds to 104.
  return QSize(kSmallWidth, static_cast<int>(std::lround(kSmallWidth / ratio)));
}

QImage captureWindow(QWidget& window) {
  const QRect frame = window.frameGeometry();
  QPixmap shot;
  // A screen grab shows the frame the window manager drew; where the platform cannot grab the
  // screen, the window draws itself without a frame.
  if (QScreen* screen = window.screen(); screen != nullptr && window.isVisible()) {
    shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  }
  // The screen grab is kept only when its size in window units equals the frame; a null or
  // mismatched grab is replaced by the window's own drawing.
  if (shot.isNull() || shot.deviceIndependentSize().toSize() != frame.size()) shot = window.grab();

  // On a scaled screen the picture keeps every device pixel; the drawing below works in the
  // window's own units, as the window does.
  QImage image(shot.size(), QImage::Format_RGB32);
  image.setDevicePixelRatio(shot.devicePixelRatio());
  // The white fill shows wherever the pixmap leaves the image uncovered.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawPixmap(0, 0, shot);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  font.setStyleStrategy(QFont::PreferQuality);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::TransparentMode);
  const QString website = QString::fromLatin1(product::kWebsite);
  const int textWidth = painter.fontMetrics().horizontalAdvance(website);
  // The size is in window units, so the text box below is placed the same way at any pixel ratio.
  const QSize size = image.deviceIndependentSize().toSize();
  // The text ends 35 units from the right edge and its top is 26 units above the bottom; for
  // example, text 100 units wide in a 512-unit-wide picture starts at x = 512 - 35 - 100 = 377.
  const QRect textBox(size.width() - 35 - textWidth, size.height() - 26, textWidth,
                      painter.fontMetrics().height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, website);
  painter.end();
  return image;
}

void screenshotMode(GuiContext& context, const QString& folderPath) {
  // Without a folder the pictures go into the current folder: the program's own folder is an
  // installation folder.
  QString folder = folderPath.isEmpty() ? platform::currentFolder() : folderPath;
  folder = platform::withTrailingSeparator(folder);
  // A missing folder returns before the mode is set or any window is built.
  if (!platform::isFolder(folder)) return;

  // The flag is set before the main window is constructed.
  context.screenshotMode = true;
  MainWindow window(context);
  window.move(400, 400);
  window.resize(510, 260 + window.menuBarHeight());
  window.activateWindow();
  startMainWindow(window);

  const QStringList& formats = inputFormatList();
  // qMax keeps the bound at 1 or more; with an empty list, value() gives an empty extension.
  const QString extension = formats.value(QRandomGenerator::global()->bounded(qMax(1, int(formats.size()))));
  window.inputEdit()->setText(QStringLiteral("/images/lumavane.") + extension);
  QComboBox* folders = window.outputFolderList();
  folders->addItem(setIcon(context, ImageSetName::MenuIcons, QStringLiteral("FavFolder")),
                   QStringLiteral("/converted/"));
  folders->setCurrentIndex(folders->count() - 1);
  window.outputFormatList()->setFocus();
  folders->setFocus();
  // Focus ends on the Convert button.
  window.convertButton()->setFocus();

  QEventLoop loop;
  // The loop ends after half a second, or earlier when the window asks to quit; a window that is
  // no longer visible by then gets no pictures.
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  QObject::connect(&window, &MainWindow::quitRequested, &loop, &QEventLoop::quit);
  loop.exec();
  if (!window.isVisible()) return;

  const QImage image = captureWindow(window);
  image.save(folder + QStringLiteral("quillet1.jpg"), "JPG", kJpegQuality);
  const QImage small =
      image.scaled(smallScreenshotSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  small.save(folder + QStringLiteral("quillet1x.jpg"), "JPG", kJpegQuality);
}
