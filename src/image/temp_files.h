// Temporary image files. Every temporary name lives in one private folder, made under $TMPDIR
// (default /tmp) with the object and removed with its content when the object goes, so two
// running copies never overwrite or delete each other's images.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace image {

// $TMPDIR, or /tmp when it is unset or empty; always ends in "/".
std::string TempBaseFolder();

class TTempFiles {
 public:
  // Makes the private folder under base; when it cannot be made, warns through the services and
  // uses base itself. tempFileExt is the settings' choice, kept as given.
  explicit TTempFiles(std::string tempFileExt = ".BMP", std::string base = TempBaseFolder());
  // Removes the private folder with its content, but only in the process that made it (a forked
  // child leaving early must not take the parent's files with it).
  ~TTempFiles();
  TTempFiles(const TTempFiles&) = delete;
  TTempFiles& operator=(const TTempFiles&) = delete;

  // Always ends in "/".
  const std::string& TempFolder() const { return folder_; }
  // The folder made for this object, removed with it; "" when none could be made.
  const std::string& PrivateFolder() const { return private_; }
  // TempFolder + "reelconv.bmp": where a surface saved as JPEG goes as BMP first.
  const std::string& ScratchBitmapFile() const { return scratch_; }
  // The temporary BMP shared by all image objects: "temp.bmp" in TempFolder.
  std::string WindowsTempBitmapPath() const { return folder_ + "temp.bmp"; }

  // The next numbered name: TempFolder + "000000t1" + TempFileExt, then ...t2 and so on.
  std::string MakeTempFileName();
  // Deletes every numbered image handed out (in TempFileExt and in ".JPG") and restarts the count.
  void DeleteTempFiles();
  // Leaves the private folder and its images in place when the object goes: at a session end a
  // recovery record names them.
  void KeepFolder() { keep_ = true; }

  std::string TempFileExt;  // ".BMP" or ".JPG"
  int32_t TempCounter = 0;  // temporary names handed out since the last clean-up

 private:
  std::string NumberedName(int32_t n, const std::string& ext) const;

  std::string private_;  // the folder made here, "" when none could be made
  pid_t owner_ = 0;      // the process that made it
  bool keep_ = false;
  std::string folder_;
  std::string scratch_;
};

}  // namespace image
