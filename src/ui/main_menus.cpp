// The main window's menus: items, captions, keys, separators and the opening handlers.
#include <QMenuBar>

#include "platform/base/text.h"
#include "ui/main_window.h"
#include "ui/make_button_pictures.h"

namespace ui {

namespace {

// Builds the window's menu bar and three right-click menus, connects their items to the window's
// commands, and refreshes captions and enabled states as menus open. BuildMenus fills the bar
// first and then registers the opening handlers; BuildPopupMenus must follow, because some of its
// items trigger actions stored while the bar was built. The list box, the preview and the build
// panel must exist before either runs, as the constructor arranges. Items that make a movie pass
// their own QAction to MakeMovie or MakeMovieFromFileList, so the action pointer itself tells the
// command which item was chosen.
QAction* Item(QMenu* menu, const char* caption, QKeySequence key = {}) {
  QAction* action = menu->addAction(QString::fromUtf8(caption));
  if (!key.isEmpty()) action->setShortcut(key);
  return action;
}

// The parent menu owns the submenu it creates here. The entry seen in the parent is the submenu's
// menuAction(), which is why the opening handlers enable or disable submenus through that action.
QMenu* Submenu(QMenu* menu, const char* caption) {
  return menu->addMenu(QString::fromUtf8(caption));
}

}  // namespace

// Order matters: SetOpeningHandler takes the menu pointers by their present value, so the Build
// methods that assign them have to run first. The menu bar is bound last, once the menus are on it
// and their handlers are registered.
void TAVIListWnd::BuildMenus() {
  shortcuts_ = new TMenuShortcuts(this);
  BuildProjectMenu();
  BuildListMenu();
  BuildImageMenu();
  BuildMakeMenu();
  BuildOtherMenus();
  shortcuts_->SetOpeningHandler(ProjectMenu, [this] { ProjectMenuOpening(); });
  shortcuts_->SetOpeningHandler(ListMenu, [this] { ListMenuOpening(); });
  shortcuts_->SetOpeningHandler(ImageMenu, [this] { ImageMenuOpening(); });
  shortcuts_->SetOpeningHandler(MakeMenu, [this] { MakeMenuOpening(); });
  // The Options menu keeps its own check marks, so its handler calls the menu object rather than a
  // method of this window.
  shortcuts_->SetOpeningHandler(OptionsMenu, [this] { OptionsMenu->UpdateChecks(); });
  shortcuts_->BindMenuBar(menuBar());
}

// Creates the items in display order and connects them afterwards. Enabled states are not settled
// here; ProjectMenuOpening sets them from the number of frames.
void TAVIListWnd::BuildProjectMenu() {
  ProjectMenu = menuBar()->addMenu("&Project");
  NewProjectMenu = Item(ProjectMenu, "Start New Project");
  ProjectMenu->addSeparator();
  AddImages1 = Item(ProjectMenu, "Add Images ...");
  ExtractImagesFromAVI1 = Item(ProjectMenu, "&Get images from an AVI ...");
  OpenFileList1 = Item(ProjectMenu, "&Open file list");
  ProjectMenu->addSeparator();
  SaveFileListMenu = Item(ProjectMenu, "&Save file list");
  // A starting caption that holds until the first opening, when ProjectMenuOpening replaces it
  // with one that includes the frame count.
  SaveAllImagesMenu = Item(ProjectMenu, "&Save a Copy &all images ...");
  ProjectMenu->addSeparator();
  Exit1 = Item(ProjectMenu, "E&xit Reelsmith");
  connect(NewProjectMenu, &QAction::triggered, this, [this] { StartNewProject(); });
  connect(AddImages1, &QAction::triggered, this, [this] {
    // The hook is tested at click time, not while the menu is built, so it may be assigned later.
    // Calling an empty std::function would throw; with the test, an unset hook makes the click do
    // nothing. The other Tools calls in these menus follow the same rule.
    if (Tools.AddImages) Tools.AddImages();
  });
  connect(ExtractImagesFromAVI1, &QAction::triggered, this, [this] { GetImagesFromAVI(); });
  connect(OpenFileList1, &QAction::triggered, this, [this] { OpenFileList(); });
  connect(SaveFileListMenu, &QAction::triggered, this, [this] { SaveFileList(); });
  connect(SaveAllImagesMenu, &QAction::triggered, this, [this] {
    // The count is checked again here because the item's enabled state is only as recent as the
    // last run of ProjectMenuOpening.
    if (frameList_.Count() > 0 && Tools.SaveAll) Tools.SaveAll();
  });
  // close() goes through closeEvent, so leaving can still be refused: CloseQuery returns false
  // while a job is running or when the user does not agree to lose the temporary images.
  connect(Exit1, &QAction::triggered, this, [this] { close(); });
}

// Most commands here work on the list box's selection. Those that insert entries then fill the
// flip counts and redraw the preview, while those that remove entries clear the preview.
void TAVIListWnd::BuildListMenu() {
  ListMenu = menuBar()->addMenu("&File List");
  CutSelected = Item(ListMenu, "Cut ", QKeySequence(Qt::CTRL | Qt::Key_X));
  CopySelected = Item(ListMenu, "Copy ", QKeySequence(Qt::CTRL | Qt::Key_C));
  PasteAtSelected = Item(ListMenu, "Paste ", QKeySequence(Qt::CTRL | Qt::Key_V));
  Pasteat1 = Item(ListMenu, "Paste at beginning", QKeySequence(Qt::CTRL | Qt::Key_B));
  PasteAfterLastItem = Item(ListMenu, "Paste at end ", QKeySequence(Qt::CTRL | Qt::Key_E));
  RemoveSelected = Item(ListMenu, "Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  ListMenu->addSeparator();
  SelectAll1 = Item(ListMenu, "Select all");
  SelectNone1 = Item(ListMenu, "Select none");
  ListMenu->addSeparator();
  ReverseSelection1 = Item(ListMenu, "Reverse selection");
  ListMenu->addSeparator();
  ReverseList1 = Item(ListMenu, "Reverse list");
  SortList1 = Item(ListMenu, "Sort list", QKeySequence(Qt::CTRL | Qt::Key_S));
  SortListByNumber1 = Item(ListMenu, "Sort list by number");
  ListMenu->addSeparator();
  SetAllFrameRatesto11 = Item(ListMenu, "Set All Frame Rates to 1");
  ListMenu->addSeparator();
  // ListMenuOpening disables the whole submenu unless at least two entries are selected.
  Makefromlistselection1 = Submenu(ListMenu, "Make AVI from selection");
  const std::array<const char*, 6> selections{"2 Color",
                                              "16 Color",
                                              "256 Color",
                                              "High Color ( 16 bit )",
                                              "True Color ( 24 bit )",
                                              "True Color ( 32 bit )"};
  for (size_t i = 0; i < selections.size(); ++i) {
    // The array slot and the captured pointer hold the same action. Capturing by value matters,
    // because the local variable is gone by the time the item is clicked.
    QAction* make = SelectionItems[i] = Item(Makefromlistselection1, selections[i]);
    connect(make, &QAction::triggered, this, [this, make] { MakeMovie(make); });
  }

  connect(CutSelected, &QAction::triggered, this, [this] {
    LBEdit1->CutItems();
    ClearPreview();
  });
  connect(CopySelected, &QAction::triggered, this, [this] { LBEdit1->CopyItems(); });
  connect(PasteAtSelected, &QAction::triggered, this, [this] {
    LBEdit1->PasteItems();
    // Entries and flip counts are separate lists, and new entries may not have a count yet.
    // FlipSpinChange skips an index beyond the counts, so they are filled straight after the
    // paste, before the preview is shown.
    FillFlipCounts();
    ShowPreview();
  });
  connect(Pasteat1, &QAction::triggered, this, [this] {
    LBEdit1->UnselectAll();
    // Position 0 puts the pasted entries before the present first one.
    LBEdit1->PasteItemsAt(0);
    FillFlipCounts();
    ShowPreview();
  });
  connect(PasteAfterLastItem, &QAction::triggered, this, [this] {
    LBEdit1->UnselectAll();
    // The count is read at click time and gives the position just past the last entry: with five
    // entries, numbered 0 to 4, the paste goes to 5. In an empty list it is 0, the same as pasting
    // at the beginning.
    LBEdit1->PasteItemsAt(frameList_.Count());
    FillFlipCounts();
    ShowPreview();
  });
  connect(RemoveSelected, &QAction::triggered, this, [this] {
    LBEdit1->DeleteItems();
    ClearPreview();
  });
  connect(SelectAll1, &QAction::triggered, this, [this] { LBEdit1->SelectAllItems(); });
  connect(SelectNone1, &QAction::triggered, this, [this] { LBEdit1->UnselectAll(); });
  connect(ReverseSelection1, &QAction::triggered, this, [this] {
    LBEdit1->ReverseSelectedItems();
    // The current position may hold another file after the reversal, so the preview is drawn
    // again.
    ShowPreview();
  });
  connect(ReverseList1, &QAction::triggered, this, [this] { ReverseList(); });
  connect(SortList1, &QAction::triggered, this, [this] { SortList(); });
  connect(SortListByNumber1, &QAction::triggered, this, [this] { SortListByNumber(); });
  connect(SetAllFrameRatesto11, &QAction::triggered, this, [this] { SetAllFlipCountsToOne(); });
}

void TAVIListWnd::BuildImageMenu() {
  ImageMenu = menuBar()->addMenu("&Image");
  // Qt menus do not show their actions' tool tips by default; without this call the tip set on the
  // copy item would not appear.
  ImageMenu->setToolTipsVisible(true);
  CopyImageMenu = Item(ImageMenu, "Copy image");
  CopyImageMenu->setToolTip("This places the image in the clipboard");
  PasteAtBeginningMenu = Item(ImageMenu, "Paste at Beginning");
  GetSaveTempAdd = Item(ImageMenu, "Get Image, Save as Temp. File, and Add Link",
                        QKeySequence(Qt::CTRL | Qt::Key_T));
  PasteAtEndMenu = Item(ImageMenu, "Paste at End");
  GetSaveAdd =
      Item(ImageMenu, "Get Image, Save  as ... , Add Link", QKeySequence(Qt::CTRL | Qt::Key_G));
  GetSaveIntoAdd =
      Item(ImageMenu, "Get Image, Save INTO ...,  Add Link ", QKeySequence(Qt::CTRL | Qt::Key_R));
  ImageMenu->addSeparator();
  SaveImageMenu = Item(ImageMenu, "Save a copy of current Image");
  SaveImageUpdateLinkMenu = Item(ImageMenu, "Save current Image + Update link ");
  ImageMenu->addSeparator();
  PrintScreenSizeMenu = Item(ImageMenu, "Print image - screen size");
  PrintToFitMenu = Item(ImageMenu, "Print image - fit to page ");
  PrintAllMenu = Submenu(ImageMenu, "Print All");
  // Counts layouts, not menu rows. The number is what Tools.PrintAll receives, so reordering the
  // captions below also changes which layout each one asks for.
  int layoutNumber = 0;
  for (const char* layout : {"=    in Rows      ", "||    in Columns ", "-     one row per page",
                             "|     one Column per page", "", "1 Image per page - Fit to page",
                             "1 Image per page - Screen Size"}) {
    // A caption without characters stands for a separator. The continue skips the increment
    // further down, so a separator takes no layout number.
    if (!*layout) {
      PrintAllMenu->addSeparator();
      continue;
    }
    QAction* print = Item(PrintAllMenu, layout);
    // The init capture copies the counter and then advances it, giving each item its own fixed
    // number: the rows caption gets 0 and the columns caption 1. Capturing the counter by
    // reference would leave the handlers with a dangling local.
    connect(print, &QAction::triggered, this, [this, number = layoutNumber++] {
      if (Tools.PrintAll) Tools.PrintAll(number);
    });
  }
  ImageMenu->addSeparator();
  SpawnMenu = Item(ImageMenu, "Start my default viewer with this image", QKeySequence(Qt::Key_F4));
  connect(PrintScreenSizeMenu, &QAction::triggered, this, [this] {
    if (Tools.PrintScreenSize) Tools.PrintScreenSize();
  });
  connect(PrintToFitMenu, &QAction::triggered, this, [this] {
    if (Tools.PrintToFit) Tools.PrintToFit();
  });
  connect(CopyImageMenu, &QAction::triggered, this, [this] { CopyPreviewImage(); });
  // The argument is the list position for the new image: 0 is the beginning and -1 asks for the
  // end. The clipboard watch made in the constructor also passes -1.
  connect(PasteAtBeginningMenu, &QAction::triggered, this, [this] { PasteClipboardImage(0); });
  connect(PasteAtEndMenu, &QAction::triggered, this, [this] { PasteClipboardImage(-1); });
  connect(GetSaveTempAdd, &QAction::triggered, this, [this] { PasteAtCurrent(); });
  connect(GetSaveAdd, &QAction::triggered, this, [this] { SaveAndAddClipboardImage(); });
  connect(GetSaveIntoAdd, &QAction::triggered, this, [this] { SaveClipboardImageInto(); });
  connect(SaveImageMenu, &QAction::triggered, this,
          [this] { imageCommands_->SaveImageMenuClick(); });
  connect(SaveImageUpdateLinkMenu, &QAction::triggered, this,
          [this] { imageCommands_->SaveImageUpdateLinkMenuClick(); });
  connect(SpawnMenu, &QAction::triggered, this, [this] { imageCommands_->SpawnMenuClick(); });
}

// Needs DPanel, whose buttons are given their pictures and handlers in the same loop as the menu
// items. One index links the key table, MakeItems, the button and its picture, so all of them must
// keep the same order; the constructor's button hints use that order too.
void TAVIListWnd::BuildMakeMenu() {
  MakeMenu = menuBar()->addMenu("&Make AVI");
  const std::array<std::pair<const char*, int>, 7> makes{
      {{"Assume all images are similar", Qt::Key_F4},
       {"2 Color", Qt::Key_F5},
       {"16 color", Qt::Key_F6},
       {"256 color", Qt::Key_F7},
       {"High color", Qt::Key_F8},
       {"True color ", Qt::Key_F9},
       {"32 bit true color", Qt::Key_F10}}};
  for (size_t i = 0; i < makes.size(); ++i) {
    MakeItems[i] = Item(MakeMenu, makes[i].first, QKeySequence(makes[i].second));
    QAction* make = MakeItems[i];
    connect(make, &QAction::triggered, this, [this, make] { MakeMovie(make); });
    // The buttons under the preview run the same items, also while the list is empty; their
    // pictures show the formats (the hints name them).
    QPushButton* button = DPanel->MakeButtons()[i];
    // Clearing the text leaves the button showing its picture alone.
    button->setText({});
    button->setIcon(MakeButtonIcon(int(i)));
    button->setIconSize(QSize(24, 24));
    // The button calls MakeMovie directly instead of triggering the action. MakeMenuOpening
    // disables the actions when the list is empty, and Qt ignores trigger() on a disabled action,
    // so going through the action would make the button dead as well.
    connect(button, &QPushButton::clicked, this, [this, make] { MakeMovie(make); });
  }
  MakeMenu->addSeparator();
  const std::array<const char*, 5> effects{"Negative Color", "Adjust To Color ", "Color Scale ",
                                           "Maximum Color", "Random Color"};
  using Captions = std::array<const char*, 4>;
  const Captions negative{"2 Colors", "16 Colors", "256 Colors", "True Color"};
  const Captions chosen{"2 Color ...", "16 Color ...", "256 Color ...", "True Color ..."};
  const Captions random{"2 Color ...", "16 Color ...", "256 Color ...", "TrueColor ..."};
  // One caption set per effect, in the order of the effects above; the three middle effects share
  // a set. For example, i = 2 and f = 1 gives "16 Color ..." under "Color Scale ", stored in
  // ColorEffectItems[2][1]. The pointers refer to locals, which is enough because Item turns each
  // caption into a QString within the loop.
  const std::array<const Captions*, 5> captions{&negative, &chosen, &chosen, &chosen, &random};
  for (size_t i = 0; i < effects.size(); ++i) {
    ColorEffectMenus[i] = Submenu(MakeMenu, effects[i]);
    for (size_t f = 0; f < 4; ++f) {
      QAction* make = ColorEffectItems[i][f] = Item(ColorEffectMenus[i], (*captions[i])[f]);
      connect(make, &QAction::triggered, this, [this, make] { MakeMovie(make); });
    }
  }
  MakeMenu->addSeparator();
  // These items go to MakeMovieFromFileList rather than MakeMovie. MakeMenuOpening leaves this
  // submenu alone, so it stays available when the window's own list is empty.
  Makefromfilelist1 = Submenu(MakeMenu, "Make AVI from a file list (text file)");
  const std::array<const char*, 7> fromFile{"Assume All Images are similar",
                                            "2 Color AVI",
                                            "16 color AVI",
                                            "256 color AVI",
                                            "High Color AVI  ( 16 bit )",
                                            "True Color AVI  ( 24 bit )",
                                            "True Color AVI (  32 bit )"};
  for (size_t i = 0; i < fromFile.size(); ++i) {
    QAction* make = FileListItems[i] = Item(Makefromfilelist1, fromFile[i]);
    connect(make, &QAction::triggered, this, [this, make] { MakeMovieFromFileList(make); });
  }
}

void TAVIListWnd::BuildOtherMenus() {
  TOptionsActions actions;
  actions.ShowHintsChanged = [this](bool on) { hints_->SetEnabled(on); };
  actions.ShowFilesChanged = [this](bool on) { LBEdit1->SetShowItems(on); };
  actions.ShowFramesChanged = [this](bool on) { LBEdit1->SetShowIndex(on); };
  actions.ShowColorDisplayChanged = [this](bool on) { DPanel->SetShowColorDisplay(on); };
  actions.FramesLeftChanged = [this](bool on) { ApplyFramesLeft(on); };
  actions.ShowAVIOptionsChanged = [this](bool on) { ApplyShowAVIOptions(on); };
  actions.FitLargeImagesChanged = [this](bool on) { DPanel->SetFitLargeImages(on); };
  actions.ShowFullPathsChanged = [this](bool on) { LBEdit1->SetShowFullPaths(on); };
  actions.WarningsChanged = [this](bool on) { dialogs_.SaveDialogOverwritePrompt = on; };
  actions.ShowJPEGEncoding = [this] { ShowJPEGEncodingWindow(); };
  actions.ShowJPEGDecoding = [this] { ShowJPEGDecodingWindow(); };
  actions.AutoPasteChanged = [this](bool on) { SetAutoPaste(on); };
  OptionsMenu = new TOptionsMenu(settings_, buildSettings_, dialogs_, actions, this);
  OptionsMenu->setTitle("&Options");
  menuBar()->addMenu(OptionsMenu);
  // The options the window's own objects hold follow every click.
  connect(OptionsMenu, &QMenu::triggered, this, [this] {
    frameList_.Sounds = settings_.Sounds;
    tempFiles_.TempFileExt = settings_.TempFileExt;
  });

  ToolsMenu = menuBar()->addMenu("&Tools");
  ICapture1 = Item(ToolsMenu, "Capture an image from another window");
  connect(ICapture1, &QAction::triggered, this, [this] {
    if (Tools.Capture) Tools.Capture();
  });

  AboutMenu = menuBar()->addMenu("About");
  About2 = Item(AboutMenu, "About ...");
  ProductSupport1 = Item(AboutMenu, "Product support ...");
  AboutMenu->addSeparator();
  HowdoIcompressanAVI1 = Item(AboutMenu, "How do I compress an AVI?");
  HowdoIaddaudiotoanAVI1 = Item(AboutMenu, "How do I add sound to an AVI?");
  connect(About2, &QAction::triggered, this, [this] { ShowTextMessage(AboutText()); });
  connect(ProductSupport1, &QAction::triggered, this, [this] { ShowTextMessage(SupportText()); });
  connect(HowdoIcompressanAVI1, &QAction::triggered, this, [this] {
    ShowTextMessage(
        "To build a compressed an AVI\n\n   1) Select the \"Options\" menu\n   2) Then select "
        "\"Video Options\" \n   3) Click on  \"Always ask for compression\"\n\nWhen checked, "
        "Reelsmith will ask for compression\neach time you create an AVI.");
  });
  connect(HowdoIaddaudiotoanAVI1, &QAction::triggered, this, [this] {
    ShowTextMessage(
        "To build a AVI with sound:\n\n   1) Select the \"Options\" menu\n   2) Then select "
        "\"Audio Options\" \n   3) Click on  \"Ask for Audio File\"\n\nWhen checked, Reelsmith "
        "will ask\nfor a wave audio file ( or an AVI file that has audio )\neach time you create "
        "an AVI.");
  });
}

// Creates the menus for the list box, the preview and the build panel, in that order. It must run
// after BuildMenus, since the connections below need valid pointers such as CutSelected and
// About2. The list box's own right-click connection, made in BuildListPanel, reads PopupMenu1 when
// the click comes.
void TAVIListWnd::BuildPopupMenus() {
  PopupMenu1 = new QMenu(this);
  QAction* cut = Item(PopupMenu1, "Cut");
  QAction* copy = Item(PopupMenu1, "Copy");
  QAction* paste = Item(PopupMenu1, "Paste");
  QAction* pasteFirst = Item(PopupMenu1, "Paste at Beginning");
  QAction* pasteLast = Item(PopupMenu1, "Paste at End");
  QAction* remove = Item(PopupMenu1, "Delete");
  PopupMenu1->addSeparator();
  ReverseSelection2 = Item(PopupMenu1, "Reverse selection");
  ReverseSelection2->setEnabled(false);
  PopupMenu1->addSeparator();
  MakeAVIfromselection = Item(PopupMenu1, "Make 256 color AVI from selection");
  MakeTCAVIfromselection = Item(PopupMenu1, "Make true color AVI from selection");
  // Pairs each popup item with its counterpart on the menu bar. A click is passed on to that
  // action, so the steps of a command, such as filling the flip counts after a paste, are written
  // once in BuildListMenu.
  const std::array<std::pair<QAction*, QAction*>, 7> same{{{cut, CutSelected},
                                                           {copy, CopySelected},
                                                           {paste, PasteAtSelected},
                                                           {pasteFirst, Pasteat1},
                                                           {pasteLast, PasteAfterLastItem},
                                                           {remove, RemoveSelected},
                                                           {ReverseSelection2, ReverseSelection1}}};
  for (const auto& [item, original] : same) {
    connect(item, &QAction::triggered, original, &QAction::trigger);
  }
  // These two have no counterpart to forward to, so they hand themselves to MakeMovie.
  for (QAction* make : {MakeAVIfromselection, MakeTCAVIfromselection}) {
    connect(make, &QAction::triggered, this, [this, make] { MakeMovie(make); });
  }
  // aboutToShow is emitted before the menu appears, so the enabled states are up to date when the
  // user sees it.
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Opening(); });

