#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/frame_list_model.h"
#include "desktop/fitted_label.h"
#include "desktop/fonts.h"
#include "platform/avifile/avifile.h"

namespace ui {

namespace {

constexpr int kListPanelWidth = 103;
constexpr int kSizingEdge = 8;  // the list panel's edges that resize it

const char* const kListHint =
    "To add an image go to the \"Project\" menu\n\nButtons will represent the images files used "
    "to create the AVI\nThe top button will represent the first frame\nTo mult-select: Hold down "
    "the shift or ctrl key \nTo move your selection: press the right mouse button";
const char* const kPreviewHint =
    "This displays the images used to create the AVI.\nTo copy the image use the \"Image\" "
    "menu.\nor press the right mouse button";
const char* const kFlipHint = "This sets the number of flips for the selected image(s).";
const char* const kSpinHint = "This Cycles Though the Images ( in the list above)";

}  // namespace

TAVIListWnd::TAVIListWnd(TMainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent),
      setup_(std::move(setup)),
      services_(this),
      fileDialogs_(this),
      profile_(setup_.SettingsFile,
               [](const std::string& message) { platform::services().ShowMessage(message); }),
      tempFiles_(".BMP",
                 setup_.RecoveryFolder.empty() ? image::TempBaseFolder() : setup_.RecoveryFolder) {
  setWindowTitle("Reelsmith");
  // First, as it sets the application's style, which every widget made afterwards takes.
  hints_ = new THints(this);
  if (setup_.InstallDesktopServices) {
    servicesGuard_ = std::make_unique<platform::ScopedServices>(services_);
    dialogsGuard_ = std::make_unique<platform::ScopedFileDialogs>(fileDialogs_);
  }
  // 1. The AVI file services.
  platform::AVIFileInit();
  // 2. The handle other windows are owned by (dialog owner of the builds).
  dialogOwner_ = std::make_unique<platform::Window>(this);
  // 3. The two image objects; the display one reports into NumberLabel (set once it exists).
  const image::TImageContext context{tempFiles_, settings_.JPEG, random_};
  display_ = std::make_unique<image::TDIBObject>(context);
  build_ = std::make_unique<image::TDIBObject>(context);
  // 5. Temporary images as bitmaps, JPEG quality 100, until the settings say otherwise.
  tempFiles_.TempFileExt = ".BMP";
  settings_.JPEG.JPEGEncodeSettings.Quality = 100;

  // The list panel and the black preview cover the whole client area; the menu bar and the
  // build panel keep the desktop's colours.
  client_ = new QWidget(this);
  setCentralWidget(client_);
  BuildListPanel();
  DPanel = new TPreview(*display_, *this, client_);
  DPanel->setToolTip(kPreviewHint);
  display_->StatusControl = DPanel->NumberLabel();
  imageCommands_ = std::make_unique<TImageCommands>(*DPanel, dialogs_, *this);
  toolHost_ = std::make_unique<TToolHost>(*this);
  clipboardWatch_ = std::make_unique<desktop::TClipboardWatch>([this] { PasteClipboardImage(-1); });
  caption_ = std::make_unique<desktop::TWindowCaption>(this);
  BuildBuildPanel();
  BuildMenus();
  BuildPopupMenus();

  // 4. Files dropped from a file manager, on either side or anywhere else.
  setAcceptDrops(true);
  for (controls::TMRPanel* panel : {ListPanel, static_cast<controls::TMRPanel*>(DPanel)}) {
    panel->OnDroped = [this](controls::TMRPanel*, const QStringList& files) {
      if (busy_ || importing_) return;
      std::vector<std::string> paths;
      for (const QString& f : files) paths.push_back(f.toStdString());
      AddDroppedFiles(paths);
    };
  }
  // 6. Hints after 500 ms (the pause itself was set before the widgets were made).
  LBEdit1->setToolTip(kListHint);
  FlipSpin->setToolTip(kFlipHint);
  DPanel->FPSLabel()->setToolTip("Flips Per Second for the AVI");
  DPanel->FPSSpin()->setToolTip("Flips Per Second for the AVI");
  const std::array<const char*, 7> makeHints{"Make an AVI by the format of the first image.",
                                             "Make Monochrome AVI",
                                             "Make 16 Color AVI",
                                             "Make 256 Color AVI",
                                             "Make True Color AVI",
                                             "Make True Color AVI",
                                             "Make True Color AVI"};
  for (size_t i = 0; i < makeHints.size(); ++i) {
    DPanel->MakeButtons()[i]->setToolTip(makeHints[i]);
  }
  // The rate box is the frame rate option.
  connect(DPanel->FPSSpin(), &QSpinBox::valueChanged, this, [this](int fps) {
    settings_.FPS = fps;
    ShowDuration();
    ShowLength();
  });
  // 7. The build's creation values, owned by this window.
  buildSettings_ = engine::TBuildSettings{};
  buildSettings_.DialogOwner = dialogOwner_.get();
  // 8. The progress labels in the build's order.
  progress_ = std::make_unique<engine::TBuildProgress>(
      engine::TBuildProgress{*FileNameLabel, *BuildNumberLabel, *DecodeLabel, *CommentLabel,
                             *FileSizeLabel, *PaletteLabel, *BuildGauge});
  // 9. The settings file.
  LoadSettings();
  ShowLength();
  // The private folder is in use for as long as this window lives; with a state folder its
  // record follows every change.
  if (!tempFiles_.PrivateFolder().empty())
    alive_ = engine::TLivenessLock::Take(tempFiles_.PrivateFolder());
  if (alive_ && !setup_.RecoveryFolder.empty()) {
    autosave_ = std::make_unique<desktop::TAutosave>(
        frameList_, tempFiles_.PrivateFolder() + engine::kRecordFileName, [this] {
          return engine::SnapshotRecord(frameList_, DPanel->FPSSpin()->value(),
                                        tempFiles_.TempFolder());
        });
    connect(DPanel->FPSSpin(), &QSpinBox::valueChanged, this, [this] { autosave_->Schedule(); });
  }
}

TAVIListWnd::~TAVIListWnd() {
  // A window destroyed without a close event (tests, the end of the program) still leaves the
  // AVI services and its temporary images as closing would.
  if (!closed_) {
    platform::AVIFileExit();
    tempFiles_.DeleteTempFiles();
  }
  autosave_.reset();  // it listens to the list
  frameList_.Clear();
  // The panels use the window's members (the box's model listens to the frame list, the preview
  // to the display object), which as members would go before the child widgets: the panels go
  // first.
  delete takeCentralWidget();
  client_ = nullptr;
  LBEdit1 = nullptr;
  DPanel = nullptr;
}

void TAVIListWnd::BuildListPanel() {
  ListPanel = new controls::TMRPanel(client_);
  ListPanel->resize(kListPanelWidth, ListPanel->height());
  ListPanel->SetBevelOuter(controls::TPanelBevel::bvNone);
  ListPanel->SetBevelInner(controls::TPanelBevel::bvLowered);
  ListPanel->SetBevelWidth(2);
  ListPanel->SetBorderWidth(1);
  auto* column = new QVBoxLayout(ListPanel);
  column->setContentsMargins(0, 0, 0, 0);  // the panel's frame is its margin
  column->setSpacing(0);

  LBEdit1 = new controls::TLBEdit(frameList_, ListPanel);
  LBEdit1->setObjectName("LBEdit1");
  LBEdit1->setFrameShape(QFrame::NoFrame);
  LBEdit1->setFont(desktop::BoldSans(12));
  LBEdit1->ExtraHeight = 10;
  LBEdit1->BTNBorderWidth = 0;
  LBEdit1->SetShowItems(true);
  LBEdit1->SetShowIndex(true);
  QPalette face = LBEdit1->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  LBEdit1->setPalette(face);
  LBEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  column->addWidget(LBEdit1, 1);

  LengthLabel = new QLabel(ListPanel);
  LengthLabel->setObjectName("LengthLabel");
  LengthLabel->setAlignment(Qt::AlignCenter);
  LengthLabel->setWordWrap(true);  // the narrow panel breaks it after the comma
  column->addWidget(LengthLabel);

  Bevel1 = new QFrame(ListPanel);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Raised);
  Bevel1->setFixedHeight(4);
  column->addWidget(Bevel1);

