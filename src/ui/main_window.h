// Reelsmith's main window: the frame list on one side, the preview with the frame rate box and
// the make buttons on the other, the build panel over the preview while busy, and the menus from
// which every command is reached. The window owns the project for its whole life.
#pragma once

#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/lbedit.h"
#include "controls/mr_panel.h"
#include "desktop/autosave.h"
#include "desktop/clipboard.h"
#include "desktop/file_dialogs.h"
#include "desktop/fitted_label.h"
#include "desktop/main_window_services.h"
#include "desktop/qt_services.h"
#include "desktop/status_widgets.h"
#include "desktop/window.h"
#include "engine/build_loop.h"
#include "engine/build_settings.h"
#include "engine/frame_list.h"
#include "engine/main_settings.h"
#include "engine/recovery.h"
#include "image/dib_object.h"
#include "image/jpeg.h"
#include "image/random.h"
#include "image/temp_files.h"
#include "platform/profile/profile.h"
#include "ui/hints.h"
#include "ui/image_commands.h"
#include "ui/menu_shortcuts.h"
#include "ui/options_menu.h"
#include "ui/preview.h"
#include "ui/tool_host.h"

namespace ui {

// The answer to "temporary images would be deleted".
enum class TTempImagesAnswer { Save, Discard, Cancel };

// Where the window reads and writes its settings, and what it asks the user.
struct TMainWindowSetup {
  std::string SettingsFile = platform::Profile::DefaultPath();
  // Installs the Qt message boxes and file dialogs for the window's life; tests that script
  // them install their own afterwards.
  bool InstallDesktopServices = true;
  // The state folder the window keeps its private folder in (temporary images, recovery record,
  // liveness lock), so that its work outlives a crash or a session end; "" keeps the temporary
  // images under $TMPDIR and writes no record.
  std::string RecoveryFolder;
};

// The answer to "Reelsmith was not closed normally. Restore ...?"; Keep when the question was
// closed without an answer (the records wait for the next start).
enum class TRestoreAnswer { Restore, Discard, Keep };

class TJoptWnd;
class TJCOptWnd;

class TAVIListWnd : public QMainWindow, public TPreviewHost, public TImageCommandHost {
 public:
  explicit TAVIListWnd(TMainWindowSetup setup = {}, QWidget* parent = nullptr);
  ~TAVIListWnd() override;

  // The project and the operations other windows use on it.
  engine::TFrameList& FrameList() { return frameList_; }
  void AppendFrame(const std::string& name);
  void FillFlipCounts();
  void ShowPreview();
  void ClearPreview();
  // The busy state: menus off, the build panel over the preview, preview painting suppressed,
  // closing refused.
  void SetBusy(bool on);
  bool Busy() const { return busy_; }
  // The reduced window of a command-line build: no menu bar and no menu keys; the list panel,
  // the frame labels, the flip box, the bar under the preview and the gauge hidden; the preview in
  // the button face. Only the build panel's labels are left to show the progress.
  void SetBatchMode();

  // The list commands, as the menus and their keys run them.
  void OpenFileList();                         // through the shared open dialog
  bool ReadListFile(const std::string& path);  // appends the existing names of a list file
  // The list file last read or saved, "" after a new project or when there was none.
  const std::string& ListFileName() const { return listFileName_; }
  void SaveFileList();  // through SaveListDialog
  void StartNewProject();
  void SortList();
  void SortListByNumber();
  void ReverseList();
  void SetAllFlipCountsToOne();
  // Every frame of an AVI chosen in the shared open dialog, appended as temporary images.
  void GetImagesFromAVI();
  // Local files as a file manager drops them: images are appended and selected, list files read;
  // folders and other files are passed over.
  void AddDroppedFiles(const std::vector<std::string>& paths);

  // The make commands (make_commands.cpp). Each sender is one of the make items below (or a
  // make button's item); the item decides format and effect.
  void MakeMovie(QAction* sender);
  void BuildAVI(QAction* sender, const std::string& aviName);
  void MakeMovieFromFileList(QAction* sender);
  bool AskAudioFile();         // false: the user cancelled, and the build is abandoned
  std::string PickListFile();  // "" when cancelled

