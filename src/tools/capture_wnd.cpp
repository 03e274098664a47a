/*
 * Lets the user pick a target window with the mouse, choose a destination in the roll and start
 * captures from the toolbar. A press on a picker starts a timer that keeps HoverWindow and the
 * highlight frame up to date; the release ends the pick and stores TargetWindow, which the toolbar
 * buttons reuse. Each capture command sets WithFrame and then calls RunCapture, which works from
 * that, the options and the roll's current entry. PickIdle and PickBusy keep picks from
 * overlapping. Closing only hides the window, so TCaptureTool keeps one instance for all showings.
 */
#include "tools/capture_wnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "tools/capture_opts.h"

namespace tools {

namespace {

constexpr int kDefaultWidth = 364;
constexpr int kDefaultHeight = 150;
constexpr const char* kPickerHint = "Press the right button to turn off hints";

QPushButton* ToolButton(QWidget* parent, TCaptureIcon icon, const char* hint) {
  auto* button = new QPushButton(parent);
  button->setIcon(QIcon(CaptureIcon(icon)));
  button->setIconSize(QSize(24, 24));
  button->setToolTip(hint);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// Hands the new picture back through the image reference, so the caller can attach its mouse
// callbacks. The picture gets its size later, in MRPanel3Resize.
controls::TMRPanel* PickerPanel(QWidget* parent, TPickImage*& image, TCaptureIcon icon,
                                const char* imageHint) {
  auto* panel = new controls::TMRPanel(parent);
  panel->SetBevelInner(controls::TPanelBevel::bvRaised);
  panel->SetBevelWidth(6);
  panel->SetBorderWidth(3);
  panel->setToolTip(kPickerHint);
  image = new TPickImage(panel);
  image->setPixmap(CaptureIcon(icon));
  image->setToolTip(imageHint);
  return panel;
}

}  // namespace

TCWnd::TCWnd(TCaptureContext context)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(context) {
  setObjectName("CWnd");
  setWindowTitle("Capture");
  highlight_ = new THighlightFrame(this);
  BuildToolbar();
  BuildRoll();
  resize(kDefaultWidth, kDefaultHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  pickTimer_.setInterval(kPickStepMs);
  connect(&pickTimer_, &QTimer::timeout, this, [this] { PickStep(); });
  FormCreate();
  // Qt holds back the resize event of a window that is not shown yet, so the first layout is done
  // by hand.
  FormResize();
}

TCWnd::~TCWnd() {
  pickTimer_.stop();
  // The options window tells this window when it goes: it goes while this one is still whole,
  // not later among the children Qt deletes after this destructor.
  delete options_.data();
}

void TCWnd::BuildToolbar() {
  MRPanel3 = new controls::TMRPanel(this);
  MRPanel3->setObjectName("MRPanel3");
  MRPanel3->SetBevelWidth(2);
  MRPanel3->SetBevelSides(controls::sdLeft | controls::sdTop | controls::sdRight);
  MRPanel3->SetBorderColor(Qt::black);
  // However far the toolbar is dragged up, its sizing edge remains and can be used to pull it down
  // again.
  MRPanel3->setMinimumHeight(kSizingEdge);
  MRPanel3->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu1 = new QMenu(this);
  connect(PopupMenu1->addAction("About"), &QAction::triggered, this, [this] { About1Click(); });
  connect(PopupMenu1->addAction("close"), &QAction::triggered, this, [this] { Close1Click(); });
  connect(MRPanel3, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupMenu1->popup(MRPanel3->mapToGlobal(at)); });

  SelectPanel = PickerPanel(MRPanel3, Image1, TCaptureIcon::PickTarget,
                            "Sets the window you are going to capture: Press the left mouse, "
                            "hold It, move the cursor, and release");
  SelectPanel->setObjectName("SelectPanel");
  CapturePanel = PickerPanel(MRPanel3, Image2, TCaptureIcon::PickAndCapture,
                             "Captures a window: press the left mouse button, hold It, move to "
                             "the location,  and release");
  CapturePanel->setObjectName("CapturePanel");
  // Both pickers start a pick in the same way and differ on release: Image1 only sets the target,
  // while Image2 captures it as well.
  Image1->OnMouseDown = [this](Qt::MouseButton b) { ABitbtn1MouseDown(b); };
  Image1->OnMouseUp = [this](Qt::MouseButton b) { ABitbtn1MouseUp(b); };
  Image2->OnMouseDown = [this](Qt::MouseButton b) { Image2MouseDown(b); };
  Image2->OnMouseUp = [this](Qt::MouseButton b) { Image2MouseUp(b); };

  BitBtn1 = ToolButton(MRPanel3, TCaptureIcon::Window, "Captures  (or recaptures) ");
  bitbtn2 = ToolButton(MRPanel3, TCaptureIcon::Client,
                       "Captures or recaptures ( inside the windows frame)");
  BitBtn3 = ToolButton(MRPanel3, TCaptureIcon::Screen, "Capture the screen");
  BitBtn4 = ToolButton(MRPanel3, TCaptureIcon::Repaint, "Repaints last captured area.");
  BitBtn5 = ToolButton(MRPanel3, TCaptureIcon::Options, "capture options");
  // The handler names do not follow the button names, so these connections are the place to look
  // up which button does what.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { MinBtnClick(); });
  connect(bitbtn2, &QPushButton::clicked, this, [this] { bitbtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { ABitbtn2Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });

  // Dragging the toolbar's lower edge changes its height without resizing the window, so
  // resizeEvent does not run. The hook therefore arranges the cells and also moves the bevel and
  // the roll.
  MRPanel3->Hooks().OnResize = [this](QWidget*) {
    MRPanel3Resize();
    LayOutBelowToolbar();
  };
  MRPanel3->Hooks().OnNCHitTest = [this](QWidget* sender, QPoint at, int result) {
    return MRPanel3NCHitTest(sender, at, result);
  };

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::Panel);
  Bevel1->setFrameShadow(QFrame::Raised);
}

void TCWnd::BuildRoll() {
  Roll1 = new controls::TRoll(this);
  Roll1->setObjectName("Roll1");
  // The order matters: RunCapture passes the index of the current entry to RunDestination, which
  // switches on it. A moved or inserted entry needs the same change in the case values there.
  Roll1->SetItems({"Save as Temporary File + Add Link", "Save + Add Link", "Save", "Clipboard",
                   "Print", "Print To Fit"});
  QFont font("Times New Roman");
  font.setPixelSize(13);
  font.setBold(true);
  font.setStyleHint(QFont::Serif);
  Roll1->SetFont(font);
  Roll1->SetFontColor(Qt::white);
  Roll1->SetColor(Qt::black);
  Roll1->SetText3d(true);
  Roll1->SetText3dColor(palette().color(QPalette::Dark));
  Roll1->SetItemIndex(0);
  Roll1->setToolTip("Press the Left Button to roll this list");
}

// ---- settings ----

void TCWnd::FormCreate() {
  // Read once per instance, from the constructor. Later showings go on with the values held in
  // memory.
  const platform::Profile settings = context_.Host.SettingsFile().Snapshot();
  OptSetFocus = settings.ReadBool(kSection, "SetFocus", false);
  OptHide = settings.ReadBool(kSection, "Hide", false);
  OptDelay = settings.ReadInteger(kSection, "Delay", 0);
  PickIdle = true;
}

void TCWnd::closeEvent(QCloseEvent* event) {
  // The options window copies each change into these fields at once, so they are up to date here
  // although that window is closed only afterwards.
  context_.Host.SettingsFile().WriteAll([this](platform::Profile& file) {
    file.WriteBool(kSection, "SetFocus", OptSetFocus);
    file.WriteBool(kSection, "Hide", OptHide);
    file.WriteInteger(kSection, "Delay", OptDelay);
  });
  if (OptionsOpen && options_) options_->close();
  // Hidden, not destroyed: the next Tools command shows this window again.
  event->accept();
}

void TCWnd::Close1Click() {
  close();
}

void TCWnd::About1Click() {
  platform::services().ShowMessage("Grabbit\nVersion 1.1.32");
}

void TCWnd::CreateOptionsWindow() {
  // An options window that is merely hidden still counts as open and is used again. One that has
  // been closed has cleared OptionsOpen, so a new one is made even if the old object has not been
  // deleted yet.
  if (!OptionsOpen || !options_) options_ = new TCwndOpts(*this);
}

void TCWnd::BitBtn5Click() {
  CreateOptionsWindow();
  options_->show();
  options_->raise();
  options_->activateWindow();
}

// ---- layout ----

void TCWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TCWnd::FormResize() {
  // The toolbar takes the upper half again on each resize of the window, whatever height it was
  // dragged to. At the default 364 x 150 it is 75 high, the bevel starts at y = 75, and the roll
  // starts at 83 with a height of 67.
  MRPanel3->setGeometry(0, 0, width(), height() / 2);
  // Called directly as well, because the toolbar's resize hook does not run when its size stays
  // the same.
  LayOutBelowToolbar();
}

void TCWnd::LayOutBelowToolbar() {
  // QRect::bottom() is the last row inside the rectangle, hence the + 1.
  const int top = MRPanel3->geometry().bottom() + 1;
  Bevel1->setGeometry(0, top, width(), 8);
  Roll1->setGeometry(0, top + 8, width(), std::max(0, height() - top - 8));
}

void TCWnd::MRPanel3Resize() {
  // Seven equal cells: a width of 364 gives 52 each. The division rounds down, so up to six pixels
  // stay free on the right, as with 370.
  const int cell = MRPanel3->width() / 7;
  const int h = MRPanel3->height();
  int left = 0;
  for (QWidget* w : {static_cast<QWidget*>(SelectPanel), static_cast<QWidget*>(CapturePanel),
                     static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(bitbtn2),
                     static_cast<QWidget*>(BitBtn3), static_cast<QWidget*>(BitBtn4),
                     static_cast<QWidget*>(BitBtn5)}) {
    // The lowest pixels stay free, so the toolbar's sizing edge can be reached.
    w->setGeometry(left, 0, cell, std::max(0, h - kSizingEdge));
    left += cell;
  }
  for (controls::TMRPanel* panel : {SelectPanel, CapturePanel}) {
    QWidget* image = panel == SelectPanel ? static_cast<QWidget*>(Image1) : Image2;
    // Done after the panels have their new size, since the picture fills the area inside the
    // panel's bevel and border.
    image->setGeometry(panel->ClientRect());
  }
}

int TCWnd::MRPanel3NCHitTest(QWidget* sender, QPoint clientPos, int result) {
  // With a height of 75, rows 72 to 74 answer HTBOTTOM and so act as the lower sizing border;
  // higher rows keep the result they came with.
  if (clientPos.y() > sender->height() - kSizingEdge) return controls::HTBOTTOM;
  return result;
}

void TCWnd::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Both resize handlers run once more, as after a change of width.
  resize(width() - 1, height());
  resize(width() + 1, height());
}

void TCWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    SelectPanel->repaint();
    CapturePanel->repaint();
  }
}