  PopupMenu2 = new QMenu(this);
  CopyThisImage1 = Item(PopupMenu2, "Copy This Image");
  GetAddImage2 = Item(PopupMenu2, "Past Clipboard Image at Selected Position");
  GetSaveAddImage2 =
      Item(PopupMenu2, "Paste Clipboard Image at Selected Position (But save it first)");
  // The items stay enabled; their commands do nothing without a picture on the clipboard (the
  // menu's own items may be disabled by the Image menu's last opening, so they are not reused).
  connect(CopyThisImage1, &QAction::triggered, this, [this] { CopyPreviewImage(); });
  connect(GetAddImage2, &QAction::triggered, this, [this] { PasteAtCurrent(); });
  connect(GetSaveAddImage2, &QAction::triggered, this, [this] { SaveAndAddClipboardImage(); });
  connect(PopupMenu2, &QMenu::aboutToShow, this, [this] { PopupMenu2Opening(); });
  // A right click can land on the preview panel or on the paint box, so both are connected. The
  // paint box may be null and is then skipped.
  for (QWidget* preview : {static_cast<QWidget*>(DPanel), DPanel->PaintBox()}) {
    if (!preview) continue;
    // Qt emits customContextMenuRequested only under this policy. The list box and the build panel
    // get theirs where they are created.
    preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(preview, &QWidget::customContextMenuRequested, this, [this, preview](QPoint at) {
      // The menu's own action serves as a busy flag: SetBusy disables it during a job, but popup()
      // would still show the menu, so the test is made here. The position is relative to the
      // widget that was clicked, hence the mapping through the captured pointer.
      if (PopupMenu2->menuAction()->isEnabled()) PopupMenu2->popup(preview->mapToGlobal(at));
    });
  }