  // The clipboard commands (clipboard_commands.cpp). A paste writes the clipboard's picture to the
  // next temporary image and puts its name at position (0 the beginning, -1 or past the last
  // entry the end); false when nothing was added.
  bool PasteClipboardImage(int position);
  void PasteAtCurrent();            // before the current entry; nothing without a selection
  void SaveAndAddClipboardImage();  // under a name the user chooses
  void SaveClipboardImageInto();    // over the current entry's file
  void CopyPreviewImage();
  // Auto-paste: every new clipboard picture is pasted at the end while it is on.
  void SetAutoPaste(bool on);
  bool AutoPasteOn() const;

  // The temporary images (pasted, captured, imported) the list still names.
  std::vector<std::string> NamedTempImages() const;
  // Asked before "Start New Project" or closing would delete such images; replaceable in tests.
  std::function<TTempImagesAnswer(int count)> AskAboutTempImages;

  // Recovery (recovery_commands.cpp). The record is rewritten at most once a second after the
  // list, a flip count or the frame rate changed.
  const std::string& RecordPath() const;  // "" when the window keeps no record
  void SaveRecordNow();                   // writes it now and waits until it is on the disk
  // Run once at start, before anything else: offers back the newest frame list left by a window
  // that did not close normally, removes the folders of programs that no longer run, and
  // refuses a damaged record with one message (and deletes it).
  void OfferRestore();
  // Asked by OfferRestore; replaceable in tests. older: how many other records wait.
  std::function<TRestoreAnswer(const std::string& question, int older)> AskRestore;
  // A session end (SIGTERM, SIGHUP, SIGINT, the session manager's quit): running work is
  // cancelled as by Cancel, open dialogs are closed as by Cancel, then the settings are written,
  // the record is kept for the next start and the event loop ends with status 0. No question.
  void EndSession();
  bool SessionEnding() const { return sessionEnding_; }
  // The session manager's quit. With interaction allowed and no work running, the window
  // closes as the user would close it (the temporary-images question included); false: the
  // user kept the window open, and the logout is cancelled. Otherwise EndSession.
  bool CommitSession(bool mayAsk);

  // The tool windows' view of this window, and the commands that open them (set by the program).
  desktop::TMainWindowServices& ToolServices() { return *toolHost_; }
  desktop::TToolCommands Tools;
  // Set by CancelBtn (with the build's flag): the save-all job looks at it between files.
  std::atomic<bool> SaveAllCancelled = false;
  // Set by CancelBtn too: the print-all jobs look at it between images.
  std::atomic<bool> PrintAbort = false;

  // The JPEG option windows (jpeg_window_commands.cpp): made hidden at start-up; each Options
  // item shows its window, made again when the user has closed it. Null while it does not exist.
  void CreateJPEGWindows();
  void ShowJPEGDecodingWindow();
  void ShowJPEGEncodingWindow();
  TJoptWnd* JoptWnd() const;
  TJCOptWnd* JCOptWnd() const;

  platform::Profile& SettingsFile() { return profile_; }
  engine::TMainSettings& Settings() { return settings_; }
  engine::TBuildSettings& BuildSettings() { return buildSettings_; }
  engine::TBuildSession& BuildSession() { return session_; }
  image::TTempFiles& TempFiles() { return tempFiles_; }
  image::TSharedDialogs& SharedDialogs() { return dialogs_; }
  image::TDIBObject& DisplayImage() { return *display_; }
  image::TDIBObject& BuildImage() { return *build_; }
  engine::TBuildProgress& BuildProgress() { return *progress_; }
  THints& Hints() { return *hints_; }
  TMenuShortcuts& Shortcuts() { return *shortcuts_; }

  // TPreviewHost
  int EntryCount() const override;
  int CurrentEntry() const override;
  std::string EntryName(int index) const override;
  int32_t FlipCount(int index) const override;
  void ShowFlipCount(int32_t count) override;
  void SetFrameLabel(const std::string& text) override;
  // TImageCommandHost
  int SelectedCount() const override;
  void SetEntryName(int index, const std::string& file) override;

