// Pictures from the clipboard into the frame list, and the previewed picture onto it, driven
// through the window's keys and menus with the application's real clipboard.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <filesystem>

#include "image/frame_loader.h"
#include "ui/window_fixture.h"

namespace {

// A picture whose every pixel differs from its neighbours', so a shifted, flipped or
// colour-swapped copy never compares equal.
QImage Picture(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The mask keeps each channel in 0..255: x = 7 with seed 1 gives red 7 * 37 + 11 = 270,
      // stored as 14. The seed shifts all three channels, so pictures of the same size with
      // different seeds differ too.
      image.setPixel(
          x, y,
          qRgb((x * 37 + seed * 11) & 255, (y * 53 + seed * 29) & 255, (x * y + seed * 71) & 255));
    }
  }
  return image;
}

// Both sides are brought to RGB32 first, so a file that loads in another pixel format still
// compares by its colours. An image that failed to load has size 0 x 0 and so never equals a real
// picture.
bool SamePixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() &&
         a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

std::string Name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Runs the window against the application's one clipboard. A test puts a picture there, acts
// through a key or a menu action, then reads the frame list and the files written for it. The
// clipboard is shared by the whole process, so what one test leaves on it would reach the next.
class Clipboard : public window_testing::WindowFixture {
 protected:
  // Answers the question about temporary images at once, so a test that pastes pictures and then
  // starts a new project or ends does not wait for a user.
  void Prepare(ui::TAVIListWnd& w) override {
    w.AskAboutTempImages = [](int) { return ui::TTempImagesAnswer::Discard; };
  }
  void TearDown() override { QGuiApplication::clipboard()->clear(); }

  // Pending events run before this returns, so a window that watches the clipboard has had its
  // turn when the test looks at the list.
  static void Put(const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
    QCoreApplication::processEvents();
  }
  // A picture offered only as PNG bytes, as another program on the desktop offers it.
  static void PutPng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer has to be open for writing before save() can put the PNG into the byte array
    // behind it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The clipboard takes ownership of the mime data in setMimeData, so it is made with new and
    // not deleted here.
    auto* data = new QMimeData;
    data->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(data);
    QCoreApplication::processEvents();
  }
  // The default modifier makes Key(Qt::Key_T) mean Ctrl+T; a plain key needs Qt::NoModifier. The
  // key goes to the window itself, not to a child.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(window.get(), key, modifiers);
  }
  // The Image menu as it opens: its opening handler writes captions and enabling.
  void OpenImageMenu() { window->ImageMenuOpening(); }
  std::vector<std::string> Names() const { return window->FrameList().Entries(); }
  // Copies the counts into a vector so that one expectation can compare them all, in list order,
  // with a literal.
  std::vector<int32_t> Counts() const {
    std::vector<int32_t> counts;
    for (int i = 0; i < window->FrameList().Counts().Count(); ++i)
      counts.push_back(window->FrameList().Counts().Get(i));
    return counts;
  }
  // Writes a 12 x 8 bitmap and returns its path. The file is not in the frame list until the test
  // adds it.
  std::string Image(const char* name, int seed) {
    const std::string path = dir.File(name);
    Picture(12, 8, seed).save(QString::fromStdString(path), "BMP");
    return path;
  }
};

