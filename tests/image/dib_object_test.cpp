#include "image/dib_object.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "image/jpeg_test_support.h"
#include "image/temp_files.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "support/bmp_fixtures.h"
#include "support/image_objects.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_support.h"

using testing_support::ImageObjects;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::string Bmp24(int32_t width, int32_t height, uint8_t value) {
  fixtures::BmpSpec s;
  s.width = width;
  s.height = height;
  // The size comes from the padded stride, so padding bytes carry the value too: 3 x 2 pixels take
  // 9 bytes a row, padded to 12, hence 24 bytes in all.
  s.pixels.assign(static_cast<size_t>(image::RowStride(width, 24)) * height, value);
  return fixtures::AsString(fixtures::MakeBmp(s));
}

// A 2 x 2 uncompressed 24-bit Targa, bottom row first.
std::string Targa() {
  // The zeros left in the 18-byte header matter: no id text, no colour map, and the high bytes of
  // the 16-bit width and height. Targa rows are not padded, so 2 x 2 x 3 = 12 pixel bytes follow
  // directly.
  std::string t(18, '\0');
  t[2] = 2;   // true colour
  t[12] = 2;  // width
  t[14] = 2;  // height
  t[16] = 24;
  t += std::string(12, '\x60');
  return t;
}

bool IsJpeg(const std::string& bytes) {
  // A JPEG starts with the bytes FF D8. The casts are needed because plain char may be signed, and
  // 0xFF would then compare as -1.
  return bytes.size() > 4 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
         static_cast<uint8_t>(bytes[1]) == 0xD8;
}

// djpeg, an independent decoder, reads the file as a picture of that size.
void ExpectDjpegReads(const std::string& path, int width, int height) {
  // Without djpeg the check is passed over and the calling test goes on. A failing ASSERT below
  // likewise leaves only this helper, not the test.
  if (!testing_support::HaveJudges({"djpeg"})) return;
  std::string out;
  ASSERT_EQ(testing_support::RunProgram({"djpeg", "-pnm", path}, &out), 0);
  // The binary PPM header is "P6", a newline, then width and height: a 4 x 4 picture must begin
  // with "P6\n4 4".
  const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height);
  EXPECT_EQ(out.substr(0, head.size()), head);
}

}  // namespace

TEST(DIBObject, LoadChoosesByExtensionInUpperCase) {
  TempDir dir;
  WriteFile(dir.File("a.Bmp"), Bmp24(3, 2, 9));
  WriteFile(dir.File("b.tga"), Targa());
  WriteFile(dir.File("PICTURE.jpeg"), "not a JPEG");
  ImageObjects program;
  image::TDIBObject obj(program.Context());
  ASSERT_TRUE(obj.Load(dir.File("a.Bmp")));
  EXPECT_EQ(obj.Image.Width, 3);
  EXPECT_FALSE(obj.Load(dir.File("PICTURE.jpeg")));  // taken as JPEG, and it does not decode
  EXPECT_FALSE(obj.Load(dir.File("a.Bmp.gif")));
  EXPECT_EQ(obj.Image.Width, 3);  // the previous picture stays
  ASSERT_TRUE(obj.Load(dir.File("b.tga")));
  EXPECT_EQ(obj.Image.Width, 2);
  EXPECT_EQ(obj.Image.RowTable[1][0], 0x60);
  EXPECT_THROW(obj.Load(dir.File("missing.bmp")), platform::FileError);
  EXPECT_THROW(obj.Load(dir.File("missing.TGA")), platform::FileError);
}