  // The window's parts by their names.
  controls::TMRPanel* ListPanel = nullptr;
  controls::TLBEdit* LBEdit1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QWidget* SpinButton1 = nullptr;
  QToolButton* SpinUp = nullptr;
  QToolButton* SpinDown = nullptr;
  desktop::TFittedLabel* FrameLabel = nullptr;
  QSpinBox* FlipSpin = nullptr;
  QLabel* DurationLabel = nullptr;  // "= 2.40 s": the flip box's count at the frame rate
  QLabel* LengthLabel = nullptr;    // under the list: "N frames, mm:ss.cc" for the whole movie
  TPreview* DPanel = nullptr;
  QFrame* BuildPanel = nullptr;
  desktop::TStatusLabel* FileNameLabel = nullptr;
  desktop::TGauge* BuildGauge = nullptr;
  desktop::TStatusLabel* FileSizeLabel = nullptr;
  QPushButton* CancelBtn = nullptr;
  desktop::TStatusLabel* DecodeLabel = nullptr;
  desktop::TStatusLabel* BuildNumberLabel = nullptr;
  desktop::TStatusLabel* CommentLabel = nullptr;
  desktop::TStatusLabel* PaletteLabel = nullptr;

  // Menus and their items (see main_menus.cpp for the captions).
  QMenu* ProjectMenu = nullptr;
  QAction* NewProjectMenu = nullptr;
  QAction* AddImages1 = nullptr;
  QAction* ExtractImagesFromAVI1 = nullptr;
  QAction* OpenFileList1 = nullptr;
  QAction* SaveFileListMenu = nullptr;
  QAction* SaveAllImagesMenu = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* ListMenu = nullptr;
  QAction* CutSelected = nullptr;
  QAction* CopySelected = nullptr;
  QAction* PasteAtSelected = nullptr;
  QAction* Pasteat1 = nullptr;
  QAction* PasteAfterLastItem = nullptr;
  QAction* RemoveSelected = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* SelectNone1 = nullptr;
  QAction* ReverseSelection1 = nullptr;
  QAction* ReverseList1 = nullptr;
  QAction* SortList1 = nullptr;
  QAction* SortListByNumber1 = nullptr;
  QAction* SetAllFrameRatesto11 = nullptr;
  QMenu* Makefromlistselection1 = nullptr;
  QMenu* ImageMenu = nullptr;
  QAction* CopyImageMenu = nullptr;
  QAction* PasteAtBeginningMenu = nullptr;
  QAction* GetSaveTempAdd = nullptr;
  QAction* PasteAtEndMenu = nullptr;
  QAction* GetSaveAdd = nullptr;
  QAction* GetSaveIntoAdd = nullptr;
  QAction* SaveImageMenu = nullptr;
  QAction* SaveImageUpdateLinkMenu = nullptr;
  QAction* PrintScreenSizeMenu = nullptr;
  QAction* PrintToFitMenu = nullptr;
  QMenu* PrintAllMenu = nullptr;
  QAction* SpawnMenu = nullptr;
  QMenu* MakeMenu = nullptr;
  // "Assume all images are similar", "2 Color", ... "32 bit true color".
  std::array<QAction*, 7> MakeItems{};
  std::array<QMenu*, 5> ColorEffectMenus{};  // Negative, Adjust To, Scale, Maximum, Random
  // Each effect submenu's "2", "16", "256" and true colour items.
  std::array<std::array<QAction*, 4>, 5> ColorEffectItems{};
  // "Make AVI from selection": 2 Color ... True Color ( 32 bit ).
  std::array<QAction*, 6> SelectionItems{};
  // "Make AVI from a file list (text file)": Assume All Images are similar ... 32 bit.
  std::array<QAction*, 7> FileListItems{};
  QMenu* Makefromfilelist1 = nullptr;
  TOptionsMenu* OptionsMenu = nullptr;
  QMenu* ToolsMenu = nullptr;
  QAction* ICapture1 = nullptr;
  QMenu* AboutMenu = nullptr;
  QAction* About2 = nullptr;
  QAction* ProductSupport1 = nullptr;
  QAction* HowdoIcompressanAVI1 = nullptr;
  QAction* HowdoIaddaudiotoanAVI1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* ReverseSelection2 = nullptr;
  QAction* MakeAVIfromselection = nullptr;
  QAction* MakeTCAVIfromselection = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QAction* CopyThisImage1 = nullptr;
  QAction* GetAddImage2 = nullptr;
  QAction* GetSaveAddImage2 = nullptr;
  QMenu* PopupMenu3 = nullptr;
  // The make commands' colour dialog; made when first needed.
  QColorDialog* ColorDialog = nullptr;