  PopupMenu3 = new QMenu(this);
  QAction* about = Item(PopupMenu3, "&About");
  connect(about, &QAction::triggered, About2, &QAction::trigger);
  // No busy test here, unlike the preview's menu: the build panel is the one SetBusy shows during
  // a job, and its menu holds nothing that edits the list.
  connect(BuildPanel, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupMenu3->popup(BuildPanel->mapToGlobal(at)); });
}

// ---- opening handlers ----

void TAVIListWnd::ProjectMenuOpening() {
  const int count = frameList_.Count();
  // The count becomes part of the caption, so 12 frames give "(12)". The ampersand still marks the
  // mnemonic.
  SaveAllImagesMenu->setText(QString("Save or Save a Copy of &All (%1) Images ...").arg(count));
  // These need at least one frame. The items that add images or open a list are left enabled, as
  // they are the way to fill an empty list.
  for (QAction* item : {SaveAllImagesMenu, NewProjectMenu, SaveFileListMenu}) {
    item->setEnabled(count > 0);
  }
}

// Reversing a selection or making a movie from it requires two or more selected entries; a single
// one disables both.
void TAVIListWnd::ListMenuOpening() {
  const bool two = LBEdit1->SelCount() >= 2;
  Makefromlistselection1->menuAction()->setEnabled(two);
  ReverseSelection1->setEnabled(two);
}

