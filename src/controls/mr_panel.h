// The program's panel: bevels and border lines on chosen sides, a border colour, a caption placed
// vertically, the control hooks, and files dropped on it.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "controls/control_hooks.h"

namespace controls {

enum class TPanelBevel { bvNone, bvLowered, bvRaised };
enum class TVerticalAlignment { vaTop = 0, vaCenter = 1, vaBottom = 2 };

class TMRPanel : public QWidget {
 public:
  explicit TMRPanel(QWidget* parent = nullptr);

  TControlHooks& Hooks() { return *hooks_; }

  // Each setter repaints when the value changes; those that change the frame also set the
  // contents margins, so children laid out in the panel start inside the frame.
  void SetBevelOuter(TPanelBevel bevel);
  void SetBevelInner(TPanelBevel bevel);
  void SetBevelWidth(int width);
  void SetBorderWidth(int width);
  void SetBevelSides(TSides sides);
  void SetBorderSides(TSides sides);
  void SetBorderColor(const QColor& color);
  void SetColor(const QColor& color);
  void SetCaption(const QString& caption);
  void SetAlignment(Qt::Alignment horizontal);  // Qt::AlignLeft, AlignRight or AlignHCenter
  void SetVerticalAlignment(TVerticalAlignment alignment);

  TPanelBevel BevelOuter() const { return bevelOuter_; }
  TPanelBevel BevelInner() const { return bevelInner_; }
  int BevelWidth() const { return bevelWidth_; }
  int BorderWidth() const { return borderWidth_; }
  TSides BevelSides() const { return bevelSides_; }
  TSides BorderSides() const { return borderSides_; }
  QColor BorderColor() const;  // the palette's button face until set
  QColor Color() const;        // the palette's button face until set
  QString Caption() const { return caption_; }
  Qt::Alignment Alignment() const { return alignment_; }
  TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }

  // The area children are laid out in: the widget less the border lines and the frames.
  QRect ClientRect() const;

  // Local files dropped on the panel, in the order the drag gave them; accepted only when set.
  // Folders come as they are (the handler decides); URLs that are no local file are left out,
  // and a drag with none but those is refused.
  std::function<void(TMRPanel* sender, const QStringList& files)> OnDroped;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FrameChanged();
  QMargins FrameMargins() const;

  TControlHooks* hooks_;
  TPanelBevel bevelOuter_ = TPanelBevel::bvRaised;
  TPanelBevel bevelInner_ = TPanelBevel::bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TSides bevelSides_ = kAllSides;
  TSides borderSides_ = 0;
  QColor borderColor_;  // invalid: the button face colour
  QColor color_;        // invalid: the button face colour
  QString caption_;
  Qt::Alignment alignment_ = Qt::AlignHCenter;
  TVerticalAlignment verticalAlignment_ = TVerticalAlignment::vaCenter;
};

}  // namespace controls
