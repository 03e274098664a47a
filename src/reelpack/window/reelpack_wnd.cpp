/*
 * Builds the window, keeps its lists, buttons and hints in step, and runs one save at a time.
 * Selecting a file enables the buttons; a press goes to RunCourse, which hands the path, gauge,
 * cancel flag and busy callback to RunButtonCourse and then shows the size report. The course runs
 * inside the click handler, so a second start is barred and closing is put off until it returns. A
 * file to be selected is kept as a pending name until the list is filled.
 */
#include "reelpack/window/reelpack_wnd.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "reelpack/size_report.h"
#include "reelpack/window/button_glyphs.h"

namespace reelpack {

namespace {

constexpr int kDefaultWidth = 360;
constexpr int kDefaultHeight = 540;
constexpr int kGlyphSize = 32;

const char* const kRecompressHint = "Recompress the selected AVI";
const char* const kNewAudioHint = "Recompress the selected AVI with the sound of another file";
const char* const kAddAudioHint = "Give the selected AVI the sound of another file";
const char* const kCancelHint = "Stop saving";

bool Exists(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

QPushButton* PictureButton(QWidget* parent, const char* name, const QIcon& glyph,
                           const char* hint) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setIcon(glyph);
  button->setIconSize(QSize(kGlyphSize, kGlyphSize));
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  return button;
}

}  // namespace

// setup_ is filled first because profile_ takes its path from it. The profile's message callback
// looks the service up only when called, so later messages reach whatever service is installed by
// then.
TForm1::TForm1(TForm1Setup setup, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      services_(this),
      fileDialogs_(this),
      profile_(setup_.SettingsFile,
               [](const std::string& message) { platform::services().ShowMessage(message); }),
      owner_(this) {
  setObjectName("Form1");
  // First, as it sets the application's style, which every widget made afterwards takes.
  hints_ = new desktop::THints(this, kHintPauseMs, kHintHidePauseMs);
  // The guards are declared after the services they install, so they are destroyed first and never
  // outlive them.
  if (setup_.InstallDesktopServices) {
    servicesGuard_ = std::make_unique<platform::ScopedServices>(services_);
    dialogsGuard_ = std::make_unique<platform::ScopedFileDialogs>(fileDialogs_);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  BuildButtonPanel();
  BuildFileControls();
  BuildBottom();
  column->addWidget(ButtonPanel);
  column->addWidget(DriveComboBox);
  // The only row with a stretch factor, so spare height goes to the two lists.
  column->addWidget(Splitter1, 1);
  column->addWidget(FilterComboBox);
  column->addWidget(FileSizeLabel);
  column->addWidget(LaunchCheckBox);
  column->addWidget(ProgressPanel);
  BuildPopupMenu();
  resize(kDefaultWidth, kDefaultHeight);
  // Comes last, as it uses the hints, the buttons and the file list.
  FormCreate();
}

TForm1::~TForm1() {
  // The children go after this class's members; nothing they say while going may reach a
  // handler here.
  for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

void TForm1::BuildButtonPanel() {
  ButtonPanel = new TNewPanel(this);
  ButtonPanel->setObjectName("ButtonPanel");
  ButtonPanel->SetBorderWidth(kButtonBorder);
  BitBtn1 = PictureButton(ButtonPanel, "BitBtn1", RecompressGlyph(), kRecompressHint);
  BitBtn2 = PictureButton(ButtonPanel, "BitBtn2", NewAudioGlyph(), kNewAudioHint);
  BitBtn3 = PictureButton(ButtonPanel, "BitBtn3", AddAudioGlyph(), kAddAudioHint);
  const int buttonHeight = BitBtn1->sizeHint().height() + 6;
  // Border and frame count on both sides: a button height of 40 with a border of 2 and a frame of
  // 1 gives 40 + 2 * 3 = 46.
  ButtonPanel->setFixedHeight(buttonHeight + 2 * (kButtonBorder + ButtonPanel->frameWidth()));
  // Set after the buttons exist, because the handler places all three without a null check.
  ButtonPanel->OnResize = [this](TNewPanel*) { ButtonPanelResize(); };
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

void TForm1::BuildFileControls() {
  DriveComboBox = new controls::TMRDriveCombobox(this);
  DriveComboBox->setObjectName("DriveComboBox");
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setChildrenCollapsible(false);
  Splitter1->setHandleWidth(6);
  DirectoryListBox = new controls::TMRDirectoryListbox(Splitter1);
  DirectoryListBox->setObjectName("DirectoryListBox");
  FileListBox = new controls::TMRFileListBox(Splitter1);
  FileListBox->setObjectName("FileListBox");
  FileListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  FileListBox->SetMask(kMask);
  Splitter1->addWidget(DirectoryListBox);
  Splitter1->addWidget(FileListBox);
  // The splitter shares its height in proportion to these numbers, so both lists start equal.
  Splitter1->setSizes({1, 1});
  FilterComboBox = new controls::TMRFilterCombobox(this);
  FilterComboBox->setObjectName("FilterComboBox");

  // Links the controls in a chain: drive to folders, folders to files, and the filter to the
  // files.
  DriveComboBox->SetDirList(DirectoryListBox);
  DirectoryListBox->SetFileList(FileListBox);
  FilterComboBox->SetFilter(kFilter);
  FilterComboBox->SetFileList(FileListBox);

  // Three signals are needed: selection and current row can change separately, and a model reset
  // clears the selection without a selectionChanged. They are bound to the present models, so a
  // replaced model would have to be connected again.
  auto change = [this] { FileListBoxChange(); };
  connect(FileListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this, change);
  connect(FileListBox->selectionModel(), &QItemSelectionModel::currentChanged, this, change);
  connect(FileListBox->model(), &QAbstractItemModel::modelReset, this, change);
  connect(FileListBox, &controls::TMRFileListBox::Clicked, this, [this] { FileListBoxClick(); });
  connect(FileListBox, &QAbstractItemView::doubleClicked, this, [this] { FileListBoxDblClick(); });
  connect(FileListBox, &controls::TMRFileListBox::Filled, this, [this] { Listed(); });
}

void TForm1::BuildBottom() {
  FileSizeLabel = new QLabel("File Size:", this);
  FileSizeLabel->setObjectName("FileSizeLabel");
  // File names appear in this label; plain text keeps one that looks like markup as it is.
  FileSizeLabel->setTextFormat(Qt::PlainText);
  FileSizeLabel->setWordWrap(true);  // a report with long names wraps instead of being cut
  FileSizeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LaunchCheckBox = new QCheckBox("Launch AVI Player after compressing", this);
  LaunchCheckBox->setObjectName("LaunchCheckBox");

  ProgressPanel = new QFrame(this);
  ProgressPanel->setObjectName("ProgressPanel");
  ProgressPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  auto* row = new QHBoxLayout(ProgressPanel);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(4);
  Gauge1 = new desktop::TGauge(ProgressPanel);
  Gauge1->setObjectName("Gauge1");
  CancelBtn = new QPushButton(ProgressPanel);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setIcon(StopGlyph());
  CancelBtn->setToolTip(kCancelHint);
  CancelBtn->setAccessibleName(kCancelHint);
  row->addWidget(Gauge1, 1);
  row->addWidget(CancelBtn);
  ProgressPanel->hide();
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TForm1::BuildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  AboutReelpack1 = PopupMenu1->addAction("About Reelpack");
  AboutReelpack1->setObjectName("AboutReelpack1");
  HintsMenu = PopupMenu1->addAction("Hints");
  HintsMenu->setObjectName("HintsMenu");
  HintsMenu->setCheckable(true);
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
  connect(AboutReelpack1, &QAction::triggered, this, [this] { AboutReelpack1Click(); });
  connect(HintsMenu, &QAction::triggered, this, [this] { HintsMenuClick(); });
  // The folder list gets the menu as well as the window. The click point is in the clicked
  // widget's coordinates, so that widget must do the mapping to the screen.
  for (QWidget* owner : {static_cast<QWidget*>(this), static_cast<QWidget*>(DirectoryListBox)}) {
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(owner, &QWidget::customContextMenuRequested, this,
            [this, owner](QPoint at) { PopupMenu1->popup(owner->mapToGlobal(at)); });
  }
}

// ---- creation and closing ----

void TForm1::FormCreate() {
  setWindowTitle("Reelpack");
  hints_->SetEnabled(profile_.ReadBool(kSection, kHintsKey, true));
  // Gives the buttons their first state without waiting for a signal from the list.
  FileListBoxChange();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (courseRunning_) {
    // The save runs inside this window's handler: stop it, and close once it has ended.
    closeAfterCourse_ = true;
    cancel_ = true;
    event->ignore();
    return;
  }
  // A refused close returns before this, so the hint switch is stored only when the window really
  // closes.
  profile_.WriteBool(kSection, kHintsKey, hints_->Enabled());
  event->accept();
}

// ---- the file list ----

std::string TForm1::SelectedFile() const {
  const int current = FileListBox->ItemIndex();
  // A row can be current without being selected; such a row counts as no choice.
  if (current < 0 || !FileListBox->Selected(current)) return {};
  return FileListBox->FullName(current);
}

void TForm1::FileListBoxChange() {
  const bool chosen = !SelectedFile().empty();
  for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3}) button->setEnabled(chosen);
}

void TForm1::FileListBoxClick() {
  const int current = FileListBox->ItemIndex();
  if (current < 0) return;
  const std::string file = FileListBox->FullName(current);
  // The file may have gone since the list was filled; the label then keeps its text.
  if (!Exists(file)) return;
  FileSizeLabel->setText(QString::fromStdString(SizeText(FileSizeOf(file))));
}

// Acts as the first button does, and so does nothing while that button is hidden by a save or
// disabled for want of a file.
void TForm1::FileListBoxDblClick() {
  if (BitBtn1->isVisible() && BitBtn1->isEnabled()) BitBtn1Click();
}

void TForm1::ShowFile(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  const QString folder = file.absolutePath();
  // The name must be pending before the folder changes, as the list may be filled, and Listed
  // called, within that call.
  SelectWhenListed(file.fileName(), true);
  DirectoryListBox->SetDirectory(folder);
  // Sets the folder directly if the folder list has not passed it on.
  if (FileListBox->Directory() != QDir::cleanPath(folder)) FileListBox->SetDirectory(folder);
  // With no fill under way there may be no Filled signal to wait for. If Listed has already run,
  // the pending name is empty and this call does nothing.
  if (!FileListBox->Filling()) Listed();
}

// Holds one request: a later name replaces one still waiting.
void TForm1::SelectWhenListed(const QString& name, bool showSize) {
  pendingName_ = name;
  pendingShowsSize_ = showSize;
}

void TForm1::Listed() {
  if (pendingName_.isEmpty()) return;
  // The name is taken out before the search, so signals raised by the selection can't start it
  // again, and a name the list lacks is dropped instead of waiting for another folder.
  const QString name = std::exchange(pendingName_, {});
  for (int i = 0; i < FileListBox->Count(); ++i) {
    if (FileListBox->FileName(i) != name) continue;
    FileListBox->SetSelected(i, true);
    FileListBox->scrollTo(FileListBox->model()->index(i, 0));
    FileListBoxChange();
    // Left out after a save, where the size would overwrite the report in the same label.
    if (pendingShowsSize_) FileListBoxClick();
    return;
  }
}

// ---- the buttons ----

void TForm1::BitBtn1Click() {
  RunCourse(TButton::Recompress);
}

void TForm1::BitBtn2Click() {
  RunCourse(TButton::NewAudio);
}

void TForm1::BitBtn3Click() {
  RunCourse(TButton::AddAudio);
}

// Places the buttons by hand, side by side, as the panel has no layout; runs at every size change
// of the panel.
void TForm1::ButtonPanelResize() {
  const QRect inside = ButtonPanel->contentsRect();
  const int width = (ButtonPanel->width() - 2 * ButtonPanel->BorderWidth()) / 3;
  int left = inside.left();
  for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3}) {
    button->setGeometry(left, inside.top(), width, inside.height());
    left += width;
  }
}

// Runs one course from press to report. The host record points at members of this window and a
// local, which is enough because the course is finished when RunButtonCourse returns.
void TForm1::RunCourse(TButton button) {
  // Events can be handled while a course runs, so a handler may be called again before the first
  // call is over.
  if (courseRunning_) return;
  courseRunning_ = true;
  // A cancel left from an earlier course would stop this one at its start.
  cancel_ = false;
  TCourseHost host;
  host.owner = &owner_;
  host.gauge = Gauge1;
  host.cancel = &cancel_;
  host.setWorking = [this](bool on) { SetWorking(on); };
  const std::string source = SelectedFile();
  const TCourseResult result = RunButtonCourse(button, source, host);
  if (result.saveRan && !result.report.empty()) ReportSizes(result);
  // Cleared before the signal, so a listener may start another course, and before close(), which
  // closeEvent would otherwise refuse again.
  courseRunning_ = false;
  emit CourseEnded();
  if (closeAfterCourse_) close();
}

void TForm1::ReportSizes(const TCourseResult& result) {
  FileSizeLabel->setText(QString::fromStdString(result.report));
  // A failed save can have a report but no file, so the target is looked for before the player is
  // started.
  if (LaunchCheckBox->isChecked() && Exists(result.target))
    platform::services().OpenWithDefaultApp(result.target);
}

// Only raises the flag. The save sees it at its next poll, and the controls come back when the
// course ends its working state.
void TForm1::CancelBtnClick() {
  cancel_ = true;
}

void TForm1::SetWorking(bool on) {
  // The earlier state is kept so that only a change from working to idle refills the list; a
  // repeated SetWorking(false) leaves it alone.
  const bool was = working_;
  working_ = on;
  ButtonPanel->setVisible(!on);
  ProgressPanel->setVisible(on);
  Gauge1->SetProgress(0);
  // Locked during a save, so the folder and selection can't move under the running course.
  for (QWidget* control : std::initializer_list<QWidget*>{DriveComboBox, DirectoryListBox,
                                                          FileListBox, FilterComboBox})
    control->setEnabled(!on);
  if (!on && was) {
    // A new file in this folder is listed at once; the source stays selected.
    const int current = FileListBox->ItemIndex();
    // Asked for before the refill, which would lose the selection. Passing false keeps the report
    // in the size label.
    if (current >= 0) SelectWhenListed(FileListBox->FileName(current), false);
    FileListBox->SetDirectory(FileListBox->Directory());
  }
}

// ---- the pop-up menu ----

void TForm1::PopupMenu1Popup() {
  // The hints can also be switched through Hints(), so the mark is read afresh each time the menu
  // opens.
  HintsMenu->setChecked(hints_->Enabled());
}

void TForm1::HintsMenuClick() {
  hints_->SetEnabled(!hints_->Enabled());
  // Qt flips the mark itself on a click; setting it from hints_ keeps the two equal when the
  // handler is called directly too.
  HintsMenu->setChecked(hints_->Enabled());
}

void TForm1::AboutReelpack1Click() {
  platform::services().ShowMessage(
      std::string("Reelpack\n\nVersion ") + REELSMITH_VERSION +
      "\n\nSaves a new AVI from an existing one, with the video recompressed or new "
      "sound.\n\nCopyright \u00a9 2026 the Reelsmith developers");
}

}  // namespace reelpack
