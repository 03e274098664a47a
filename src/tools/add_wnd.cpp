#include "tools/add_wnd.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

namespace tools {

namespace {

constexpr int kDefaultWidth = 255;
constexpr int kMinPanelHeight = 8;  // DirPanel's edge stays in reach

std::string Bytes(const QString& text) {
  return text.toStdString();
}
QString Text(const std::string& bytes) {
  return QString::fromStdString(bytes);
}

int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // 600 stands in when there is no screen, so the default window height is still positive.
  return screen ? screen->geometry().height() : 600;
}

controls::TMRPanel* Panel(QWidget* parent) {
  auto* panel = new controls::TMRPanel(parent);
  panel->SetBorderWidth(4);
  panel->SetBorderSides(controls::sdTop);
  return panel;
}

QVBoxLayout* Column(QWidget* panel) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  return column;
}

}  // namespace

TAddWnd::TAddWnd(desktop::TMainWindowServices& host)
    : QWidget(host.MainWidget(), Qt::Window), host_(host) {
  // Closing deletes the window, so it must be made with new, and a pointer to it must be dropped
  // when Closed is emitted.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Add Images ...");
  BuildDirPanel();
  BuildFilePanel();
  // Needs both panels and all controls, as the stored settings are put straight into them.
  FormCreate();
}

TAddWnd::~TAddWnd() = default;

void TAddWnd::BuildDirPanel() {
  DirPanel = Panel(this);
  DirPanel->setObjectName("DirPanel");
  DirPanel->setMinimumHeight(kMinPanelHeight);
  auto* column = Column(DirPanel);
  DriveCombobox = new controls::TMRDriveCombobox(DirPanel);
  DirectoryListbox = new controls::TMRDirectoryListbox(DirPanel);
  column->addWidget(DriveCombobox);
  column->addWidget(DirectoryListbox, 1);
  // Lets the user drag the panel's lower edge; the resize that follows comes back through OnResize
  // and moves the file part.
  DirPanel->Hooks().OnNCHitTest = [this](QWidget* sender, QPoint at, int result) {
    return DirPanelNCHitTest(sender, at, result);
  };
  DirPanel->Hooks().OnResize = [this](QWidget*) { DirPanelResize(); };
}