// A free spot of the window drags it, as its caption would.
void TCWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The window system does the dragging where it can. The fields below serve only when it refuses,
  // and mouseMoveEvent then moves the window itself.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  // Measured from the frame's corner because move() places the frame. An offset from the client
  // area would make the window jump by the height of its caption.
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TCWnd::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void TCWnd::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

// ---- picking ----

bool TCWnd::CanCapture() {
  if (context_.Screen.Available()) return true;
  platform::services().Beep();
  // The beep comes with every refused attempt, the explanation only with the first.
  if (!toldUnavailable_) {
    toldUnavailable_ = true;
    platform::services().ShowMessage(context_.Screen.UnavailableText());
  }
  return false;
}

void TCWnd::StartPick() {
  if (!CanCapture()) return;
  HighlightRect = QRect();
  // Must be cleared before PickStep, which returns at once while PickIdle is set.
  PickIdle = false;
  // Forgetting the last window makes the first step see a change, so the frame appears even over
  // the window that was picked last time.
  PrevHoverWindow = desktop::kNoWindow;
  // The first step runs directly, so the frame does not wait for the timer's first tick.
  PickStep();
  pickTimer_.start();
}

void TCWnd::PickStep() {
  if (PickIdle) return;
  desktop::TScreenCapture& screen = context_.Screen;
  // The highlight frame's own window is left out of the search; otherwise the frame could be found
  // instead of the window it marks.
  HoverWindow =
      screen.WindowAt(screen.PointerPosition(), {desktop::TWindowId(highlight_->winId())});
  // The frame and the title are redone only when the pointer enters another window, not on each
  // tick.
  if (HoverWindow != PrevHoverWindow) {
    HighlightRect = screen.WindowRect(HoverWindow);
    highlight_->ShowAround(HighlightRect);
    setWindowTitle("#" + QString::number(HoverWindow));
  }
  PrevHoverWindow = HoverWindow;
}

