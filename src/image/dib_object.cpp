#include "image/dib_object.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "image/frame_loader.h"
#include "image/jpeg.h"
#include "image/picture_kind.h"
#include "image/png.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace image {

// TempFile is built from the parameter because context_ is declared later and is not yet
// initialized here. The context holds references, so the objects behind it must outlive this one.
TDIBObject::TDIBObject(const TImageContext& context)
    : TempFile(context.TempFiles.WindowsTempBitmapPath()), context_(context) {}

TDIBObject::~TDIBObject() {
  Image.Release();
  // Save leaves its temporary BMP in place after encoding a JPEG; it is removed here.
  if (platform::FileExists(TempFile)) std::remove(TempFile.c_str());
}

namespace {

// The image object's texts around a load; only JPEG files show them.
template <class LoadPicture>
bool WithDecodingTexts(platform::StatusText* control, const std::string& name, LoadPicture load) {
  const bool jpeg = IsJpegName(name);
  if (jpeg) ShowStatus(control, kDecodingJPEGText);
  const bool loaded = load() != TPixelSource::None;
  if (jpeg) ShowStatus(control, loaded ? "" : JPEGFailureText(name));
  return loaded;
}

}  // namespace

const char* JPEGFailureText(const std::string& name) {
  try {
    if (platform::FileExists(name) && IsTwelveBitJPEG(platform::ReadWholeFile(name)))
      return kTwelveBitJPEGText;
  } catch (const std::exception&) {  // unreadable now: the plain text
  }
  return kDecodeJPEGFailedText;
}

bool TDIBObject::Load(const std::string& name) {
  return WithDecodingTexts(StatusControl, name, [&] {
    return LoadPictureFile(name, context_.JPEG.JPEGDecodeSettings, Image);
  });
}

bool TDIBObject::LoadFrame(const std::string& name, int bits, int32_t& width, int32_t& height) {
  const bool loaded = WithDecodingTexts(StatusControl, name, [&] {
    // WorkBitmap serves as the stretching surface, so a conversion replaces its contents.
    return LoadFramePicture(name, context_.JPEG.JPEGDecodeSettings, bits, width, height, WorkBitmap,
                            Image);
  });
  if (loaded && EffectOn) ApplyColorEffect();
  return loaded;
}

bool TDIBObject::LoadAndDraw(const std::string& name) {
  const bool loaded = Load(name);
  if (loaded) DrawImage();
  return loaded;
}

void TDIBObject::DrawImage() {
  Image.DrawToBitmap(WorkBitmap);
}

bool TDIBObject::RebuildFromBitmap(const platform::Bitmap& bitmap, int bits) {
  // The old picture goes before the read, so a failed read does not bring it back.
  Image.Release();
  return Image.ReadFromBitmap(bitmap, bits);
}

bool TDIBObject::RebuildFromWorkBitmap(int bits) {
  return RebuildFromBitmap(WorkBitmap, bits);
}

bool TDIBObject::Save(const std::string& name) {
  if (IsJpegName(name)) {
    if (!Image.SaveToFile(TempFile)) return false;
    return EncodeJPEGFile(TempFile, name, context_.JPEG.JPEGEncodeSettings);
  }
  return Image.SaveToFile(name);
}

bool TFileDialog::Execute() {
  platform::FileDialogRequest request;
  request.kind =
      IsSave ? platform::FileDialogRequest::Kind::Save : platform::FileDialogRequest::Kind::Open;
  request.title = Title;
  request.filter = Filter;
  request.defaultExt = DefaultExt;
  request.fileName = FileName;
  request.initialFolder = InitialDir;
  request.overwritePrompt = OverwritePrompt;
  const platform::FileDialogResult result = platform::fileDialogs().Run(request);
  FileName = result.fileName;
  return result.accepted;
}

namespace {

std::unique_ptr<TFileDialog> MakeDialog(const std::string& lastName, bool save) {
  auto dialog = std::make_unique<TFileDialog>();
  dialog->IsSave = save;
  dialog->FileName = lastName;
  const std::string folder = platform::FolderPart(lastName);
  // A last name without a folder, such as the initial "*.AVI", or with a folder that has since
  // gone leaves InitialDir empty.
  if (!folder.empty() && platform::DirectoryExists(folder)) dialog->InitialDir = folder;
  return dialog;
}

// The surface as a 24-bit BMP file; false when it is empty.
bool SaveBitmapFile(const platform::Bitmap& bitmap, const std::string& name) {
  TPackedDIB picture;
  if (!picture.ReadFromBitmap(bitmap, 24)) return false;
  return picture.SaveToFile(name);
}

}  // namespace

