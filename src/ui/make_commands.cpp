// The make commands: the format and effect of each make item, the output name (asked for, or
// the fixed one), the audio choice, the busy state around the build and the player afterwards.
#include <QColorDialog>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/base/text.h"
#include "ui/main_window.h"

namespace ui {

namespace {

constexpr const char* kAVIFilter = "Video For Windows (AVI)|*.AVI|All Files (*.*)|*.*";
constexpr const char* kListFilter =
    "File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*";
constexpr const char* kAudioFilter =
    "Wave Audio (*.WAV)|*.WAV|Audio from AVI (*.AVI)|*.AVI|All Files (*.*)|*.*";

// What a make item builds.
struct TMakeFormat {
  int8_t Bits = 0;  // 0: as prepared
  uint8_t Effect = 0;
  int Colours = 0;  // colour dialogs before the build
  bool Selection = false;
};

// The effect submenus in menu order: negative, adjust to colour, colour scale, maximum, random.
constexpr std::array<uint8_t, 5> kEffectKinds{2, 32, 8, 16, 4};
constexpr std::array<int, 5> kEffectColours{0, 1, 1, 1, 0};
constexpr std::array<int8_t, 4> kEffectBits{1, 4, 8, 24};
constexpr std::array<int8_t, 7> kMakeBits{0, 1, 4, 8, 16, 24, 32};
constexpr std::array<int8_t, 6> kSelectionBits{1, 4, 8, 16, 24, 32};
// "Assume All Images are similar" of a file list keeps the prepared 24 bits.
constexpr std::array<int8_t, 7> kFileListBits{0, 1, 4, 8, 16, 24, 32};

bool RemoveFile(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::remove(name, ignored);
}

// Ends the busy state and hands the dialog back however the command ends.
class TMakeScope {
 public:
  TMakeScope(TAVIListWnd& window, image::TSharedDialogs& dialogs,
             std::unique_ptr<image::TFileDialog>& dialog)
      : window_(window), dialogs_(dialogs), dialog_(dialog) {}
  ~TMakeScope() {
    if (busy) window_.SetBusy(false);
    if (!aviName.empty()) dialog_->FileName = aviName;
    dialogs_.ReleaseSaveDialog(dialog_);
  }
  TMakeScope(const TMakeScope&) = delete;
  TMakeScope& operator=(const TMakeScope&) = delete;

  bool busy = false;
  std::string aviName;

 private:
  TAVIListWnd& window_;
  image::TSharedDialogs& dialogs_;
  std::unique_ptr<image::TFileDialog>& dialog_;
};

// The build panel's labels as a build writes them: the text at once, the painting with the next
// round of window events (at most kEventInterval later) rather than one paint per label and frame,
// which costs a fast build a third of its time.
class TDeferredLabel : public platform::StatusText {
 public:
  explicit TDeferredLabel(desktop::TStatusLabel& label) : label_(label) {}
  void SetCaption(const std::string& text) override { label_.SetCaption(text); }
  std::string Caption() const override { return label_.Caption(); }
  void Repaint() override { label_.update(); }

 private:
  desktop::TStatusLabel& label_;
};

constexpr std::chrono::milliseconds kEventInterval{25};

// The gauge likewise: a progress bar paints itself at once whenever its percentage changes, so the
// new value is handed on at most every kEventInterval, and the last one when the build ends.
class TDeferredGauge : public platform::Gauge {
 public:
  explicit TDeferredGauge(desktop::TGauge& gauge) : gauge_(gauge), value_(gauge.Progress()) {}
  ~TDeferredGauge() override { Flush(); }
  TDeferredGauge(const TDeferredGauge&) = delete;
  TDeferredGauge& operator=(const TDeferredGauge&) = delete;
  void SetProgress(int percent) override {
    value_ = percent;
    if (std::chrono::steady_clock::now() - shown_ >= kEventInterval) Flush();
  }
  int Progress() const override { return value_; }
  void Hide() override { gauge_.Hide(); }
  void Show() override { gauge_.Show(); }
  bool Visible() const override { return gauge_.Visible(); }

 private:
  void Flush() {
    gauge_.SetProgress(value_);
    shown_ = std::chrono::steady_clock::now();
  }
  desktop::TGauge& gauge_;
  int value_;
  std::chrono::steady_clock::time_point shown_{};
};

// The window's services during a build: window events (repaints, the Cancel button) are handled
// every kEventInterval, not after every frame; everything else goes straight through.
class TBuildServices : public platform::Services {
 public:
  explicit TBuildServices(platform::Services& window) : window_(window) {}
  void ShowMessage(const std::string& text) override { window_.ShowMessage(text); }
  platform::Answer Ask(const std::string& text) override { return window_.Ask(text); }
  void ProcessMessages() override {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kEventInterval) return;
    last_ = now;
    window_.ProcessMessages();
  }
  void Beep() override { window_.Beep(); }
  bool OpenWithDefaultApp(const std::string& path) override {
    return window_.OpenWithDefaultApp(path);
  }