  SpinButton1 = new QWidget(ListPanel);
  SpinButton1->setFixedHeight(32);
  SpinButton1->setToolTip(kSpinHint);
  auto* pair = new QVBoxLayout(SpinButton1);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->setSpacing(0);
  SpinUp = new QToolButton(SpinButton1);
  SpinUp->setArrowType(Qt::UpArrow);
  SpinDown = new QToolButton(SpinButton1);
  SpinDown->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {SpinUp, SpinDown}) {
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setToolTip(kSpinHint);
    pair->addWidget(b);
  }
  column->addWidget(SpinButton1);

  FrameLabel = new desktop::TFittedLabel("Frame Duration:", desktop::BoldSerif(12), ListPanel);
  column->addWidget(FrameLabel);
  // What the count lasts, right under "#N Flips:" and over the box, which stays at the bottom.
  DurationLabel = new QLabel(ListPanel);
  DurationLabel->setObjectName("DurationLabel");
  DurationLabel->setAlignment(Qt::AlignCenter);
  DurationLabel->setWordWrap(true);
  column->addWidget(DurationLabel);

  FlipSpin = new QSpinBox(ListPanel);
  FlipSpin->setRange(1, 1000000);
  FlipSpin->setValue(1);
  FlipSpin->setFixedHeight(24);
  column->addWidget(FlipSpin);

  // The box's own edit: its text changes also when it holds no number.
  connect(FlipSpin->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
          [this] { FlipSpinChange(); });
  connect(FlipSpin, &QSpinBox::valueChanged, this, [this] { ShowDuration(); });
  // The movie's length follows the rows the box shows, once per turn of the event loop however
  // many changes came.
  auto* lengthTimer = new QTimer(this);
  lengthTimer->setSingleShot(true);
  lengthTimer->setInterval(0);
  connect(lengthTimer, &QTimer::timeout, this, [this] { ShowLength(); });
  auto later = [lengthTimer] { lengthTimer->start(); };
  controls::TFrameListModel* model = &LBEdit1->Model();
  connect(model, &QAbstractItemModel::rowsInserted, lengthTimer, later);
  connect(model, &QAbstractItemModel::rowsRemoved, lengthTimer, later);
  connect(model, &QAbstractItemModel::rowsMoved, lengthTimer, later);
  connect(model, &QAbstractItemModel::modelReset, lengthTimer, later);
  connect(model, &QAbstractItemModel::dataChanged, lengthTimer, later);
  connect(model, &QAbstractItemModel::layoutChanged, lengthTimer, later);
  connect(SpinDown, &QToolButton::clicked, this, [this] { StepList(true); });
  connect(SpinUp, &QToolButton::clicked, this, [this] { StepList(false); });
  connect(LBEdit1, &controls::TLBEdit::SelectionOrCurrentChanged, this, [this] { ShowPreview(); });
  // The box's own keys edit the list only when a menu item could.
  connect(LBEdit1, &controls::TLBEdit::DeleteKeyPressed, this, [this] {
    if (!busy_ && !importing_) RemoveSelected->trigger();
  });
  connect(LBEdit1, &controls::TLBEdit::MoveKeyPressed, this, [this](int delta) {
    if (!busy_ && !importing_) LBEdit1->MoveSelectedItems(delta);
  });
  connect(LBEdit1, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupMenu1->popup(LBEdit1->viewport()->mapToGlobal(at)); });

  // The side edges resize the panel.
  ListPanel->Hooks().OnNCHitTest = [](QWidget* sender, QPoint at, int result) {
    if (at.x() <= kSizingEdge - 1) return int(controls::HTLEFT);
    if (at.x() > sender->width() - kSizingEdge) return int(controls::HTRIGHT);
    return result;
  };
  ListPanel->Hooks().OnResize = [this](QWidget*) { ListPanelResized(); };
}

