#include "ui/options_menu.h"

#include "platform/base/text.h"

namespace ui {

namespace {

// Kept as constants because each caption is needed twice: when the item is made, and again when
// its option goes off and the file name has to leave the text.
constexpr const char* kAlwaysInsertAudioCaption = "Always insert audio file ...";
constexpr const char* kAlwaysSaveAVICaption = "Always save AVI file as ...";

// The new mark that triggered reports is dropped: run works from the stored option, never from
// what Qt did to the item. With menu as the context object the connection ends when the menu is
// destroyed, so run cannot be called after that.
QAction* AddItem(QMenu* menu, const char* name, const char* caption, bool checkable,
                 std::function<void()> run) {
  QAction* item = menu->addAction(QString::fromUtf8(caption));
  item->setObjectName(QString::fromLatin1(name));
  item->setCheckable(checkable);
  QObject::connect(item, &QAction::triggered, menu, [run = std::move(run)] { run(); });
  return item;
}

// The name goes to both the submenu and its action in the parent menu, so a search by name finds
// either, depending on the type asked for.
QMenu* AddSubmenu(QMenu* menu, const char* name, const char* caption) {
  QMenu* sub = menu->addMenu(QString::fromUtf8(caption));
  sub->setObjectName(QString::fromLatin1(name));
  sub->menuAction()->setObjectName(QString::fromLatin1(name));
  return sub;
}

// Captions show only the last part of a path, which keeps the menu narrow however deep the folder
// is.
QString FileNameOf(const std::string& path) {
  return QString::fromStdString(platform::FileNamePart(path));
}

}  // namespace

TOptionsMenu::TOptionsMenu(engine::TMainSettings& settings, engine::TBuildSettings& build,
                           image::TSharedDialogs& dialogs, TOptionsActions actions, QWidget* parent)
    : QMenu(QStringLiteral("&Options"), parent),
      settings_(settings),
      build_(build),
      dialogs_(dialogs),
      actions_(std::move(actions)) {
  setObjectName(QStringLiteral("OptionsMenu"));
  // Every item is checkable so that Qt keeps room for the marks; after a click the opening
  // handlers put each mark back to what the option says.
  auto item = [](QMenu* menu, const char* name, const char* caption, auto run) {
    return AddItem(menu, name, caption, true, run);
  };

  AutopasteMenu = item(this, "AutopasteMenu", "AutoPaste new images from clipboard",
                       [this] { SetAutoPaste(!autoPaste_); });
  AutopasteMenu->setToolTip(
      QStringLiteral("If checked: When a new image enters clipboard, Reelsmith will get it."));
  AutopasteMenu->setStatusTip(AutopasteMenu->toolTip());
  AutopasteMenu->setEnabled(static_cast<bool>(actions_.AutoPasteChanged));
  addSeparator();

  AVIOptions1 = AddSubmenu(this, "AVIOptions1", "Video Options");
  AskForCompressionMenu = item(AVIOptions1, "AskForCompressionMenu",
                               "Always Ask For Compression ( 256 Colors and above only )",
                               [this] { ToggleBuild(&engine::TBuildSettings::AskForCompression); });
  WriteColorPalettesMenu =
      item(AVIOptions1, "WriteColorPalettesMenu", "Write Palette Changes ",
           [this] { ToggleBuild(&engine::TBuildSettings::WritePaletteChanges); });
  KeyframeMenu = item(AVIOptions1, "KeyframeMenu", "Keyframes ",
                      [this] { ToggleBuild(&engine::TBuildSettings::KeyFrames); });

  AVIAudioOptions1 = AddSubmenu(this, "AVIAudioOptions1", "Audio Options");
  NoAudioMenu = item(AVIAudioOptions1, "NoAudioMenu", "No Audio", [this] { NoAudio(); });
  AskforAudioFileMenu = item(AVIAudioOptions1, "AskforAudioFileMenu", "Ask for Audio File",
                             [this] { AskForAudioFile(); });
  AlwaysInsertAudioMenu = item(AVIAudioOptions1, "AlwaysInsertAudioMenu", kAlwaysInsertAudioCaption,
                               [this] { ChooseAudioFile(); });

  File1 = AddSubmenu(this, "File1", "AVI file name ");
  AskforAVIFileMenu =
      item(File1, "AskforAVIFileMenu", "Ask for AVI file name.", [this] { AskForAVIFileName(); });
  AlwaysSaveAVIAsMenu =
      item(File1, "AlwaysSaveAVIAsMenu", kAlwaysSaveAVICaption, [this] { ChooseAVIName(); });
  addSeparator();

  JPEGEncoding1 = AddItem(this, "JPEGEncoding1", "JPEG Encoding ...", false, [this] {
    if (actions_.ShowJPEGEncoding) actions_.ShowJPEGEncoding();
  });
  JPEGEncoding1->setEnabled(static_cast<bool>(actions_.ShowJPEGEncoding));
  JpegDecoding1 = AddItem(this, "JpegDecoding1", "JPEG Decoding ...", false, [this] {
    if (actions_.ShowJPEGDecoding) actions_.ShowJPEGDecoding();
  });
  JpegDecoding1->setEnabled(static_cast<bool>(actions_.ShowJPEGDecoding));

  DefaultImageFormat1 = AddSubmenu(this, "DefaultImageFormat1", "Default Image Format");
  BMPDefault =
      item(DefaultImageFormat1, "BMPDefault", "Bitmap", [this] { SetTempFileExt(".BMP"); });
  JpegDefault =
      item(DefaultImageFormat1, "JpegDefault", "JPEG", [this] { SetTempFileExt(".JPG"); });

  View1 = AddSubmenu(this, "View1", "Display");
  ShowFilesMenu = item(View1, "ShowFilesMenu", "File names in image list",
                       [this] { Toggle(settings_.ShowFiles, actions_.ShowFilesChanged); });
  ShowFramesMenu = item(View1, "ShowFramesMenu", "Frame numbers",
                        [this] { Toggle(settings_.ShowFrames, actions_.ShowFramesChanged); });
  ShowColorDisplayMenu =
      item(View1, "ShowColorDisplayMenu", "# of colors in display image  ",
           [this] { Toggle(settings_.ShowColorDisplay, actions_.ShowColorDisplayChanged); });
  FrameListLeftMenu = item(View1, "FrameListLeftMenu", "Put frame list to the left",
                           [this] { Toggle(settings_.FramesLeft, actions_.FramesLeftChanged); });
  ShowAVIOptionsMenu = item(View1, "ShowAVIOptionsMenu", "AVI Options ", [this] {
    Toggle(settings_.ShowAVIOptions, actions_.ShowAVIOptionsChanged);
  });
  View1->addSeparator();
  FitLargeImagesMenu = item(View1, "FitLargeImagesMenu", "Fit large images to the preview", [this] {
    Toggle(settings_.FitLargeImages, actions_.FitLargeImagesChanged);
  });
  ShowFullPathsMenu = item(View1, "ShowFullPathsMenu", "Show full paths in the frame list", [this] {
    Toggle(settings_.ShowFullPaths, actions_.ShowFullPathsChanged);
  });
  addSeparator();

  ShowHintsMenu = item(this, "ShowHintsMenu", "Show Hints",
                       [this] { Toggle(settings_.ShowHints, actions_.ShowHintsChanged); });
  AutoPlayMenu = item(this, "AutoPlayMenu", "Spawn to default player after building AVI",
                      [this] { Toggle(settings_.Spawn, {}); });
  WarningsMenu = item(this, "WarningsMenu", "Overwrite file warnings", [this] {
    Toggle(settings_.Warnings, [this](bool on) {
      dialogs_.SaveDialogOverwritePrompt = on;
      if (actions_.WarningsChanged) actions_.WarningsChanged(on);
    });
  });
  SoundMenu = item(this, "SoundMenu", "Sounds", [this] { Toggle(settings_.Sounds, {}); });

  connect(this, &QMenu::aboutToShow, this, [this] { OptionsMenuShow(); });
  connect(AVIOptions1, &QMenu::aboutToShow, this, [this] { VideoOptionsShow(); });
  connect(AVIAudioOptions1, &QMenu::aboutToShow, this, [this] { AudioOptionsShow(); });
  connect(File1, &QMenu::aboutToShow, this, [this] { AVIFileNameShow(); });
  connect(DefaultImageFormat1, &QMenu::aboutToShow, this, [this] { DefaultImageFormatShow(); });
  connect(View1, &QMenu::aboutToShow, this, [this] { DisplayShow(); });
  UpdateChecks();
}

// Refreshes closed submenus as well, since a choice in one may change what another shows. It is
// also needed when nothing was changed: clicking a marked "No Audio" makes Qt clear the mark, and
// this sets it again.
void TOptionsMenu::UpdateChecks() {
  OptionsMenuShow();
  VideoOptionsShow();
  AudioOptionsShow();
  AVIFileNameShow();
  DefaultImageFormatShow();
  DisplayShow();
}

void TOptionsMenu::OptionsMenuShow() {
  AutopasteMenu->setChecked(autoPaste_);
  AutoPlayMenu->setChecked(settings_.Spawn);
  ShowHintsMenu->setChecked(settings_.ShowHints);
  WarningsMenu->setChecked(settings_.Warnings);
  SoundMenu->setChecked(settings_.Sounds);
  // The auto-paste hint follows the Show Hints switch like every other hint.
  setToolTipsVisible(settings_.ShowHints);
}

// Reads the build settings themselves, not the copy of them in the settings record.
void TOptionsMenu::VideoOptionsShow() {
  AskForCompressionMenu->setChecked(build_.AskForCompression);
  WriteColorPalettesMenu->setChecked(build_.WritePaletteChanges);
  KeyframeMenu->setChecked(build_.KeyFrames);
}

// Exactly one of the three marks results from the two switches. With ask on and always off, for
// example, only "Ask for Audio File" is marked.
void TOptionsMenu::AudioOptionsShow() {
  const bool ask = settings_.AskForAudioFile;
  const bool always = settings_.AutoInsertAudioFile;
  // With both switches on (only a hand-edited file does that) the later rule, always, wins.
  NoAudioMenu->setChecked(!ask && !always);
  AskforAudioFileMenu->setChecked(ask && !always);
  AlwaysInsertAudioMenu->setChecked(always);
  // The item names the file only while it is inserted; otherwise it offers to choose one.
  AlwaysInsertAudioMenu->setText(always ? QStringLiteral("Always insert audio from ") +
                                              FileNameOf(build_.AudioFileName)
                                        : QString::fromLatin1(kAlwaysInsertAudioCaption));
}

// One switch drives both items, so they act as a pair of which exactly one is marked.
void TOptionsMenu::AVIFileNameShow() {
  const bool fixed = settings_.AutoSaveAVIFile;
  AskforAVIFileMenu->setChecked(!fixed);
  AlwaysSaveAVIAsMenu->setChecked(fixed);
  AlwaysSaveAVIAsMenu->setText(fixed ? QStringLiteral("Save AVI as ") +
                                           FileNameOf(settings_.AutoSaveAVIName)
                                     : QString::fromLatin1(kAlwaysSaveAVICaption));
}

void TOptionsMenu::DefaultImageFormatShow() {
  // ".bmp" makes bitmaps as ".BMP" does, so it carries the same mark.
  const bool bitmap = platform::UpperCase(settings_.TempFileExt) == ".BMP";
  // The JPEG mark is simply the opposite, so any extension other than the bitmap one, an empty one
  // included, shows as JPEG.
  BMPDefault->setChecked(bitmap);
  JpegDefault->setChecked(!bitmap);
}

void TOptionsMenu::DisplayShow() {
  ShowFilesMenu->setChecked(settings_.ShowFiles);
  ShowFramesMenu->setChecked(settings_.ShowFrames);
  ShowColorDisplayMenu->setChecked(settings_.ShowColorDisplay);
  FrameListLeftMenu->setChecked(settings_.FramesLeft);
  ShowAVIOptionsMenu->setChecked(settings_.ShowAVIOptions);
  FitLargeImagesMenu->setChecked(settings_.FitLargeImages);
  ShowFullPathsMenu->setChecked(settings_.ShowFullPaths);
}

// option refers straight into the settings record, so the flip is stored at once. The hook runs
// last and therefore finds both the record and the marks up to date.
void TOptionsMenu::Toggle(bool& option, const std::function<void(bool)>& changed) {
  option = !option;
  UpdateChecks();
  if (changed) changed(option);
}

void TOptionsMenu::ToggleBuild(bool engine::TBuildSettings::*option) {
  build_.*option = !(build_.*option);
  // Must follow the flip, or the settings record would receive the old value.
  settings_.TakeFrom(build_);
  UpdateChecks();
}

// Sets fixed values and flips nothing, so a second click leaves the same state. The audio file
// name stays in the build settings, and ChooseAudioFile offers it again later.
void TOptionsMenu::NoAudio() {
  settings_.AskForAudioFile = false;
  settings_.AutoInsertAudioFile = false;
  build_.InsertAudio = false;
  settings_.TakeFrom(build_);
  settings_.AutoSaveAVIFile = false;
  UpdateChecks();
}

// A second click takes the choice back: with ask on it goes off, and with always off too the mark
// moves to "No Audio". Coming from "always", ask turns on and always turns off.
void TOptionsMenu::AskForAudioFile() {
  settings_.AskForAudioFile = !settings_.AskForAudioFile;
  settings_.AutoInsertAudioFile = false;
  UpdateChecks();
}

void TOptionsMenu::ChooseAudioFile() {
  auto dialog = dialogs_.CreateOpenDialog();
  dialog->Filter = "Wave Audio (*.WAV)|*.WAV|Audio from AVI (*.AVI)|*.AVI|All Files (*.*)|*.*";
  dialog->DefaultExt = "";
  dialog->Title = "Always Insert Audio File ...";
  dialog->FileName = build_.AudioFileName;
  const std::string folder = platform::FolderPart(build_.AudioFileName);
  // The dialog's own starting folder is kept when the stored name has no folder or the folder has
  // gone.
  if (!folder.empty() && platform::DirectoryExists(folder)) dialog->InitialDir = folder;
  // A cancelled dialog or a name without a file behind it changes no option, so an earlier choice
  // stays in force.
  if (dialog->Execute() && platform::FileExists(dialog->FileName)) {
    settings_.AutoInsertAudioFile = true;
    settings_.AskForAudioFile = false;
    build_.InsertAudio = true;
    build_.AudioFileName = dialog->FileName;
    // Copied only after both build fields are set, so the record gets the switch and the name
    // together.
    settings_.TakeFrom(build_);
  }
  // An audio file is no file of the project: the open dialog keeps its last name.
  dialog->FileName = dialogs_.LastOpenName;
  // Runs after success and cancel alike, and only after the name was put back. The refresh that
  // follows is needed after a cancel too, because the click has already changed the mark.
  dialogs_.ReleaseOpenDialog(dialog);
  UpdateChecks();
}

void TOptionsMenu::AskForAVIFileName() {
  settings_.AutoSaveAVIFile = false;
  UpdateChecks();
}

void TOptionsMenu::ChooseAVIName() {
  auto dialog = dialogs_.CreateSaveDialog();
  dialog->Title = "Always save the avi as ...";
  dialog->Filter = "Video For Windows (AVI)|*.AVI|All Files (*.*)|*.*";
  dialog->DefaultExt = "AVI";
  // The AVI need not exist yet, so only an empty name is refused; there is no check for the file
  // as there is for audio.
  if (dialog->Execute() && !dialog->FileName.empty()) {
    settings_.AutoSaveAVIFile = true;
    settings_.AutoSaveAVIName = dialog->FileName;
  }
  dialogs_.ReleaseSaveDialog(dialog);
  UpdateChecks();
}

// The hook runs even when the extension is the one already set.
void TOptionsMenu::SetTempFileExt(const std::string& ext) {
  settings_.TempFileExt = ext;
  UpdateChecks();
  if (actions_.TempFileExtChanged) actions_.TempFileExtChanged(ext);
}

// The flag lives only in this object, so the hook is the way the window learns of a change without
// asking AutoPaste().
void TOptionsMenu::SetAutoPaste(bool on) {
  autoPaste_ = on;
  UpdateChecks();
  if (actions_.AutoPasteChanged) actions_.AutoPasteChanged(on);
}

}  // namespace ui