void TAddWnd::BuildFilePanel() {
  MRPanel1 = Panel(this);
  MRPanel1->setObjectName("MRPanel1");
  auto* column = Column(MRPanel1);
  SelAllBtn = new QPushButton("Select All", MRPanel1);
  FileListBox = new controls::TMRFileListBox(MRPanel1);
  FileListBox->SetMask("*.BMP;*.TGA;*.JPG;*.JPEG;*.JPE;*.PNG");
  FilterCombobox = new controls::TMRFilterCombobox(MRPanel1);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  SpinButton1 = new TSpinButton(MRPanel1);
  SpinButton1->setFixedWidth(18);
  Preview = new controls::TMRCheckBox("Autoview", MRPanel1);
  Preview->setChecked(true);
  ABitbtn1 = new QPushButton("Add", MRPanel1);
  bottom->addWidget(SpinButton1);
  bottom->addWidget(Preview);
  bottom->addWidget(ABitbtn1, 1);
  column->addWidget(SelAllBtn);
  column->addWidget(FileListBox, 1);
  column->addWidget(FilterCombobox);
  column->addLayout(bottom);
  SpinButton1->setFixedHeight(ABitbtn1->sizeHint().height());

  DriveCombobox->SetDirList(DirectoryListbox);
  DirectoryListbox->SetFileList(FileListBox);
  FilterCombobox->SetFilter(kFilter);
  FilterCombobox->SetFileList(FileListBox);

  connect(SelAllBtn, &QPushButton::clicked, this, [this] { SelAllBtnClick(); });
  connect(FileListBox, &controls::TMRFileListBox::Clicked, this, [this] { FileListboxClick(); });
  connect(SpinButton1, &TSpinButton::UpClick, this, [this] { SpinButton1UpClick(); });
  connect(SpinButton1, &TSpinButton::DownClick, this, [this] { SpinButton1DownClick(); });
  connect(ABitbtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// ---- settings ----

void TAddWnd::FormCreate() {
  const platform::Profile settings = host_.SettingsFile().Snapshot();
  const int left = settings.ReadInteger(kSection, "Left", 0);
  const int top = settings.ReadInteger(kSection, "Top", 0);
  const int width = settings.ReadInteger(kSection, "Width", kDefaultWidth);
  const int height = settings.ReadInteger(kSection, "Height", ScreenHeight() - 80);
  resize(std::max(1, width), std::max(1, height));
  move(left, top);
  place_ = QRect(QPoint(left, top), size());
  startMinimized_ = settings.ReadBool(kSection, "Minimized", false);
  DirPanel->setGeometry(0, 0, this->width(),
                        std::max(kMinPanelHeight, int(settings.ReadInteger(kSection, "DirPHeight",
                                                                           this->height() / 3))));
  DirPanelResize();
  Preview->setChecked(settings.ReadBool(kSection, "Preview", true));

  // The drive is kept as the path it is reached at (a mount point or the home folder). Both
  // fall back to the folder the list started in, not to the top of the drive just chosen.
  const std::string start = Bytes(DirectoryListbox->Directory());
  const std::string drive = settings.ReadString(kSection, "Drive", start);
  if (!drive.empty()) DriveCombobox->SetDrive(Text(drive));
  const std::string directory = settings.ReadString(kSection, "Directory", start);
  DirectoryListbox->SetDirectory(Text(directory));  // ignored when the folder is gone

  const QString mask = Text(settings.ReadString(kSection, "Mask", Bytes(FilterCombobox->Mask())));
  // "*.JPG" is the JPEG filter as older settings files keep it: it now lists every JPEG name.
  const QString known[] = {"*.BMP", "*.JPG", "*.TGA", "*.*", "*.PNG"};
  for (int i = 0; i < 5; ++i)
    if (mask == known[i] || (i == 1 && mask == "*.JPG;*.JPEG;*.JPE")) {
      FilterCombobox->setCurrentIndex(i + 1);
      FileListBox->SetMask(FilterCombobox->Mask());
      return;
    }
  // A mask written by hand filters too, while the filter list shows its first entry.
  FileListBox->SetMask(mask);
}

void TAddWnd::FormClose() {
  // place_ holds the last normal geometry, so a window closed while minimized or maximized stores
  // a usable place beside its minimized mark.
  const QRect place = place_;
  const bool minimized = isMinimized();
  const int dirHeight = DirPanel->height();
  const bool preview = Preview->isChecked();
  const std::string drive = Bytes(DriveCombobox->Drive());
  const std::string directory = Bytes(DirectoryListbox->Directory());
  const std::string mask = Bytes(FilterCombobox->Mask());
  host_.SettingsFile().WriteAll([&](platform::Profile& file) {
    file.WriteInteger(kSection, "Left", place.x());
    file.WriteInteger(kSection, "Top", place.y());
    file.WriteInteger(kSection, "Width", place.width());
    file.WriteInteger(kSection, "Height", place.height());
    file.WriteBool(kSection, "Minimized", minimized);
    file.WriteInteger(kSection, "DirPHeight", dirHeight);
    file.WriteBool(kSection, "Preview", preview);
    file.WriteString(kSection, "Drive", drive);
    file.WriteString(kSection, "Directory", directory);
    file.WriteString(kSection, "Mask", mask);
  });
}

void TAddWnd::ShowAsStored() {
  if (startMinimized_) {
    showMinimized();
  } else {
    show();
  }
}

void TAddWnd::closeEvent(QCloseEvent* event) {
  // A second close event can come before the deferred deletion; the settings are still written,
  // and Closed emitted, only once.
  if (!closed_) {
    closed_ = true;
    FormClose();
    emit Closed();
  }
  event->accept();
}

// ---- placing the two parts ----

void TAddWnd::KeepPlace() {
  // The geometry in these states is not the one to restore, so the last normal one is kept.
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // pos() and size() are the values move() and resize() take back, so the place doesn't drift by
  // the window frame between runs.
  place_ = QRect(pos(), size());
}

void TAddWnd::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  KeepPlace();
}

void TAddWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  KeepPlace();
  // The folder part follows the width but keeps the height the user gave it; height changes go to
  // the file part.
  DirPanel->setGeometry(0, 0, width(), DirPanel->height());
  DirPanelResize();
}