void TAVIListWnd::BuildBuildPanel() {
  BuildPanel = new QFrame(client_);
  BuildPanel->setObjectName("BuildPanel");
  BuildPanel->setFrameShape(QFrame::Panel);
  BuildPanel->setFrameShadow(QFrame::Raised);
  BuildPanel->setAutoFillBackground(true);
  BuildPanel->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* column = new QVBoxLayout(BuildPanel);
  column->setContentsMargins(12, 12, 12, 12);
  auto label = [this, column] {
    auto* l = new desktop::TStatusLabel(BuildPanel);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(desktop::BoldSans(16));
    column->addWidget(l);
    return l;
  };
  FileNameLabel = label();
  BuildGauge = new desktop::TGauge(BuildPanel);
  column->addWidget(BuildGauge);
  FileSizeLabel = label();
  CancelBtn = new QPushButton("Cancel", BuildPanel);
  column->addWidget(CancelBtn);
  DecodeLabel = label();
  BuildNumberLabel = label();
  CommentLabel = label();
  PaletteLabel = label();
  column->addStretch(1);
  BuildPanel->hide();
  // The one cancel button stops whichever long job runs.
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    session_.BuildCancelled = true;
    SaveAllCancelled = true;
    PrintAbort = true;
  });
}

// ---- the preview's host ----