  // The opening handlers (also run before a key's item).
  void ProjectMenuOpening();
  void ListMenuOpening();
  void ImageMenuOpening();
  void MakeMenuOpening();
  void PopupMenu1Opening();
  void PopupMenu2Opening();

  // The About message, the support message and the two help messages.
  static std::string AboutText();
  static std::string SupportText();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildListPanel();
  void BuildBuildPanel();
  void BuildMenus();
  void BuildProjectMenu();
  void BuildListMenu();
  void BuildImageMenu();
  void BuildMakeMenu();
  void BuildOtherMenus();
  void BuildPopupMenus();
  void LoadSettings();
  void SaveSettings();
  void ApplyFramesLeft(bool left);
  void ApplyShowAVIOptions(bool on);
  void LayoutClient();  // ListPanel on its side, DPanel and BuildPanel in the rest
  void FlipSpinChange();
  void StepList(bool next);
  void ShowDuration();
  void ShowLength();
  void ListPanelResized();
  bool ConfirmTempImagesGo();  // false: the user keeps them
  bool CloseQuery();
  void CloseModalWindows();
  bool SessionIdle() const;
  void FinishSession();
  void RestoreRecord(const engine::TProjectRecord& record);
  void ShowTextMessage(const std::string& text);
  void WriteClipboardCaptions();  // the Image menu's clipboard items
  // The make commands' helpers (make_commands.cpp).
  bool AskColor(QColor& color);  // false when the user cancelled
  std::string UsableFixedName() const;
  void StartPlayer(const std::string& aviName);

  // Declared in creation order: the image objects use the temporary files and JPEG settings,
  // the widgets use all of these.
  TMainWindowSetup setup_;
  desktop::TQtServices services_;
  desktop::TQtFileDialogs fileDialogs_;
  std::unique_ptr<platform::ScopedServices> servicesGuard_;
  std::unique_ptr<platform::ScopedFileDialogs> dialogsGuard_;
  platform::Profile profile_;
  engine::TMainSettings settings_;
  engine::TBuildSettings buildSettings_;
  engine::TBuildSession session_;
  engine::TFrameList frameList_;
  image::TTempFiles tempFiles_;
  // Held for the window's life on its private folder: the folder is in use.
  std::unique_ptr<engine::TLivenessLock> alive_;
  std::unique_ptr<desktop::TAutosave> autosave_;
  QTimer* sessionTimer_ = nullptr;
  bool sessionEnding_ = false;
  image::TRandom random_;
  image::TSharedDialogs dialogs_;
  std::unique_ptr<image::TDIBObject> display_;
  std::unique_ptr<image::TDIBObject> build_;
  std::unique_ptr<engine::TBuildProgress> progress_;
  std::unique_ptr<platform::Window> dialogOwner_;
  std::unique_ptr<TImageCommands> imageCommands_;
  std::unique_ptr<TToolHost> toolHost_;
  std::unique_ptr<desktop::TClipboardWatch> clipboardWatch_;
  // The title bar as the list reader's status text; it outlives each reading, so that the last
  // of a burst of captions still arrives.
  std::unique_ptr<desktop::TWindowCaption> caption_;
  THints* hints_ = nullptr;
  TMenuShortcuts* shortcuts_ = nullptr;
  QWidget* client_ = nullptr;
  std::string saveListName_;  // SaveListDialog keeps the name between uses
  std::string listFileName_;
  bool busy_ = false;
  bool importing_ = false;  // "Get images from an AVI" runs
  bool writingFlipBox_ = false;
  bool shownOnce_ = false;
  bool closed_ = false;
  // The JPEG option windows' existence flags; each window sets and clears its own.
  void CloseJPEGWindows();
  QPointer<TJoptWnd> joptWnd_;
  QPointer<TJCOptWnd> jcoptWnd_;
};

}  // namespace ui
