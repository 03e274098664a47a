// An image object: a picture, its work surface, the colour-effect settings, and the loading and
// saving of BMP, Targa and JPEG files by extension.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "image/image_context.h"
#include "image/packed_dib.h"
#include "image/picture_kind.h"
#include "platform/gdi/bitmap.h"
#include "platform/services/dialogs.h"
#include "platform/services/services.h"

namespace image {

struct TRGBTriple {
  uint8_t rgbtBlue = 0;
  uint8_t rgbtGreen = 0;
  uint8_t rgbtRed = 0;
};

class TDIBObject {
 public:
  explicit TDIBObject(const TImageContext& context);
  virtual ~TDIBObject();
  TDIBObject(const TDIBObject&) = delete;
  TDIBObject& operator=(const TDIBObject&) = delete;

  // ".BMP", ".TGA" or ".JPG" (in any case); other names give false and keep the picture. A
  // missing BMP or Targa file throws platform::FileError; an undecodable JPEG gives false.
  bool Load(const std::string& name);
  bool LoadAndDraw(const std::string& name);
  void DrawImage();
  bool RebuildFromBitmap(const platform::Bitmap& bitmap, int bits);
  bool RebuildFromWorkBitmap(int bits);
  // ".JPG" encodes a JPEG; any other name gets a BMP file.
  bool Save(const std::string& name);

  // Loads name in the frame format: bits per pixel and frame size (0 x 0: take the picture's and
  // report it back), stretching and reducing colours as needed, then applies the effect.
  bool LoadFrame(const std::string& name, int bits, int32_t& width, int32_t& height);
  void ApplyColorEffect();

  // The program's objects this one works with; an object made for the same work takes it too.
  const TImageContext& Context() const { return context_; }

  platform::Bitmap WorkBitmap;
  std::string TempFile;
  bool EffectOn = false;
  uint8_t EffectKind = 0;
  TPackedDIB Image;
  int32_t EffectRed = 0;
  int32_t EffectGreen = 0;
  int32_t EffectBlue = 0;
  std::array<TRGBTriple, 256> CustomPalette{};
  platform::StatusText* StatusControl = nullptr;

 private:
  TImageContext context_;
};

// One open or save dialog, run through the file-dialog seam.
struct TFileDialog {
  std::string Title;
  std::string Filter;
  std::string DefaultExt;
  std::string FileName;
  std::string InitialDir;
  bool OverwritePrompt = false;
  bool IsSave = false;
  // Runs the dialog; FileName is the dialog's name afterwards, also when cancelled.
  bool Execute();
};

// The shared open and save dialogs and the names last chosen in them; the program owns one.
class TSharedDialogs {
 public:
  // Starts in the folder of the last name when that folder exists.
  std::unique_ptr<TFileDialog> CreateSaveDialog() const;
  void ReleaseSaveDialog(std::unique_ptr<TFileDialog>& dialog);  // keeps FileName as LastSaveName
  std::unique_ptr<TFileDialog> CreateOpenDialog() const;
  void ReleaseOpenDialog(std::unique_ptr<TFileDialog>& dialog);  // keeps FileName as LastOpenName

  std::string LastSaveName = "*.AVI";
  std::string LastOpenName = "*.AVI";
  bool SaveDialogOverwritePrompt = false;  // the save dialog asks before overwriting
};

// Asks for a name through the shared save dialog and saves the surface there: JPEG for a ".JPG"
// name (by way of the scratch bitmap), PNG for a ".PNG" name, else BMP. The chosen name, or "" when
// cancelled or bitmap is null.
std::string SaveBitmapAs(TSharedDialogs& dialogs, const TImageContext& images,
                         const std::string& title, const platform::Bitmap* bitmap);
// The same without a dialog; true when the file was written.
bool SaveBitmapByExtension(const TImageContext& images, const platform::Bitmap& bitmap,
                           const std::string& name);
// Converts by the two extensions with the program's JPEG options; true when target was written.
bool ConvertImageFile(const TImageContext& images, const std::string& source,
                      const std::string& target);
// A byte copy; file errors throw platform::FileError.
bool CopyImageFile(const std::string& source, const std::string& target);
void ShowStatus(platform::StatusText* control, const std::string& text);

// The status texts around the decoding of a JPEG file: the first while it decodes, then "" or
// the second.
inline constexpr const char* kDecodingJPEGText = "Decoding JPEG file.";
inline constexpr const char* kDecodeJPEGFailedText = "Unable to Decode JPEG.";
inline constexpr const char* kTwelveBitJPEGText = "12-bit JPEG is not supported";
// What the decoding texts say of a JPEG file that did not decode: that it is a 12-bit one where it
// is, since nothing else about the file is wrong, else kDecodeJPEGFailedText.
const char* JPEGFailureText(const std::string& name);

}  // namespace image