void TAddWnd::DirPanelResize() {
  const int top = DirPanel->height();
  // In a window 200 high with a folder part of 250 the rest would be -50, so it is held at 0.
  MRPanel1->setGeometry(0, top, width(), std::max(0, height() - top));
}

int TAddWnd::DirPanelNCHitTest(QWidget* sender, QPoint clientPos, int result) {
  // The lowest kSizingEdge pixels answer as a bottom border, which makes them a resize handle;
  // elsewhere the panel's own result stands.
  if (clientPos.y() >= sender->height() - kSizingEdge) return controls::HTBOTTOM;
  return result;
}

// ---- the handlers ----

void TAddWnd::SelAllBtnClick() {
  FileListBox->SelectAll();  // drawing held off meanwhile
}

void TAddWnd::FileListboxClick() {
  if (!Preview->isChecked()) return;
  const int current = FileListBox->ItemIndex();
  // With no current row there is no name to preview.
  if (current < 0) return;
  host_.PreviewFile(FileListBox->FullName(current));  // nothing while painting is suppressed
}

void TAddWnd::SpinButton1DownClick() {
  const int count = FileListBox->Count();
  if (count < 2) return;
  int a = 0;
  if (FileListBox->SelCount() > 0) {
    const int c = FileListBox->ItemIndex();
    FileListBox->SetSelected(c, false);
    // Wraps at the end: with 5 rows, row 4 is followed by row 0. With nothing selected the walk
    // starts at row 0.
    a = c + 1 >= count ? 0 : c + 1;
  }
  FileListBox->SetSelected(a, true);
  FileListboxClick();
}

void TAddWnd::SpinButton1UpClick() {
  const int count = FileListBox->Count();
  if (count <= 1) {
    FileListBox->SetItemIndex(0);
    return;
  }
  const int c = FileListBox->ItemIndex();
  // Steps from the current row, selected or not. With 5 rows, row 0 gives -1 and so wraps to row
  // 4; with no current row it starts at row 0.
  int a = c >= 0 ? c - 1 : 0;
  if (a < 0) a = count - 1;
  if (c >= 0) {
    FileListBox->SetSelected(c, false);
  } else {
    FileListBox->clearSelection();
  }
  FileListBox->SetSelected(a, true);
  // Setting the selection from code is followed by the click handler, so stepping previews the
  // file as a click does.
  FileListboxClick();
}

void TAddWnd::BitBtn1Click() {
  const int count = FileListBox->Count();
  if (count == 0) return;
  // The main window keeps its current item and its preview: adding changes neither.
  auto appendSelected = [this](const std::string& name) {
    host_.AppendFrame(name);
    host_.AddToSelection(host_.Frames().Count() - 1);
  };
  if (FileListBox->SelCount() < 2) {
    const int current = FileListBox->ItemIndex();
    if (current >= 0 && FileListBox->Selected(current))
      appendSelected(FileListBox->FullName(current));
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (!FileListBox->Selected(i)) continue;
    struct THeld {
      desktop::TMainWindowServices& host;
      explicit THeld(desktop::TMainWindowServices& h) : host(h) { host.SuspendListDrawing(true); }
      ~THeld() { host.SuspendListDrawing(false); }
    } held(host_);
    appendSelected(FileListBox->FullName(i));
  }
}

// ---- the program's one window ----

TAddImagesTool::TAddImagesTool(desktop::TMainWindowServices& host) : host_(host) {}

// Closes the window while the tool still exists, since the Closed handler writes to the tool; this
// also stores the window's settings.
TAddImagesTool::~TAddImagesTool() {
  Close();
}

void TAddImagesTool::Open() {
  if (window_) {
    window_->show();
    // Restored only from minimized, as showNormal would also undo a maximized window.
    if (window_->isMinimized()) window_->showNormal();
    window_->raise();
    window_->activateWindow();
    return;
  }
  window_ = new TAddWnd(host_);
  // The pointer is cleared during the close, before the deferred deletion, so an Open right after
  // it makes a new window instead of using a dying one.
  QObject::connect(window_, &TAddWnd::Closed, window_, [this] { window_ = nullptr; });
  window_->ShowAsStored();
}

void TAddImagesTool::Close() {
  // window_ is null afterwards through the Closed signal, so a second call does nothing.
  if (window_) window_->close();
}

}  // namespace tools