// Leaves PickBusy set. The caller clears it when it has finished with the returned window; until
// then both pickers refuse new presses.
desktop::TWindowId TCWnd::EndPick() {
  PickIdle = true;
  pickTimer_.stop();
  PickBusy = true;
  desktop::TScreenCapture& screen = context_.Screen;
  // Looked up afresh, because the pointer may have moved on since the last timer tick.
  const desktop::TWindowId w =
      screen.WindowAt(screen.PointerPosition(), {desktop::TWindowId(highlight_->winId())});
  // Hidden before the caller goes on, so that the frame is not on the screen when Image2MouseUp
  // captures.
  highlight_->hide();
  setWindowTitle("Selected #" + QString::number(w));
  return w;
}

void TCWnd::ABitbtn1MouseDown(Qt::MouseButton button) {
  if (button == Qt::RightButton || PickBusy || !PickIdle) return;
  StartPick();
}

void TCWnd::Image2MouseDown(Qt::MouseButton button) {
  ABitbtn1MouseDown(button);
}

void TCWnd::ABitbtn1MouseUp(Qt::MouseButton button) {
  // A release without a pick going on (it was refused) picks nothing.
  if (button == Qt::RightButton || PickBusy || PickIdle) return;
  TargetWindow = EndPick();
  PickBusy = false;
}

