#include "tools/save_all_wnd.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "tools/save_all_jobs.h"

namespace tools {

namespace {

// These numbers are stored in the settings, so changing one changes what an already saved choice
// means.
enum TMethod : int32_t { kCopy = 1, kBitmaps = 2, kJpegs = 3 };

QFrame* Line(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// The settings and the jobs hold paths as bytes, the widgets as QString; this and ToBytes convert
// between them with Qt's file name encoding.
QString FromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string ToBytes(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

// A stored position outside 0..extent puts the window at 0.
int Clamped(int value, int extent) {
  // Both ends count as inside: with an extent of 1024, 1024 is kept, while 1025 and -1 become 0.
  return value < 0 || value > extent ? 0 : value;
}

}  // namespace

TSaveAllWnd::TSaveAllWnd(desktop::TMainWindowServices& host, QWidget* owner)
    : QWidget(owner, Qt::Window), host_(host) {
  setObjectName("SaveAllWnd");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  SaveAllPanel = new controls::TMRPanel(this);
  SaveAllPanel->setObjectName("SaveAllPanel");
  SaveAllPanel->SetBorderWidth(8);
  outer->addWidget(SaveAllPanel);
  auto* column = new QVBoxLayout(SaveAllPanel);

  SaveAllCopyAll = new controls::TMRRadioButton("Copy All Files", SaveAllPanel);
  SaveAllUseJpegs = new controls::TMRRadioButton("Save all as JPEG files (*.JPG)", SaveAllPanel);
  SaveAllUseBitmaps =
      new controls::TMRRadioButton("Save all as bitmap files (*.BMP)", SaveAllPanel);
  Bevel1 = Line(SaveAllPanel);
  SaveAllUseNumbers = new QCheckBox("Save all as &Numbers", SaveAllPanel);
  SaveAllUpdateLinks = new QCheckBox("&Replace File names in the file frame list.", SaveAllPanel);
  Bevel2 = Line(SaveAllPanel);
  Label1 = new QLabel(" Folder (to place Image files in) ", SaveAllPanel);
  SaveAllDrive = new controls::TMRDriveCombobox(SaveAllPanel);
  SaveAllDirBox = new controls::TMRDirectoryListbox(SaveAllPanel);
  SaveAllBtn =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "Save ", SaveAllPanel);
  SaveAllCancel =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", SaveAllPanel);
  SaveAllCopyAll->setObjectName("SaveAllCopyAll");
  SaveAllUseJpegs->setObjectName("SaveAllUseJpegs");
  SaveAllUseBitmaps->setObjectName("SaveAllUseBitmaps");
  SaveAllUseNumbers->setObjectName("SaveAllUseNumbers");
  SaveAllUpdateLinks->setObjectName("SaveAllUpdateLinks");
  SaveAllDrive->setObjectName("SaveAllDrive");
  SaveAllDirBox->setObjectName("SaveAllDirBox");
  SaveAllBtn->setObjectName("SaveAllBtn");
  SaveAllCancel->setObjectName("SaveAllCancel");
  SaveAllDirBox->SetDriveCombo(SaveAllDrive);

  for (QWidget* w : std::initializer_list<QWidget*>{
           SaveAllCopyAll, SaveAllUseJpegs, SaveAllUseBitmaps, Bevel1, SaveAllUseNumbers,
           SaveAllUpdateLinks, Bevel2, Label1, SaveAllDrive})
    column->addWidget(w);
  column->addWidget(SaveAllDirBox, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SaveAllBtn);
  buttons->addStretch(1);
  buttons->addWidget(SaveAllCancel);
  column->addLayout(buttons);

  SaveAllBtn->setDefault(true);
  // As in a dialog: a focused button answers Return itself, so Return on Cancel cancels.
  SaveAllCancel->setAutoDefault(true);
  connect(SaveAllBtn, &QPushButton::clicked, this, [this] { SaveAllBtnClick(); });
  connect(SaveAllCancel, &QPushButton::clicked, this, [this] { SaveAllCancelClick(); });
  // The Cancel kind of button: Esc presses it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { SaveAllCancelClick(); });

  FormCreate();
}

void TSaveAllWnd::FormCreate() {
  ReadSettings();
  setWindowTitle("Save Images");
}

void TSaveAllWnd::ReadSettings() {
  // All values below are read from this one snapshot.
  const platform::Profile settings = host_.SettingsFile().Snapshot();
  const auto integer = [&](const char* key, int fallback) {
    return settings.ReadInteger(kSaveAllSection, key, fallback);
  };
  // Without a primary screen, a size of 1024 by 768 stands in, so the position can still be
  // limited.
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->geometry()
                           : QRect(0, 0, 1024, 768);
  resize(integer("Width", kDesignWidth), integer("Height", kDesignHeight));
  move(Clamped(integer("Left", kDesignLeft), screen.width()),
       Clamped(integer("Top", kDesignTop), screen.height()));
  // The drive is the path of a mounted volume; an empty one leaves the drive list as it is.
  const std::string drive = settings.ReadString(kSaveAllSection, "Drive", "");
  if (!drive.empty()) SaveAllDrive->SetDrive(FromBytes(drive));
  const QString dir = FromBytes(settings.ReadString(kSaveAllSection, "Dir", ""));
  // Applied after the drive, so the stored folder has the last word. One that no longer exists is
  // passed over, and the list stays where it is.
  if (!dir.isEmpty() && QFileInfo(dir).isDir()) SaveAllDirBox->SetDirectory(dir);
  switch (integer("Meathod", kCopy)) {
    case kJpegs: SaveAllUseJpegs->setChecked(true); break;
    case kBitmaps: SaveAllUseBitmaps->setChecked(true); break;
    // Takes a stored copy choice as well as any number not listed above, such as 7, so one of the
    // three buttons is always set.
    default: SaveAllCopyAll->setChecked(true); break;
  }
  SaveAllUpdateLinks->setChecked(settings.ReadBool(kSaveAllSection, "UpdateLinks", false));
  SaveAllUseNumbers->setChecked(settings.ReadBool(kSaveAllSection, "Numbers", false));
}

void TSaveAllWnd::WriteSettings() {
  // Copy is what remains when neither conversion button is checked, matching the default used on
  // reading.
  const int32_t method = SaveAllUseJpegs->isChecked()     ? kJpegs
                         : SaveAllUseBitmaps->isChecked() ? kBitmaps
                                                          : kCopy;
  host_.SettingsFile().WriteAll([&](platform::Profile& p) {
    p.WriteInteger(kSaveAllSection, "Left", x());
    p.WriteInteger(kSaveAllSection, "Top", y());
    p.WriteInteger(kSaveAllSection, "Width", width());
    p.WriteInteger(kSaveAllSection, "Height", height());
    p.WriteString(kSaveAllSection, "Drive", ToBytes(SaveAllDrive->Drive()));
    // Folder() already returns bytes, so unlike the drive it needs no conversion here.
    p.WriteString(kSaveAllSection, "Dir", Folder());
    p.WriteInteger(kSaveAllSection, "Meathod", method);
    p.WriteBool(kSaveAllSection, "UpdateLinks", SaveAllUpdateLinks->isChecked());
    p.WriteBool(kSaveAllSection, "Numbers", SaveAllUseNumbers->isChecked());
  });
}

std::string TSaveAllWnd::Folder() const {
  return ToBytes(SaveAllDirBox->Directory());
}

bool TSaveAllWnd::FormCloseQuery() {
  // A second close finds the flag set and writes nothing. DestroyWithoutClose sets the same flag
  // to keep the settings untouched.
  if (!closed_) WriteSettings();
  closed_ = true;
  return true;
}

void TSaveAllWnd::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TSaveAllWnd::keyPressEvent(QKeyEvent* event) {
  const bool keypadEnter =
      event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() == Qt::NoModifier || keypadEnter)) {
    if (SaveAllBtn->isVisible() && SaveAllBtn->isEnabled()) SaveAllBtn->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TSaveAllWnd::DestroyWithoutClose() {
  closed_ = true;
  // Deletes at once instead of waiting for the event loop, so neither this method nor its caller
  // may use the window afterwards.
  delete this;
}

void TSaveAllWnd::SaveAllBtnClick() {
  hide();
  const bool numbers = SaveAllUseNumbers->isChecked();
  const bool replace = SaveAllUpdateLinks->isChecked();
  // The jobs report their own errors; the window closes whatever became of the job.
  struct CloseAtEnd {
    // The destructor runs when the click handler ends, by return or by exception, so the close
    // comes after the job and stores the choices it ran with.
    TSaveAllWnd* window;
    ~CloseAtEnd() { window->close(); }
  } closeAtEnd{this};
  if (SaveAllUseJpegs->isChecked() || SaveAllUseBitmaps->isChecked()) {
    // The extension passed here selects the conversion: ".JPG" when the JPEG button is checked,
    // otherwise ".BMP".
    SaveAllConverted(host_, Folder(), SaveAllUseJpegs->isChecked() ? ".JPG" : ".BMP", numbers,
                     replace);
  }
  if (SaveAllCopyAll->isChecked()) CopyAllFiles(host_, Folder(), numbers, replace);
}

void TSaveAllWnd::SaveAllCancelClick() {
  // Cancelling goes through closeEvent too, so changed choices are remembered even though no job
  // ran.
  close();
}

TSaveAllTool::TSaveAllTool(desktop::TMainWindowServices& host) : host_(host) {}

TSaveAllTool::~TSaveAllTool() {
  Destroy();
}

TSaveAllWnd* TSaveAllTool::Window() const {
  // After a close the QPointer stays set until Qt carries out the deletion; the Closed() test
  // hides the window during that interval, and Open then makes a new one.
  return window_ && !window_->Closed() ? window_.data() : nullptr;
}

void TSaveAllTool::Open() {
  if (host_.Frames().Count() == 0) return;
  if (TSaveAllWnd* window = Window()) {
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    return;
  }
  // May replace the pointer to a closed window still waiting for deletion; that one is deleted by
  // Qt without the tool's help.
  window_ = new TSaveAllWnd(host_, host_.MainWidget());
  window_->show();
}

void TSaveAllTool::Destroy() {
  // Tests the pointer itself and not Window(), so a window already closed but not yet deleted is
  // destroyed here as well.
  if (window_) window_->DestroyWithoutClose();
  window_.clear();
}

}  // namespace tools
