/*
 * Carries pictures between Qt's clipboard and the program's bitmaps, and reports changes of the
 * contents. Reading goes from the owner's data through a QImage into BitmapOfImage, writing
 * through ImageOfBitmap. Access goes through Clipboard(), which is null without a GUI application;
 * the functions then return false and a watch stays silent.
 */
#include "desktop/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <cstring>

namespace desktop {

namespace {

QClipboard* Clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                      : nullptr;
}

// The picture formats an owner may offer besides Qt's own: those Qt's image readers decode.
QStringList PictureFormats(const QMimeData& data) {
  // Asked of Qt once and kept for later calls.
  static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  QStringList formats;
  for (const QString& format : data.formats()) {
    if (readable.contains(format.toLatin1())) formats << format;
  }
  return formats;
}

}  // namespace

bool ClipboardHoldsPicture() {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return false;
  const QMimeData* data = clipboard->mimeData();
  return data && (data->hasImage() || !PictureFormats(*data).isEmpty());
}

bool ClipboardPicture(platform::Bitmap& bitmap) {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return false;
  // The owner may have gone between the question and the transfer: then nothing decodes.
  QImage picture;
  // Qt's own image comes first. The loop then tries the other formats in the owner's order until
  // one decodes.
  if (data->hasImage()) picture = qvariant_cast<QImage>(data->imageData());
  for (const QString& format : PictureFormats(*data)) {
    if (!picture.isNull()) break;
    picture = QImage::fromData(data->data(format));
  }
  return BitmapOfImage(picture, bitmap);
}

bool PutPictureOnClipboard(const platform::Bitmap& bitmap) {
  QClipboard* clipboard = Clipboard();
  if (!clipboard || bitmap.Empty()) return false;
  clipboard->setImage(ImageOfBitmap(bitmap));
  return true;
}

QImage ImageOfBitmap(const platform::Bitmap& bitmap) {
  if (bitmap.Empty()) return {};
  // This QImage only borrows the surface's rows, so the copy is what lets the result outlive the
  // bitmap.
  return QImage(bitmap.Row(0), bitmap.Width(), bitmap.Height(),
                static_cast<qsizetype>(bitmap.RowBytes()), QImage::Format_BGR888)
      .copy();
}

bool BitmapOfImage(const QImage& image, platform::Bitmap& bitmap) {
  if (image.isNull()) return false;
  // Filled apart and moved over at the end, so a refused size leaves the caller's bitmap as it
  // was.
  platform::Bitmap result;
  if (!result.SetSize(image.width(), image.height())) return false;
  // Transparent parts of a picture are shown on white, as a viewer without transparency would.
  QImage opaque = image;
  if (image.hasAlphaChannel()) {
    opaque = QImage(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
  }
  const QImage rows = opaque.convertToFormat(QImage::Format_BGR888);
  for (int y = 0; y < rows.height(); ++y) {
    // Copies whole rows with their padding, so RowBytes() must not exceed QImage's row length,
    // which is rounded up to 4 bytes: 5 pixels take 15 bytes, padded to 16.
    std::memcpy(result.Row(y), rows.constScanLine(y), result.RowBytes());
  }
  // Looks at the source image, as the converted rows have no colour table. The pixels stay true
  // colour, and the palette is only attached.
  if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
      image.format() == QImage::Format_MonoLSB) {
    std::vector<platform::RGBQUAD> palette;
    for (QRgb c : image.colorTable()) {
      palette.push_back({static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                         static_cast<uint8_t>(qRed(c)), 0});
    }
    result.SetPalette(std::move(palette));
  }
  bitmap = std::move(result);
  return true;
}

TClipboardWatch::TClipboardWatch(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {}

void TClipboardWatch::Watch(bool on) {
  // Repeating the same state does nothing, so a second Watch(true) cannot connect twice and double
  // the calls.
  if (on == watching_) return;
  watching_ = on;
  QClipboard* clipboard = Clipboard();
  if (!on) {
    disconnect(connection_);
    return;
  }
  if (!clipboard) return;
  connection_ = connect(clipboard, &QClipboard::dataChanged, this, [this] {
    if (watching_ && changed_) changed_();
  });
  // Only a picture is announced at the start, whereas the connection above reports changes to
  // contents of any kind.
  if (ClipboardHoldsPicture() && changed_) changed_();
}

}  // namespace desktop