void TCWnd::Image2MouseUp(Qt::MouseButton button) {
  if (button == Qt::RightButton || PickBusy || PickIdle) return;
  const desktop::TWindowId w = EndPick();
  // RunDestination reads WithFrame during the capture, so it has to be set before RunCapture. True
  // takes the whole window, false only its client area.
  WithFrame = true;
  // PickBusy stays set during this call, which may process events while it waits out the delay. A
  // press on a picker in that time starts nothing.
  RunCapture(w);  // shows its own errors
  TargetWindow = w;
  PickBusy = false;
}

// ---- the capture commands ----

void TCWnd::MinBtnClick() {
  if (!CanCapture()) return;
  // Nothing may have been picked yet, or the picked window may have closed since, so the target is
  // tested on each click.
  if (TargetWindow == desktop::kNoWindow || !context_.Screen.IsWindow(TargetWindow)) {
    platform::services().Beep();
    return;
  }
  WithFrame = true;
  RunCapture(TargetWindow);
}

void TCWnd::bitbtn2Click() {
  if (!CanCapture()) return;
  if (TargetWindow == desktop::kNoWindow || !context_.Screen.IsWindow(TargetWindow)) {
    platform::services().Beep();
    return;
  }
  WithFrame = false;
  RunCapture(TargetWindow);
}

void TCWnd::BitBtn3Click() {
  if (!CanCapture()) return;
  WithFrame = true;
  const desktop::TWindowId w = context_.Screen.RootWindow();
  RunCapture(w);
  // The screen becomes the target too: a click on BitBtn1 afterwards captures the whole screen
  // again.
  TargetWindow = w;
}

void TCWnd::ABitbtn2Click() {
  // Without a target this does nothing and gives no sound, unlike the capture buttons.
  if (TargetWindow != desktop::kNoWindow) context_.Screen.Repaint(TargetWindow);
}

// ---- the program's tool ----

TCaptureTool::TCaptureTool(desktop::TMainWindowServices& host, image::TTempFiles& tempFiles,
                           image::TSharedDialogs& dialogs,
                           std::unique_ptr<desktop::TScreenCapture> screen)
    : screen_(std::move(screen)),
      window_(std::make_unique<TCWnd>(TCaptureContext{host, tempFiles, dialogs, *screen_})) {}

TCaptureTool::~TCaptureTool() = default;

void TCaptureTool::CreateOptionsWindow() {
  window_->CreateOptionsWindow();
}

void TCaptureTool::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
  // The roll is made one pixel narrower and FormResize sets it back to full width. It thus goes
  // through a change of size on each showing, even when the window's size is unchanged.
  window_->Roll1->resize(window_->Roll1->width() - 1, window_->Roll1->height());
  window_->FormResize();
  // The note comes after the window is on the screen, and once for each TCaptureTool.
  if (desktop::WaylandSession() && !toldWayland_) {
    toldWayland_ = true;
    platform::services().ShowMessage(kWaylandNote);
  }
}

void TCaptureTool::Close() {
  // Hiding sends no close event, so closeEvent does not run and an open options window is kept.
  // CreateOptionsWindow finds it again with OptionsOpen still set.
  if (TCwndOpts* options = window_->OptionsWindow()) options->hide();
  window_->Highlight()->hide();
  window_->hide();
}

}  // namespace tools