 private:
  platform::Services& window_;
  std::chrono::steady_clock::time_point last_{};
};

// What a build from the window reports into, for the build's duration.
struct TBuildView {
  explicit TBuildView(const TAVIListWnd& w)
      : fileName(*w.FileNameLabel),
        buildNumber(*w.BuildNumberLabel),
        decode(*w.DecodeLabel),
        comment(*w.CommentLabel),
        fileSize(*w.FileSizeLabel),
        palette(*w.PaletteLabel),
        gauge(*w.BuildGauge),
        progress{fileName, buildNumber, decode, comment, fileSize, palette, gauge},
        services(platform::services()),
        scope(services) {}
  TDeferredLabel fileName, buildNumber, decode, comment, fileSize, palette;
  TDeferredGauge gauge;
  engine::TBuildProgress progress;
  TBuildServices services;
  platform::ScopedServices scope;
};

}  // namespace

// The fixed output name when it is on and usable: an existing file, or one that can be made
// (a probe file is made). The file is removed for the build. "" otherwise, and the user is asked.
std::string TAVIListWnd::UsableFixedName() const {
  const std::string& name = settings_.AutoSaveAVIName;
  if (!settings_.AutoSaveAVIFile || name.empty()) return {};
  if (!platform::FileExists(name)) {
    std::FILE* probe = std::fopen(name.c_str(), "wbx");  // never over something else's file
    if (!probe) return {};
    std::fclose(probe);
  }
  RemoveFile(name);
  return name;
}

bool TAVIListWnd::AskColor(QColor& color) {
  if (!ColorDialog) {
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName("ColorDialog");
    // The same dialog on every desktop, with its custom colours.
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog, true);
  }
  if (ColorDialog->exec() != QDialog::Accepted) return false;
  color = ColorDialog->selectedColor().toRgb();
  return true;
}

void TAVIListWnd::StartPlayer(const std::string& aviName) {
  if (session_.BuildCancelled || !settings_.Spawn || !platform::FileExists(aviName)) return;
  CommentLabel->SetCaption("Starting MultiMedia Player ...");
  CommentLabel->Repaint();
  platform::services().OpenWithDefaultApp(aviName);
}

void TAVIListWnd::MakeMovie(QAction* sender) {
  if (busy_ || frameList_.Count() == 0) return;
  std::unique_ptr<image::TFileDialog> dialog = dialogs_.CreateSaveDialog();
  TMakeScope scope(*this, dialogs_, dialog);
  dialog->Title = sender == MakeItems[5] ? "Make True Color AVI ..." : "Make AVI ...";
  dialog->Filter = kAVIFilter;
  dialog->DefaultExt = "AVI";

  std::string aviName = UsableFixedName();
  if (aviName.empty()) {
    if (!dialog->Execute() || dialog->FileName.empty()) return;
    aviName = dialog->FileName;
  }
  SetBusy(true);
  CancelBtn->setFocus();  // the one control that acts while busy: Space or Enter presses it
  scope.busy = true;
  scope.aviName = aviName;
  session_.BuildCancelled = false;
  engine::PrepareBuildSettings(buildSettings_, DPanel->FPSSpin()->value(), dialogOwner_.get());
  if (sender == MakeItems[0]) {
    buildSettings_.ConvertFormat = false;
    buildSettings_.BitsPerPixel = 16;
  }
  if (settings_.AskForAudioFile && !AskAudioFile()) return;
  dialog->FileName = aviName;
  RemoveFile(aviName);
  BuildAVI(sender, aviName);
  StartPlayer(aviName);
}