TEST_F(Clipboard, AutoPasteAppendsEachNewPictureAsNumberedTemporaryBitmaps) {
  window->OptionsMenu->AutopasteMenu->trigger();
  EXPECT_TRUE(window->AutoPasteOn());
  EXPECT_EQ(window->OptionsMenu->AutopasteMenu->text().toStdString(),
            "AutoPaste new images from clipboard is on.");
  // Sizes and seeds all differ, so an entry that holds the wrong one of the three pictures cannot
  // pass.
  std::vector<QImage> pictures{Picture(40, 30, 1), Picture(17, 9, 2), Picture(64, 48, 3)};
  PutPng(pictures[0]);  // another program's PNG counts as a bitmap too
  Put(pictures[1]);
  Put(pictures[2]);

  ASSERT_EQ(Names().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const std::string entry = Names()[i];
    EXPECT_EQ(Name(entry), "000000t" + std::to_string(i + 1) + ".BMP");
    // parent_path() drops the closing slash that TempFolder() carries, so it is put back before
    // comparing.
    EXPECT_EQ(std::filesystem::path(entry).parent_path().string() + "/",
              window->TempFiles().TempFolder());
    EXPECT_EQ(testing_support::ReadFile(entry).substr(0, 2), "BM");
    EXPECT_TRUE(SamePixels(QImage(QString::fromStdString(entry)), pictures[i])) << entry;
  }
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1}));
  // Each pasted picture becomes the current entry, so after three of them the index is 2 and the
  // preview shows the third file.
  EXPECT_EQ(window->LBEdit1->ItemIndex(), 2);
  EXPECT_EQ(window->DPanel->PreviewFileName(), Names()[2]);

  // Off: the next picture stays on the clipboard only.
  window->OptionsMenu->AutopasteMenu->trigger();
  EXPECT_EQ(window->OptionsMenu->AutopasteMenu->text().toStdString(),
            "AutoPaste new images from clipboard is off.");
  Put(Picture(5, 5, 4));
  EXPECT_EQ(Names().size(), 3u);

  // A new project deletes the temporary images and the numbering starts again.
  const std::string first = Names()[0];
  window->StartNewProject();
  EXPECT_FALSE(std::filesystem::exists(first));
  Key(Qt::Key_Home, Qt::NoModifier);
  // The clipboard still holds the 5 x 5 picture that came while AutoPaste was off, so pasting by
  // hand has something to take.
  window->PasteAtEndMenu->trigger();
  ASSERT_EQ(Names().size(), 1u);
  EXPECT_EQ(Name(Names()[0]), "000000t1.BMP");
}

TEST_F(Clipboard, SwitchingOnWithAPictureThereAndCopyingTheImagePasteAgain) {
  const QImage picture = Picture(20, 10, 5);
  Put(picture);
  window->OptionsMenu->AutopasteMenu->trigger();
  ASSERT_EQ(Names().size(), 1u);  // pasted at once
  EXPECT_TRUE(SamePixels(QImage(QString::fromStdString(Names()[0])), picture));

  // "Copy image" puts the previewed picture on the clipboard, and the window, watching it,
  // takes that picture once more.
  ASSERT_TRUE(window->DPanel->HoldsImage());
  OpenImageMenu();
  ASSERT_TRUE(window->CopyImageMenu->isEnabled());
  window->CopyImageMenu->trigger();
  // The menu action fills the clipboard without Put, so the events have to be run here for the
  // watching window to see the change.
  QCoreApplication::processEvents();
  // The second picture equals the first and is still added: an equal picture is not dropped as a
  // duplicate.
  ASSERT_EQ(Names().size(), 2u);
  EXPECT_EQ(Name(Names()[1]), "000000t2.BMP");
  EXPECT_TRUE(SamePixels(QGuiApplication::clipboard()->image(), picture));
  EXPECT_TRUE(SamePixels(QImage(QString::fromStdString(Names()[1])), picture));
}