int TAVIListWnd::EntryCount() const {
  return frameList_.Count();
}
int TAVIListWnd::CurrentEntry() const {
  return LBEdit1->ItemIndex();
}
std::string TAVIListWnd::EntryName(int index) const {
  return frameList_.Entry(index);
}
int32_t TAVIListWnd::FlipCount(int index) const {
  const engine::TIntegerList& counts = frameList_.Counts();
  return index >= 0 && index < counts.Count() ? counts.Get(index) : 1;
}
void TAVIListWnd::ShowFlipCount(int32_t count) {
  writingFlipBox_ = true;
  FlipSpin->setValue(count);
  writingFlipBox_ = false;
}
void TAVIListWnd::SetFrameLabel(const std::string& text) {
  FrameLabel->SetFittedText(QString::fromStdString(text));
  ShowDuration();
}

int TAVIListWnd::SelectedCount() const {
  return LBEdit1->SelCount();
}

void TAVIListWnd::SetEntryName(int index, const std::string& file) {
  if (index < 0 || index >= frameList_.Count()) return;
  engine::TFrameEntry entry = frameList_.EntryWithCount(index);
  entry.Name = file;
  frameList_.RemoveBlock(index, 1);
  frameList_.InsertBlock(index, {entry});
  LBEdit1->SetSelected(index, true);
}

// ---- services to other windows ----

void TAVIListWnd::AppendFrame(const std::string& name) {
  frameList_.AppendFrame(name);
}
void TAVIListWnd::FillFlipCounts() {
  frameList_.FillFlipCounts();
}
void TAVIListWnd::ShowPreview() {
  DPanel->ShowPreview();
}
void TAVIListWnd::ClearPreview() {
  DPanel->ClearPreview();
}

void TAVIListWnd::SetBusy(bool on) {
  busy_ = on;
  if (menuBar()) {
    for (QMenu* top : {ProjectMenu, ListMenu, ImageMenu, MakeMenu, static_cast<QMenu*>(OptionsMenu),
                       ToolsMenu, AboutMenu}) {
      top->menuAction()->setEnabled(!on);
    }
  }
  // The list's own menus edit the list a job may be reading.
  PopupMenu1->menuAction()->setEnabled(!on);
  PopupMenu2->menuAction()->setEnabled(!on);
  if (on) {
    for (desktop::TStatusLabel* l : {FileNameLabel, FileSizeLabel, DecodeLabel, BuildNumberLabel,
                                     CommentLabel, PaletteLabel}) {
      l->SetCaption("");
    }
    BuildGauge->SetProgress(0);
    LayoutClient();
    BuildPanel->show();
    BuildPanel->raise();
  } else {
    BuildPanel->hide();
  }
  DPanel->SetPaintingSuppressed(on);
}