TEST(DIBObject, JpegLoadShowsItsStatus) {
  REQUIRE_JUDGE("cjpeg");
  TempDir dir;
  WriteFile(dir.File("in.bmp"), Bmp24(16, 8, 128));
  ASSERT_EQ(testing_support::RunProgram(
                {"cjpeg", "-outfile", dir.File("picture.jpg"), dir.File("in.bmp")}),
            0);
  WriteFile(dir.File("broken.JPG"), ReadFile(dir.File("picture.jpg")).substr(0, 200));

  ImageObjects program;
  image::TDIBObject obj(program.Context());
  platform::ScriptedStatusText status;
  obj.StatusControl = &status;
  ASSERT_TRUE(obj.Load(dir.File("picture.jpg")));
  EXPECT_EQ(obj.Image.Width, 16);
  EXPECT_EQ(obj.Image.Height, 8);
  EXPECT_EQ(obj.Image.BitCount, 8);  // quantized, as the options start
  EXPECT_EQ(status.history, (std::vector<std::string>{"Decoding JPEG file.", ""}));
  EXPECT_EQ(status.repaints, 2);
  program.jpeg.JPEGDecodeSettings.Quantize = false;  // the program's options, read at each load
  ASSERT_TRUE(obj.Load(dir.File("picture.jpg")));
  EXPECT_EQ(obj.Image.BitCount, 24);
  for (const char* other : {"picture.jpeg", "picture.JPE"}) {  // the other names of JPEG files
    WriteFile(dir.File(other), ReadFile(dir.File("picture.jpg")));
    obj.Image.Release();
    ASSERT_TRUE(obj.Load(dir.File(other))) << other;
    EXPECT_EQ(obj.Image.Width, 16) << other;
  }

  EXPECT_FALSE(obj.Load(dir.File("broken.JPG")));
  EXPECT_FALSE(obj.Load(dir.File("absent.jpg")));
  EXPECT_EQ(status.Caption(), "Unable to Decode JPEG.");
  EXPECT_EQ(obj.Image.Width, 16);  // kept

  // A 12-bit file says why it is not shown; the texts of other failures stay.
  WriteFile(dir.File("twelve.jpe"),
            testing_support::ToString(testing_support::AsTwelveBitJpeg(
                testing_support::ToBytes(ReadFile(dir.File("picture.jpg"))))));
  EXPECT_FALSE(obj.Load(dir.File("twelve.jpe")));
  EXPECT_EQ(status.Caption(), "12-bit JPEG is not supported");
  int32_t w = 0, h = 0;
  EXPECT_FALSE(obj.LoadFrame(dir.File("broken.JPG"), 24, w, h));
  EXPECT_EQ(status.Caption(), "Unable to Decode JPEG.");
  EXPECT_FALSE(obj.LoadFrame(dir.File("twelve.jpe"), 24, w, h));
  EXPECT_EQ(status.Caption(), "12-bit JPEG is not supported");
}

TEST(DIBObject, SaveByExtensionAndTemporaryBitmapRemovedOnDestruction) {
  TempDir dir;
  WriteFile(dir.File("a.bmp"), Bmp24(4, 4, 50));
  ImageObjects program;
  image::TDIBObject first(program.Context());
  ASSERT_TRUE(first.Load(dir.File("a.bmp")));
  // Saving treats an unknown extension as a bitmap, while loading refuses one.
  ASSERT_TRUE(first.Save(dir.File("copy.xyz")));
  EXPECT_EQ(ReadFile(dir.File("copy.xyz")).substr(0, 2), "BM");
  ASSERT_TRUE(first.Save(dir.File("out.JPG")));
  EXPECT_TRUE(IsJpeg(ReadFile(dir.File("out.JPG"))));
  ExpectDjpegReads(dir.File("out.JPG"), 4, 4);

  // An object without a picture must fail before the target is created, so no empty file is left
  // behind.
  image::TDIBObject empty(program.Context());
  EXPECT_FALSE(empty.Save(dir.File("empty.jpg")));
  EXPECT_FALSE(platform::FileExists(dir.File("empty.jpg")));

  // The encoder takes only 8-bit colour-mapped and 24-bit pictures.
  fixtures::BmpSpec four;
  four.bitCount = 4;
  // Four bits a pixel address 2^4 = 16 table entries. The picture loads, so the refusal below
  // comes from the JPEG step alone.
  four.table.assign(16, 0x404040);
  four.pixels = {0, 0, 0, 0};
  WriteFile(dir.File("four.bmp"), fixtures::AsString(fixtures::MakeBmp(four)));
  image::TDIBObject sixteen(program.Context());
  ASSERT_TRUE(sixteen.Load(dir.File("four.bmp")));
  EXPECT_FALSE(sixteen.Save(dir.File("four.jpg")));
  EXPECT_FALSE(platform::FileExists(dir.File("four.jpg")));

  // Every object shares one temporary bitmap; any of them removes it when destroyed.
  EXPECT_EQ(first.TempFile, program.tempFiles.WindowsTempBitmapPath());
  // The bitmap is there from the steps above. The object made next neither loads nor saves, and
  // its destructor still deletes the file while `first` is alive.
  EXPECT_TRUE(platform::FileExists(first.TempFile));
  { image::TDIBObject other(program.Context()); }
  EXPECT_FALSE(platform::FileExists(first.TempFile));
}

