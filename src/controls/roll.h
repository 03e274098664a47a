// A one-line chooser drawn like a drum seen from the side: the current item in the middle half
// at full size, the previous one squeezed into the top quarter and the next one into the bottom
// quarter. A left click in the upper half rolls the next item into the middle, one in the lower
// half the previous one; the list wraps around at both ends.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace controls {

// The drum's arithmetic (all divisions truncate).
namespace roll {
// The item after and before i in a list of count items, wrapping around.
int After(int i, int count);
int Before(int i, int count);
// Each band bitmap is the control's width and half its height.
int BandHeight(int controlHeight);
// A roll draws 2 x (band height / 2) frames.
int FrameCount(int controlHeight);
// Where each band is shown on a control of width x height: the previous band stretched into
// the top quarter, the next band into the bottom quarter, the current band unscaled at a
// quarter of the height.
QRect PrevBandRect(int width, int height);
QRect NextBandRect(int width, int height);
QPoint CurrentBandOrigin(int height);
// The top-left corner of a text of textWidth x textHeight centred at y in a band of a control
// of width; the raised copy goes one pixel right and down.
QPoint TextOrigin(int width, int y, int textWidth, int textHeight);
}  // namespace roll

class TRoll : public QWidget {
  Q_OBJECT

 public:
  explicit TRoll(QWidget* parent = nullptr);

  QStringList Items() const { return items_; }
  void SetItems(const QStringList& items);  // no repaint, no new check of the index
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int value);  // wraps; does not repaint by itself
  int PrevIndex() const { return prevIndex_; }
  int NextIndex() const { return nextIndex_; }

  // The texts' face and colour; both repaint.
  QFont Font() const { return font_; }
  void SetFont(const QFont& font);
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& color);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  bool Text3d() const { return text3d_; }
  void SetText3d(bool on);
  QColor Text3dColor() const { return text3dColor_; }
  void SetText3dColor(const QColor& color);

  // The two animations; each ends with the index one further.
  void RollToNext();
  void RollToPrevious();

  // The least time a frame of a roll stays on the screen, so that the motion can be seen; a roll
  // never takes longer than kMaxRollMs (late frames are left out, the last one always drawn).
  int FrameIntervalMs = 4;
  static constexpr int kMaxRollMs = 200;

 signals:
  void MouseDown(Qt::MouseButton button, QPoint at);
  void MouseUp(Qt::MouseButton button, QPoint at);
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // What the three bands show: an item in each (or -1 for none) at one vertical centre.
  struct TFrame {
    int prev = -1, current = -1, next = -1;
    int y = 0;
  };
  void SizeBands();
  void DrawItemText(QImage& band, int item, int y) const;
  void ShowBands(QPainter& painter) const;
  void Animate(bool toNext);
  QString Item(int index) const;

  QStringList items_;
  int itemIndex_ = 0;
  int prevIndex_ = 0;
  int nextIndex_ = 0;
  QFont font_;
  QColor fontColor_ = QColor(0, 255, 0);
  QColor color_ = Qt::black;
  bool text3d_ = true;
  QColor text3dColor_ = QColor(192, 192, 192);
  QImage prevBand_, currentBand_, nextBand_;
  bool animating_ = false;
  TFrame frame_;  // while animating_: the frame being shown
  bool pressed_ = false;
};

}  // namespace controls