// Refreshes the menu from three separate sources: the frame list for printing all, the selection
// for commands on the linked file, and the preview for commands on the picture itself. An image
// can therefore be copied from the preview even when no entry is selected.
void TAVIListWnd::ImageMenuOpening() {
  const int count = frameList_.Count();
  const int current = LBEdit1->ItemIndex();
  // The caption number starts at 1 while list indices start at 0: index 4 shows as #5. With an
  // empty list or no current entry it falls back to 1, so the caption never shows #0.
  const int c = count > 0 && current >= 0 ? current + 1 : 1;
  const bool image = DPanel->HoldsImage();
  // Both tests are needed, because a current index can exist while nothing is selected.
  const bool selection = LBEdit1->SelCount() > 0 && current >= 0;

  PrintAllMenu->menuAction()->setEnabled(count > 0);
  WriteClipboardCaptions();
  SpawnMenu->setEnabled(selection);
  SaveImageUpdateLinkMenu->setEnabled(selection);
  for (QAction* single : {CopyImageMenu, SaveImageMenu}) single->setEnabled(image);
  // The print items need the picture itself, at least 2 x 2 pixels.
  const bool printable = image && ToolServices().PreviewPicture() != nullptr;
  for (QAction* print : {PrintScreenSizeMenu, PrintToFitMenu}) print->setEnabled(printable);
  SaveImageMenu->setText(QString("Save Image #%1").arg(c));
  SaveImageUpdateLinkMenu->setText(QString("Save Image #%1 + Update Link.").arg(c));
  const QString file = QString::fromStdString(platform::FileNamePart(DPanel->PreviewFileName()));
  // The file name is included only while the preview holds an image; otherwise a general caption
  // replaces the one left from an earlier opening.
  PrintScreenSizeMenu->setText(image ? "Print " + file + " screen size " : "Print screen size ");
  PrintToFitMenu->setText(image ? "Print " + file + " page size " : "Print page size ");
}