TEST_F(Clipboard, CtrlTInsertsBeforeTheCurrentEntryAndNeedsASelection) {
  window->AddDroppedFiles({Image("a.bmp", 1), Image("b.bmp", 2)});
  // Two different counts show which entry moved where once others are inserted around them.
  window->FrameList().SetCount(0, 7);
  window->FrameList().SetCount(1, 9);
  Put(Picture(8, 8, 6));

  window->LBEdit1->UnselectAll();
  Key(Qt::Key_T);
  EXPECT_EQ(Names().size(), 2u) << "no entry selected: nothing happens";

  window->LBEdit1->SetSelected(0, true);
  OpenImageMenu();
  // Captions count positions from 1 while list indexes start at 0, so entry 0 reads as position 1.
  EXPECT_EQ(window->GetSaveTempAdd->text().toStdString(), "Paste at Position 1");
  Key(Qt::Key_T);
  ASSERT_EQ(Names().size(), 3u);
  EXPECT_EQ(Name(Names()[0]), "000000t1.BMP");
  EXPECT_EQ(Name(Names()[1]), "a.bmp");
  // The new entry takes 1; the others keep theirs.
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 7, 9}));
  EXPECT_EQ(window->LBEdit1->ItemIndex(), 0);
  EXPECT_TRUE(window->LBEdit1->Selected(0));

  // "Paste at Beginning" and "Paste at End".
  window->PasteAtBeginningMenu->trigger();
  window->PasteAtEndMenu->trigger();
  // The list is now t2, t1, a.bmp, b.bmp, t3: the first paste went in front of t1, the second
  // behind b.bmp. Each new entry brings a count of 1, and 7 and 9 move along with their files.
  ASSERT_EQ(Names().size(), 5u);
  EXPECT_EQ(Name(Names()[0]), "000000t2.BMP");
  EXPECT_EQ(Name(Names()[4]), "000000t3.BMP");
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 7, 9, 1}));

  // With the last entry current the picture still lands before it.
  window->LBEdit1->UnselectAll();
  window->LBEdit1->SetSelected(4, true);
  Key(Qt::Key_T);
  ASSERT_EQ(Names().size(), 6u);
  // The new picture takes index 4 and pushes t3 from 4 to 5, so the last entry stays last.
  EXPECT_EQ(Name(Names()[4]), "000000t4.BMP");
  EXPECT_EQ(Name(Names()[5]), "000000t3.BMP");
}

TEST_F(Clipboard, SaveIntoATargaEntryWritesBitmapDataAndShowsIt) {
  const std::string targa = dir.File("frame.TGA");
  testing_support::WriteFile(targa, "not a picture yet");
  window->AddDroppedFiles({Image("a.bmp", 1)});
  window->FrameList().Insert(1, targa);
  window->FrameList().FillFlipCounts();
  window->LBEdit1->UnselectAll();
  window->LBEdit1->SetSelected(1, true);
  const QImage picture = Picture(30, 20, 7);
  Put(picture);

  OpenImageMenu();
  EXPECT_EQ(window->GetSaveIntoAdd->text().toStdString(), "Save clipboard image into frame.TGA");
  EXPECT_EQ(window->GetSaveAdd->text().toStdString(), "Save clipboard image and add at position 2");
  Key(Qt::Key_R);
  const std::string bytes = testing_support::ReadFile(targa);
  // The entry's .TGA name does not choose the format here: the old text is replaced by data with a
  // bitmap's signature. The picture is therefore decoded from the bytes as BMP, not through the
  // file name.
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_TRUE(SamePixels(QImage::fromData(QByteArray::fromStdString(bytes), "BMP"), picture));
  EXPECT_EQ(Names().size(), 2u);  // the entry itself stays
  EXPECT_EQ(window->DPanel->PreviewFileName(), targa);

  window->LBEdit1->UnselectAll();
  OpenImageMenu();
  EXPECT_EQ(window->GetSaveIntoAdd->text().toStdString(), "Save clipboard image into ...");
}

