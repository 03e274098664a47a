// The system clipboard's picture as the program's surfaces see it. Any image format the
// clipboard's owner offers (image/png, image/bmp, application/x-qt-image, ...) counts as one.
#pragma once

#include <QImage>
#include <QObject>
#include <functional>

#include "platform/gdi/bitmap.h"

namespace desktop {

// The clipboard offers a picture.
bool ClipboardHoldsPicture();
// The clipboard's picture in bitmap, true colour; false (bitmap unchanged) when there is none, it
// could not be read (its owner went away) or it is beyond the picture limits.
bool ClipboardPicture(platform::Bitmap& bitmap);
// Puts a copy of the surface on the clipboard; false for an empty surface.
bool PutPictureOnClipboard(const platform::Bitmap& bitmap);

// The surface and a picture of the same pixels, converted both ways.
QImage ImageOfBitmap(const platform::Bitmap& bitmap);  // a deep copy
bool BitmapOfImage(const QImage& image, platform::Bitmap& bitmap);

// Tells changed() of every change of the clipboard's contents while it is watching (also changes
// the program makes itself). Watch(true) while the clipboard holds a picture tells at once, as
// a new watcher is told of what is there when it starts.
class TClipboardWatch : public QObject {
 public:
  explicit TClipboardWatch(std::function<void()> changed, QObject* parent = nullptr);
  void Watch(bool on);
  bool Watching() const { return watching_; }

 private:
  std::function<void()> changed_;
  QMetaObject::Connection connection_;
  bool watching_ = false;
};

}  // namespace desktop