// Disables the seven format items and the colour effect submenus while the list is empty. The
// buttons under the preview are not touched.
void TAVIListWnd::MakeMenuOpening() {
  const bool any = frameList_.Count() > 0;
  for (QAction* make : MakeItems) make->setEnabled(any);
  for (QMenu* effect : ColorEffectMenus) effect->menuAction()->setEnabled(any);
}

void TAVIListWnd::PopupMenu1Opening() {
  // The same threshold as in ListMenuOpening, written as more than one instead of at least two.
  const bool several = LBEdit1->SelCount() > 1;
  for (QAction* item : {ReverseSelection2, MakeAVIfromselection, MakeTCAVIfromselection}) {
    item->setEnabled(several);
  }
}

// ---- messages ----

std::string TAVIListWnd::AboutText() {
  // Starting from a std::string makes each following + a string concatenation; two plain character
  // pointers could not be added.
  return std::string("Reelsmith\n\nVersion ") + REELSMITH_VERSION +
         "\n\nCopyright \u00a9 2026 the Reelsmith developers";
}

std::string TAVIListWnd::SupportText() {
  // The address goes on its own line after a blank one, moved to the right by 42 spaces.
  return " All questions, comments, or suggestions can be sent via email to: \n\n" +
         std::string(42, ' ') + "reelsmith-support@example.org";
}

void TAVIListWnd::ShowTextMessage(const std::string& text) {
  // Goes through the currently installed platform services, the same route the settings file's
  // messages take. When the setup asks for desktop services, the constructor installs the ones
  // made for this window.
  platform::services().ShowMessage(text);
}

}  // namespace ui