std::unique_ptr<TFileDialog> TSharedDialogs::CreateSaveDialog() const {
  auto dialog = MakeDialog(LastSaveName, true);
  dialog->OverwritePrompt = SaveDialogOverwritePrompt;
  return dialog;
}

void TSharedDialogs::ReleaseSaveDialog(std::unique_ptr<TFileDialog>& dialog) {
  if (!dialog) return;
  // Execute stores the dialog's name even on cancel, so that name is remembered too. The reset
  // makes a second release a no-op.
  LastSaveName = dialog->FileName;
  dialog.reset();
}

std::unique_ptr<TFileDialog> TSharedDialogs::CreateOpenDialog() const {
  return MakeDialog(LastOpenName, false);
}

void TSharedDialogs::ReleaseOpenDialog(std::unique_ptr<TFileDialog>& dialog) {
  if (!dialog) return;
  LastOpenName = dialog->FileName;
  dialog.reset();
}

bool SaveBitmapByExtension(const TImageContext& images, const platform::Bitmap& bitmap,
                           const std::string& name) {
  if (PictureKind(name) == TPictureKind::Png) {
    // A PNG name gets PNG data: bitmap data there would no longer load as the picture it names.
    TPackedDIB picture;
    std::vector<uint8_t> png;
    if (!picture.ReadFromBitmap(bitmap, 24) || !EncodePNG(picture, png)) return false;
    platform::WriteWholeFile(name, png);
    return true;
  }
  if (IsJpegName(name)) {
    const std::string& scratch = images.TempFiles.ScratchBitmapFile();
    if (!SaveBitmapFile(bitmap, scratch)) return false;
    return EncodeJPEGFile(scratch, name, images.JPEG.JPEGEncodeSettings);
  }
  return SaveBitmapFile(bitmap, name);
}

std::string SaveBitmapAs(TSharedDialogs& dialogs, const TImageContext& images,
                         const std::string& title, const platform::Bitmap* bitmap) {
  if (!bitmap) return {};
  auto dialog = dialogs.CreateSaveDialog();
  dialog->Title = title;
  dialog->DefaultExt = "";
  dialog->Filter = "Bitmap (*.BMP)|*.BMP|JPEG (*.JPG)|*.JPG|All Files (*.*)|*.*";
  std::string chosen;
  try {
    if (dialog->Execute()) {
      chosen = dialog->FileName;
      SaveBitmapByExtension(images, *bitmap, chosen);
    }
  } catch (...) {
    // Released on this path as well, so the chosen name is remembered even when saving throws.
    dialogs.ReleaseSaveDialog(dialog);
    throw;
  }
  dialogs.ReleaseSaveDialog(dialog);
  return chosen;
}

bool CopyImageFile(const std::string& source, const std::string& target) {
  // The source is read completely before the target is opened, so a missing source throws with the
  // target untouched.
  platform::WriteWholeFile(target, platform::ReadWholeFile(source));
  return true;
}

bool ConvertImageFile(const TImageContext& images, const std::string& source,
                      const std::string& target) {
  switch (ConversionBetween(source, target)) {
    case TConversion::Copy: return CopyImageFile(source, target);
    case TConversion::EncodeJpeg:
      return EncodeJPEGFile(source, target, images.JPEG.JPEGEncodeSettings);
    case TConversion::DecodeJpeg:
      return DecodeJPEGFile(source, target, images.JPEG.JPEGDecodeSettings);
    case TConversion::Load: {
      std::vector<uint8_t> converted;
      if (!LoadConversion(source, platform::ReadWholeFile(source), target,
                          images.JPEG.JPEGEncodeSettings, converted))
        return false;
      platform::WriteWholeFile(target, converted);
      return true;
    }
    case TConversion::None: break;
  }
  return false;
}

void ShowStatus(platform::StatusText* control, const std::string& text) {
  if (!control) return;
  control->SetCaption(text);
  // Repainted at once because WithDecodingTexts starts the decoding right after setting the text.
  control->Repaint();
}

}  // namespace image