void TAVIListWnd::BuildAVI(QAction* sender, const std::string& aviName) {
  TMakeFormat format;
  for (size_t i = 0; i < MakeItems.size(); ++i) {
    if (sender == MakeItems[i]) format.Bits = kMakeBits[i];
  }
  if (sender == MakeItems[1]) {
    format.Effect = 1;
    format.Colours = 2;
  }
  for (size_t e = 0; e < ColorEffectItems.size(); ++e) {
    for (size_t f = 0; f < ColorEffectItems[e].size(); ++f) {
      if (sender != ColorEffectItems[e][f]) continue;
      format = {kEffectBits[f], kEffectKinds[e], kEffectColours[e], false};
    }
  }
  for (size_t i = 0; i < SelectionItems.size(); ++i) {
    if (sender == SelectionItems[i]) format = {kSelectionBits[i], 0, 0, true};
  }
  // The list's pop-up builds its selection in the two formats its captions name.
  if (sender == MakeAVIfromselection) format = {8, 0, 0, true};
  if (sender == MakeTCAVIfromselection) format = {24, 0, 0, true};

  image::TDIBObject& dib = *build_;
  struct TEffectOff {
    image::TDIBObject& dib;
    ~TEffectOff() {
      dib.EffectOn = false;
      dib.EffectKind = 0;
    }
  } effectOff{dib};

  if (format.Bits != 0) buildSettings_.BitsPerPixel = format.Bits;
  if (format.Effect != 0) {
    std::array<QColor, 2> colours;
    for (int c = 0; c < format.Colours; ++c) {
      if (!AskColor(colours[c])) {
        session_.BuildCancelled = true;
        return;
      }
    }
    if (format.Effect == 1) {
      for (int c = 0; c < 2; ++c) {
        dib.CustomPalette[c] = {uint8_t(colours[c].blue()), uint8_t(colours[c].green()),
                                uint8_t(colours[c].red())};
      }
    } else if (format.Colours == 1) {
      dib.EffectRed = colours[0].red();
      dib.EffectGreen = colours[0].green();
      dib.EffectBlue = colours[0].blue();
    }
    dib.EffectOn = true;
    dib.EffectKind = format.Effect;
  }

  // The build reads a copy of the list: entries added while it runs do not shift it.
  const std::vector<std::string> names = frameList_.Entries();
  const engine::TIntegerList counts = frameList_.Counts();
  TBuildView view(*this);
  if (format.Selection) {
    const std::vector<int> selected = LBEdit1->SelectedIndices();
    if (selected.empty()) return;
    engine::BuildFromSelection(aviName, names, selected, view.progress, counts, buildSettings_, dib,
                               session_);
  } else if (!names.empty()) {
    engine::BuildFromList(aviName, names, view.progress, counts, buildSettings_, dib, session_);
  }
}

std::string TAVIListWnd::PickListFile() {
  std::unique_ptr<image::TFileDialog> dialog = dialogs_.CreateOpenDialog();
  dialog->Title = " Make from which File List?";
  dialog->Filter = kListFilter;
  dialog->DefaultExt = "";
  dialog->FileName = "";
  const bool chosen = dialog->Execute() && !dialog->FileName.empty();
  std::string name = chosen ? dialog->FileName : std::string();
  dialogs_.ReleaseOpenDialog(dialog);
  return name;
}

void TAVIListWnd::MakeMovieFromFileList(QAction* sender) {
  if (busy_) return;
  BuildGauge->Hide();
  SetBusy(true);
  CancelBtn->setFocus();
  std::unique_ptr<image::TFileDialog> dialog = dialogs_.CreateSaveDialog();
  struct TGaugeBack {
    desktop::TGauge* gauge;
    ~TGaugeBack() { gauge->Show(); }
  } gaugeBack{BuildGauge};  // made after the scope, so it runs after the busy state ends
  TMakeScope scope(*this, dialogs_, dialog);
  scope.busy = true;
  dialog->Filter = kAVIFilter;
  dialog->DefaultExt = "AVI";

  std::string aviName = UsableFixedName();
  const std::string listFile = PickListFile();
  if (listFile.empty()) return;
  if (aviName.empty()) {
    if (!dialog->Execute() || dialog->FileName.empty()) return;
    aviName = dialog->FileName;
  }
  scope.aviName = aviName;
  if (settings_.AskForAudioFile && !AskAudioFile()) return;
  engine::PrepareBuildSettings(buildSettings_, DPanel->FPSSpin()->value(), dialogOwner_.get());
  for (size_t i = 0; i < FileListItems.size(); ++i) {
    if (sender != FileListItems[i]) continue;
    if (i == 0) buildSettings_.ConvertFormat = false;
    if (kFileListBits[i] != 0) buildSettings_.BitsPerPixel = kFileListBits[i];
  }
  RemoveFile(aviName);
  {
    TBuildView view(*this);
    engine::BuildFromTextList(aviName, listFile, view.progress, buildSettings_, *build_, session_);
  }
  StartPlayer(aviName);
}

bool TAVIListWnd::AskAudioFile() {
  if (settings_.AutoInsertAudioFile && platform::FileExists(buildSettings_.AudioFileName)) {
    buildSettings_.InsertAudio = true;
    settings_.TakeFrom(buildSettings_);
    return true;
  }
  std::unique_ptr<image::TFileDialog> dialog = dialogs_.CreateOpenDialog();
  dialog->Filter = kAudioFilter;
  dialog->DefaultExt = "";
  dialog->Title = "Insert Audio File ...";
  dialog->FileName = buildSettings_.AudioFileName;
  const std::string folder = platform::FolderPart(buildSettings_.AudioFileName);
  if (!folder.empty() && platform::DirectoryExists(folder)) dialog->InitialDir = folder;
  const bool chosen = dialog->Execute() && !dialog->FileName.empty();
  buildSettings_.InsertAudio = chosen;
  if (chosen) buildSettings_.AudioFileName = dialog->FileName;
  settings_.TakeFrom(buildSettings_);
  // An audio file is no file of the project: the open dialog keeps its last name.
  dialog->FileName = dialogs_.LastOpenName;
  dialogs_.ReleaseOpenDialog(dialog);
  return chosen;
}

}  // namespace ui