// A PNG entry gets PNG data (Qt's reader, not ours, judges it), which loads again as the entry's
// picture: bitmap data under its name would leave an entry that no longer loads.
TEST_F(Clipboard, SaveIntoAPngEntryWritesPngDataThatLoadsAgain) {
  const std::string png = dir.File("frame.PNG");
  testing_support::WriteFile(png, "not a picture yet");
  window->AddDroppedFiles({Image("a.bmp", 1)});
  window->FrameList().Insert(1, png);
  window->FrameList().FillFlipCounts();
  window->LBEdit1->UnselectAll();
  window->LBEdit1->SetSelected(1, true);
  const QImage picture = Picture(31, 17, 5);
  Put(picture);

  OpenImageMenu();
  EXPECT_EQ(window->GetSaveIntoAdd->text().toStdString(), "Save clipboard image into frame.PNG");
  Key(Qt::Key_R);
  const std::string bytes = testing_support::ReadFile(png);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_TRUE(SamePixels(QImage::fromData(QByteArray::fromStdString(bytes), "PNG"), picture));
  EXPECT_EQ(window->DPanel->PreviewFileName(), png);
  image::TPackedDIB loaded;
  EXPECT_EQ(image::LoadPictureFile(png, {}, loaded), image::TPixelSource::Decoded);
  EXPECT_EQ(loaded.Width, 31);
  EXPECT_EQ(loaded.BitCount, 24);
}

TEST_F(Clipboard, SaveAndAddInsertsTheChosenFileAtTheCurrentPosition) {
  window->AddDroppedFiles({Image("a.bmp", 1), Image("b.bmp", 2)});
  window->FrameList().SetCount(0, 4);
  window->FrameList().SetCount(1, 5);
  window->LBEdit1->UnselectAll();
  window->LBEdit1->SetSelected(1, true);
  const QImage picture = Picture(10, 6, 8);
  Put(picture);

  // The cancelled dialog is recorded as well, so two calls are expected below and the chosen name
  // belongs to calls[1].
  scriptedDialogs.Cancel();
  Key(Qt::Key_G);
  EXPECT_EQ(Names().size(), 2u) << "a cancelled name adds nothing";

  const std::string chosen = dir.File("kept.JPG");
  scriptedDialogs.Choose(chosen);
  Key(Qt::Key_G);
  ASSERT_EQ(scriptedDialogs.calls.size(), 2u);
  EXPECT_EQ(scriptedDialogs.calls[1].title, "Save and Add Clipboard Image ...");
  ASSERT_EQ(Names().size(), 3u);
  EXPECT_EQ(Names()[1], chosen);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{4, 1, 5}));
  const std::string bytes = testing_support::ReadFile(chosen);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8") << "a .JPG name is written as JPEG";
  // JPEG loses detail, so only the size can be compared, not the pixels.
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(bytes)).size(), picture.size());
  EXPECT_EQ(window->LBEdit1->ItemIndex(), 1);

  // Without a selection it goes to the end and becomes current.
  window->LBEdit1->UnselectAll();
  scriptedDialogs.Choose(dir.File("last.bmp"));
  Key(Qt::Key_G);
  ASSERT_EQ(Names().size(), 4u);
  EXPECT_EQ(Name(Names()[3]), "last.bmp");
  EXPECT_EQ(window->LBEdit1->ItemIndex(), 3);
}

TEST_F(Clipboard, TextOnTheClipboardDisablesThePastesAndTheyDoNothing) {
  window->AddDroppedFiles({Image("a.bmp", 1)});
  QGuiApplication::clipboard()->setText("just words");
  // Text is there when AutoPaste goes on and changes while it is on, so both the first look and
  // the watching meet a clipboard without a picture.
  window->OptionsMenu->AutopasteMenu->trigger();
  QGuiApplication::clipboard()->setText("more words");
  QCoreApplication::processEvents();

  OpenImageMenu();
  for (QAction* paste : {window->PasteAtBeginningMenu, window->PasteAtEndMenu,
                         window->GetSaveTempAdd, window->GetSaveAdd, window->GetSaveIntoAdd}) {
    EXPECT_FALSE(paste->isEnabled()) << paste->text().toStdString();
  }
  // With an entry selected the keys cannot fail merely for want of a position, so only the missing
  // picture holds them back.
  window->LBEdit1->SetSelected(0, true);
  for (Qt::Key key : {Qt::Key_T, Qt::Key_G, Qt::Key_R}) Key(key);
  EXPECT_FALSE(window->PasteClipboardImage(-1));
  EXPECT_EQ(Names().size(), 1u);
  EXPECT_TRUE(scriptedDialogs.calls.empty());
  EXPECT_TRUE(scripted.Messages().empty());

  // The preview's menu says so and stays enabled.
  window->PopupMenu2->aboutToShow();
  EXPECT_EQ(window->GetAddImage2->text().toStdString(), "No Image In Clipboard");
  EXPECT_EQ(window->GetSaveAddImage2->text().toStdString(), "No Image In Clipboard");
  EXPECT_TRUE(window->GetAddImage2->isEnabled());
  window->GetAddImage2->trigger();
  EXPECT_EQ(Names().size(), 1u);

  // This switches AutoPaste off again, so the picture put next stays on the clipboard and only the
  // captions change.
  window->OptionsMenu->AutopasteMenu->trigger();
  Put(Picture(4, 4, 9));
  window->PopupMenu2->aboutToShow();
  EXPECT_EQ(window->GetAddImage2->text().toStdString(), "Paste at Position 1");
  EXPECT_EQ(window->GetSaveAddImage2->text().toStdString(),
            "Save clipboard image and add at position 1");
}