void TAVIListWnd::SetBatchMode() {
  // Hidden rather than freed: SetBusy and the menu keys still reach the menus' items.
  menuBar()->hide();
  menuBar()->setEnabled(false);
  for (QShortcut* key : findChildren<QShortcut*>()) key->setEnabled(false);
  for (QWidget* part :
       {static_cast<QWidget*>(FrameLabel), static_cast<QWidget*>(FlipSpin),
        static_cast<QWidget*>(DPanel->NumberLabel()), static_cast<QWidget*>(DPanel->MRPanel1()),
        static_cast<QWidget*>(ListPanel), static_cast<QWidget*>(BuildGauge)}) {
    part->hide();
  }
  // Hidden for good: its resizing, which repaints the preview, would only come back through the
  // preview's own grab of itself.
  ListPanel->Hooks().OnResize = {};
  DPanel->SetColor(palette().color(QPalette::Button));
  LayoutClient();
}

// ---- layout ----

void TAVIListWnd::LayoutClient() {
  const QRect area = client_->rect();
  const int listWidth = ListPanel->isVisible() || !isVisible() ? ListPanel->width() : 0;
  const bool left = settings_.FramesLeft;
  ListPanel->setGeometry(left ? 0 : area.width() - ListPanel->width(), 0, ListPanel->width(),
                         area.height());
  const QRect rest(left ? listWidth : 0, 0, std::max(0, area.width() - listWidth), area.height());
  DPanel->setGeometry(rest);
  BuildPanel->setGeometry(rest);
}

void TAVIListWnd::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutClient();
}

void TAVIListWnd::ListPanelResized() {
  DPanel->SetPaintingSuppressed(true);
  LayoutClient();
  DPanel->SetPaintingSuppressed(busy_);
  DPanel->update();
}

void TAVIListWnd::ApplyFramesLeft(bool left) {
  settings_.FramesLeft = left;
  ListPanel->SetBevelSides(left ? (controls::sdTop | controls::sdRight)
                                : (controls::sdLeft | controls::sdTop));
  LayoutClient();
}

void TAVIListWnd::ApplyShowAVIOptions(bool on) {
  DPanel->SetShowAVIOptions(on);
  FrameLabel->setVisible(on);
  FlipSpin->setVisible(on);
  DurationLabel->setVisible(on);
}

void TAVIListWnd::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // The first showing is centred on the screen; the stored position only travels back.
  if (QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  LayoutClient();
}

// ---- the frame list box and the flip box ----

void TAVIListWnd::FlipSpinChange() {
  if (writingFlipBox_) return;
  const int current = LBEdit1->ItemIndex();
  if (current < 0) return;
  bool number = false;
  int value = FlipSpin->cleanText().toInt(&number);
  if (!number) value = FlipSpin->minimum();
  value = std::clamp(value, FlipSpin->minimum(), FlipSpin->maximum());
  const std::vector<int> selected = LBEdit1->SelectedIndices();
  const int counts = frameList_.Counts().Count();  // one per entry once additions are done
  auto store = [this, counts, value](int index) {
    if (index < counts) frameList_.SetCount(index, value);
  };
  if (selected.size() == 1) {
    store(current);
  } else {
    for (int index : selected) store(index);
  }
}

void TAVIListWnd::StepList(bool next) {
  const int count = frameList_.Count();
  if (count < 2) return;
  const int current = LBEdit1->ItemIndex();
  const bool any = LBEdit1->SelCount() > 0;
  int target;
  if (next) {
    target = !any ? 0 : (current + 1 >= count ? 0 : current + 1);
  } else {
    target = !any ? count - 1 : (current <= 0 ? count - 1 : current - 1);
  }
  if (any && current >= 0) LBEdit1->SetSelected(current, false);
  LBEdit1->SetSelected(target, true);
  ShowPreview();
}