TEST(TempFiles, NumberedNamesInThePrivateFolderAndTheirDeletion) {
  image::TTempFiles temp;
  const std::string folder = temp.TempFolder();
  const char* env = std::getenv("TMPDIR");
  std::string base = env && *env ? env : "/tmp";
  if (base.back() != '/') base += '/';
  EXPECT_EQ(folder.rfind(base + "reelsmith-", 0), 0u) << folder;
  EXPECT_TRUE(platform::DirectoryExists(folder));
  EXPECT_EQ(temp.ScratchBitmapFile(), folder + "reelconv.bmp");
  EXPECT_EQ(temp.WindowsTempBitmapPath(), folder + "temp.bmp");
  EXPECT_EQ(temp.TempFileExt, ".BMP");

  // The counter is raised before use, and "t" plus the number is filled with zeros on the left to
  // eight characters: 1 gives 000000t1, 10 gives 00000t10, and 1000000 fills all eight.
  EXPECT_EQ(temp.MakeTempFileName(), folder + "000000t1.BMP");
  temp.TempFileExt = ".JPG";
  temp.MakeTempFileName();
  // A change of extension does not restart the numbering: the call above took number 2.
  EXPECT_EQ(temp.MakeTempFileName(), folder + "000000t3.JPG");
  for (int i = 4; i < 10; ++i) temp.MakeTempFileName();
  EXPECT_EQ(temp.MakeTempFileName(), folder + "00000t10.JPG");
  temp.TempCounter = 999999;
  EXPECT_EQ(temp.MakeTempFileName(), folder + "t1000000.JPG");

  temp.TempFileExt = ".BMP";
  // Deletion covers the numbers up to the counter, so 3 puts t4 out of reach. Number 2 has no
  // file, which must do no harm, and the .JPG goes although the current extension is .BMP again.
  temp.TempCounter = 3;
  for (const char* name : {"000000t0.BMP", "000000t1.BMP", "000000t3.JPG", "000000t4.BMP"})
    WriteFile(folder + name, "x");
  temp.DeleteTempFiles();
  EXPECT_EQ(temp.TempCounter, 0);
  EXPECT_FALSE(platform::FileExists(folder + "000000t0.BMP"));
  EXPECT_FALSE(platform::FileExists(folder + "000000t1.BMP"));
  EXPECT_FALSE(platform::FileExists(folder + "000000t3.JPG"));
  EXPECT_TRUE(platform::FileExists(folder + "000000t4.BMP"));  // never handed out

  // The extension the settings give at the start is the one of the first name, as written.
  for (const char* ext : {".JPG", ".jpg", ".PNG"}) {
    image::TTempFiles chosen(ext);
    EXPECT_EQ(chosen.MakeTempFileName(), chosen.TempFolder() + "000000t1" + ext);
  }
}

TEST(TempFiles, PrivateFolderGoesWithItsObjectAndAMissingBaseIsReported) {
  TempDir dir;
  std::string folder;
  {
    image::TTempFiles temp(".BMP", dir.Path());
    // Copied, because the path is still needed after the object is gone.
    folder = temp.TempFolder();
    EXPECT_EQ(folder.rfind(dir.Path() + "/reelsmith-", 0), 0u) << folder;
    // A file inside makes sure the folder can be removed even when it is not empty.
    WriteFile(temp.WindowsTempBitmapPath(), "x");
    image::TTempFiles second(".BMP", dir.Path());
    EXPECT_NE(second.TempFolder(), folder);  // every object has its own
  }
  EXPECT_FALSE(platform::DirectoryExists(folder));  // removed with its file

  // A forked child that lets its object go leaves the folder to the process that made it.
  std::optional<image::TTempFiles> parent(std::in_place, ".BMP", dir.Path());
  const pid_t pid = fork();
  if (pid == 0) {
    // Runs the destructor in the child at a chosen point. _exit then ends the child at once, so it
    // neither runs the remaining tests nor the exit handlers it inherited.
    parent.reset();
    _exit(0);
  }
  int status = 0;
  // Waiting first makes sure the child's destructor has finished before the parent looks for its
  // folder.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(platform::DirectoryExists(parent->TempFolder()));

  // The constructor of `missing` reports the absent base itself, so the scripted services must be
  // installed before it.
  platform::ScriptedServices ui;
  platform::ScopedServices guard(ui);
  const std::string base = dir.File("absent");
  image::TTempFiles missing(".BMP", base);
  const std::string expected =
      "Reelsmith has asked Windows for \nthe path of the directory designated for temporary "
      "files.\nWindows report it to be \n\n" +
      base +
      "/\n\nHowever, this directory doesn't exists.\n"
      "Please create it before using Reelsmith.";
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{expected});
  // With no base to create a private folder in, the base itself, with a slash added, serves as the
  // folder.
  EXPECT_EQ(missing.TempFolder(), base + "/");
  EXPECT_EQ(missing.ScratchBitmapFile(), base + "/reelconv.bmp");
}