TEST_F(Clipboard, JpegTemporaryImagesAndPastesDuringABusyJob) {
  window->OptionsMenu->JpegDefault->trigger();  // "Default Image Format", "JPEG"
  window->SetBusy(true);                        // a build or a save-all job in progress
  window->OptionsMenu->AutopasteMenu->trigger();
  const QImage picture = Picture(32, 24, 10);
  Put(picture);
  Put(Picture(1, 1, 11));  // a single pixel is a picture too
  // The list is checked only after the job has ended, so the test holds whether a picture is added
  // during the job or right after it.
  window->SetBusy(false);
  ASSERT_EQ(Names().size(), 2u);
  EXPECT_EQ(Name(Names()[0]), "000000t1.JPG");
  EXPECT_EQ(testing_support::ReadFile(Names()[0]).substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(QImage(QString::fromStdString(Names()[0])).size(), picture.size());
  EXPECT_EQ(QImage(QString::fromStdString(Names()[1])).size(), QSize(1, 1));
}

TEST_F(Clipboard, TransparentAndIndexedPicturesArriveAsTheirColours) {
  QImage clear(6, 4, QImage::Format_ARGB32);
  // Transparent pixels are stored as black with alpha 0, so merely dropping the alpha would show
  // black where white is expected.
  clear.fill(Qt::transparent);
  clear.setPixel(2, 1, qRgba(255, 0, 0, 255));
  QImage indexed(5, 3, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 255), qRgb(0, 200, 0)});
  // In an indexed image fill() and setPixel() take colour table indexes: everything becomes entry
  // 1, green, except the corner, which is entry 0, blue.
  indexed.fill(1);
  indexed.setPixel(0, 0, 0);
  for (const QImage& picture : {clear, indexed}) {
    Put(picture);
    // With -1 the pictures are appended in turn, so Names()[0] is the transparent one and
    // Names()[1] the indexed one. The assertion stops the test before those entries are read if a
    // paste fails.
    ASSERT_TRUE(window->PasteClipboardImage(-1));
  }
  const QImage first(QString::fromStdString(Names()[0]));
  EXPECT_EQ(first.pixel(0, 0), qRgb(255, 255, 255)) << "transparent parts are shown on white";
  EXPECT_EQ(first.pixel(2, 1), qRgb(255, 0, 0));
  const QImage second(QString::fromStdString(Names()[1]));
  EXPECT_EQ(second.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(second.pixel(4, 2), qRgb(0, 200, 0));
}

TEST_F(Clipboard, ClosingTheWindowStopsWatchingTheClipboard) {
  window->OptionsMenu->AutopasteMenu->trigger();
  window->close();
  // The window is closed but its object still exists, so its list can be read to show that this
  // picture did not arrive.
  Put(Picture(3, 3, 12));
  EXPECT_TRUE(Names().empty());
}

}  // namespace