void TAVIListWnd::ShowDuration() {
  // Before the preview exists the frame rate is not known yet.
  if (!DPanel || LBEdit1->ItemIndex() < 0) return DurationLabel->clear();
  const double seconds = double(FlipSpin->value()) / std::max(1, DPanel->FPSSpin()->value());
  DurationLabel->setText(QString::asprintf("= %.2f s", seconds));
}

void TAVIListWnd::ShowLength() {
  if (!DPanel) return;
  const engine::TIntegerList& counts = frameList_.Counts();
  int64_t frames = 0;
  for (int i = 0; i < counts.Count(); ++i) frames += counts.Get(i);
  const int fps = std::max(1, DPanel->FPSSpin()->value());
  const auto hundredths = static_cast<long long>(std::llround(double(frames) * 100.0 / fps));
  LengthLabel->setText(QString::asprintf("%lld frames, %02lld:%02lld.%02lld",
                                         static_cast<long long>(frames), hundredths / 6000,
                                         hundredths / 100 % 60, hundredths % 100));
}

// ---- creation and close ----

void TAVIListWnd::LoadSettings() {
  settings_.Load(profile_);
  resize(std::max(1, int(settings_.Width)), std::max(1, int(settings_.Height)));
  move(settings_.Left, settings_.Top);
  hints_->SetEnabled(settings_.ShowHints);
  LBEdit1->SetShowItems(settings_.ShowFiles);
  LBEdit1->SetShowIndex(settings_.ShowFrames);
  DPanel->SetShowColorDisplay(settings_.ShowColorDisplay);
  ApplyShowAVIOptions(settings_.ShowAVIOptions);
  frameList_.Sounds = settings_.Sounds;
  dialogs_.SaveDialogOverwritePrompt = settings_.Warnings;
  DPanel->FPSSpin()->setValue(settings_.FPS);
  settings_.FPS = DPanel->FPSSpin()->value();
  ApplyFramesLeft(settings_.FramesLeft);
  settings_.ApplyTo(buildSettings_);
  dialogs_.LastOpenName = settings_.LastOpenName;
  dialogs_.LastSaveName = settings_.LastSaveName;
  tempFiles_.TempFileExt = settings_.TempFileExt;
  DPanel->SetFitLargeImages(settings_.FitLargeImages);
  LBEdit1->SetShowFullPaths(settings_.ShowFullPaths);
}

void TAVIListWnd::SaveSettings() {
  const QRect bounds = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  settings_.Left = pos().x();
  settings_.Top = pos().y();
  settings_.Width = bounds.width();
  settings_.Height = bounds.height();
  settings_.ShowHints = hints_->Enabled();
  settings_.FPS = DPanel->FPSSpin()->value();
  settings_.TakeFrom(buildSettings_);
  settings_.LastOpenName = dialogs_.LastOpenName;
  settings_.LastSaveName = dialogs_.LastSaveName;
  settings_.TempFileExt = tempFiles_.TempFileExt;
  settings_.Save(profile_);
}

bool TAVIListWnd::CloseQuery() {
  if (busy_ || importing_) return false;
  if (!ConfirmTempImagesGo()) return false;
  // A normal end: nothing to restore.
  if (autosave_) autosave_->Remove();
  // The tool windows close first and write their settings.
  if (Tools.CloseTools) Tools.CloseTools();
  CloseJPEGWindows();
  clipboardWatch_->Watch(false);
  platform::AVIFileExit();
  DPanel->SetPaintingSuppressed(true);
  tempFiles_.DeleteTempFiles();
  SaveSettings();
  return true;
}

void TAVIListWnd::closeEvent(QCloseEvent* event) {
  if (closed_) return event->accept();
  if (!CloseQuery()) return event->ignore();
  closed_ = true;
  hints_->SetEnabled(false);
  setAcceptDrops(false);
  event->accept();
}

}  // namespace ui