TEST(FileDialogs, SaveBitmapAsDecidesTheFormatByTheTypedName) {
  TempDir dir;
  ImageObjects program;
  platform::Bitmap surface;
  ASSERT_TRUE(surface.SetSize(5, 3));
  platform::ScriptedFileDialogs dialogs;
  platform::ScopedFileDialogs guard(dialogs);
  image::TSharedDialogs shared;
  EXPECT_EQ(shared.LastSaveName, "*.AVI");
  EXPECT_EQ(shared.LastOpenName, "*.AVI");
  shared.LastSaveName = dir.File("last.avi");

  // The three answers are used up in this order by the three save() calls below.
  dialogs.Choose(dir.File("plain"));  // no extension, whatever filter was picked
  dialogs.Choose(dir.File("shot.jpg"));
  dialogs.Cancel();
  auto save = [&] {
    return image::SaveBitmapAs(shared, program.Context(), "Save Capture", &surface);
  };
  EXPECT_EQ(save(), dir.File("plain"));
  EXPECT_EQ(ReadFile(dir.File("plain")).substr(0, 2), "BM");
  EXPECT_EQ(shared.LastSaveName, dir.File("plain"));
  EXPECT_EQ(save(), dir.File("shot.jpg"));
  EXPECT_TRUE(IsJpeg(ReadFile(dir.File("shot.jpg"))));
  ExpectDjpegReads(dir.File("shot.jpg"), 5, 3);
  // By way of the scratch bitmap of the program's temporary files.
  EXPECT_EQ(ReadFile(program.tempFiles.ScratchBitmapFile()).substr(0, 2), "BM");
  EXPECT_EQ(save(), "");
  EXPECT_EQ(shared.LastSaveName, dir.File("shot.jpg"));  // the name the cancelled dialog held
  // Without a surface the result is empty and no dialog opens, which is why only three calls are
  // counted below.
  EXPECT_EQ(image::SaveBitmapAs(shared, program.Context(), "Save Capture", nullptr), "");

  ASSERT_EQ(dialogs.calls.size(), 3u);
  const platform::FileDialogRequest& first = dialogs.calls[0];
  EXPECT_EQ(first.kind, platform::FileDialogRequest::Kind::Save);
  EXPECT_EQ(first.title, "Save Capture");
  EXPECT_EQ(first.filter, "Bitmap (*.BMP)|*.BMP|JPEG (*.JPG)|*.JPG|All Files (*.*)|*.*");
  EXPECT_EQ(first.fileName, dir.File("last.avi"));
  EXPECT_EQ(first.initialFolder, dir.Path() + "/");
  EXPECT_FALSE(first.overwritePrompt);
  // The flag is read when a dialog is created, so it affects the next one and not those already
  // shown.
  shared.SaveDialogOverwritePrompt = true;
  EXPECT_TRUE(shared.CreateSaveDialog()->OverwritePrompt);

  // A remembered name in a folder that does not exist must not become the starting folder.
  shared.LastOpenName = "/no/such/folder/x.bmp";
  auto open = shared.CreateOpenDialog();
  EXPECT_EQ(open->InitialDir, "");
  EXPECT_FALSE(open->Execute());  // an empty queue cancels
  open->FileName = dir.File("chosen.bmp");
  // Releasing stores the dialog's current name, here set by hand after a cancelled Execute, and
  // clears the caller's pointer.
  shared.ReleaseOpenDialog(open);
  EXPECT_EQ(open, nullptr);
  EXPECT_EQ(shared.LastOpenName, dir.File("chosen.bmp"));
  EXPECT_EQ(shared.LastSaveName, dir.File("shot.jpg"));  // each dialog keeps its own name

  platform::ConsoleFileDialogs console;
  EXPECT_FALSE(console.Run(first).accepted);
}

TEST(ConvertImageFile, EveryPairOfExtensions) {
  TempDir dir;
  ImageObjects program;
  auto convert = [&](const std::string& source, const std::string& target) {
    return image::ConvertImageFile(program.Context(), source, target);
  };
  WriteFile(dir.File("a.bmp"), Bmp24(6, 4, 77));
  WriteFile(dir.File("b.TGA"), Targa());
  WriteFile(dir.File("c.gif"), "GIF89a");

  EXPECT_TRUE(convert(dir.File("c.gif"), dir.File("copy.GIF")));
  EXPECT_EQ(ReadFile(dir.File("copy.GIF")), "GIF89a");
  EXPECT_FALSE(convert(dir.File("c.gif"), dir.File("c.bmp")));
  EXPECT_FALSE(platform::FileExists(dir.File("c.bmp")));

  ASSERT_TRUE(convert(dir.File("a.bmp"), dir.File("a.jpg")));
  ExpectDjpegReads(dir.File("a.jpg"), 6, 4);
  ASSERT_TRUE(convert(dir.File("a.jpg"), dir.File("back.bmp")));
  image::TPackedDIB back;
  ASSERT_TRUE(back.LoadFromFile(dir.File("back.bmp")));
  EXPECT_EQ(back.Width, 6);
  EXPECT_EQ(back.BitCount, 8);
  program.jpeg.JPEGDecodeSettings.Quantize = false;  // with the program's options
  ASSERT_TRUE(convert(dir.File("a.jpg"), dir.File("back.bmp")));
  ASSERT_TRUE(back.LoadFromFile(dir.File("back.bmp")));
  EXPECT_EQ(back.BitCount, 24);

  ASSERT_TRUE(convert(dir.File("b.TGA"), dir.File("b.jpg")));
  EXPECT_TRUE(IsJpeg(ReadFile(dir.File("b.jpg"))));
  ExpectDjpegReads(dir.File("b.jpg"), 2, 2);
  ASSERT_TRUE(convert(dir.File("b.TGA"), dir.File("b.bmp")));
  image::TPackedDIB fromTarga;
  ASSERT_TRUE(fromTarga.LoadFromFile(dir.File("b.bmp")));
  EXPECT_EQ(fromTarga.RowTable[0][0], 0x60);

  // The other names of JPEG files are JPEG files too.
  ASSERT_TRUE(convert(dir.File("a.jpg"), dir.File("other.JPEG")));
  EXPECT_EQ(ReadFile(dir.File("other.JPEG")), ReadFile(dir.File("a.jpg")));
  ASSERT_TRUE(convert(dir.File("a.bmp"), dir.File("a.jpe")));
  ExpectDjpegReads(dir.File("a.jpe"), 6, 4);
  ASSERT_TRUE(convert(dir.File("a.jpe"), dir.File("jpe.bmp")));
  ASSERT_TRUE(back.LoadFromFile(dir.File("jpe.bmp")));
  EXPECT_EQ(back.Width, 6);

  EXPECT_FALSE(convert(dir.File("missing.jpg"), dir.File("m.bmp")));
  EXPECT_FALSE(platform::FileExists(dir.File("m.bmp")));
  EXPECT_THROW(image::CopyImageFile(dir.File("missing.gif"), dir.File("m.gif")),
               platform::FileError);
}

TEST(ShowStatus, SetsAndRepaintsWhenThereIsAControl) {
  platform::ScriptedStatusText label;
  image::ShowStatus(&label, "Decoding JPEG file.");
  // A null control is skipped, so the label keeps its first text and its single repaint.
  image::ShowStatus(nullptr, "nobody");
  EXPECT_EQ(label.Caption(), "Decoding JPEG file.");
  EXPECT_EQ(label.repaints, 1);
}
