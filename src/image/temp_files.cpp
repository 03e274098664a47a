#include "image/temp_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/base/text.h"
#include "platform/services/services.h"

namespace image {

std::string TempFolder;
int32_t TempCounter = 0;
std::string TempFileExt = ".BMP";
std::string ScratchBitmapFile;

namespace {

std::string BaseFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string base = env && *env ? env : "/tmp";
  if (base.back() != '/') base += '/';
  return base;
}

// Owns the folder: removes it at exit, but only in the process that made it (a forked child
// leaving by exit() must not take the parent's files with it).
class PrivateFolder {
 public:
  // Made on first use; loaders on worker threads may be the first to ask.
  const std::string& Path() {
    std::call_once(made_, [this] {
      std::string pattern = BaseFolder() + "reelsmith-XXXXXX";
      if (mkdtemp(pattern.data())) {
        path_ = pattern + "/";
        owner_ = getpid();
      }
    });
    return path_;
  }
  ~PrivateFolder() {
    if (path_.empty() || owner_ != getpid()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
  std::once_flag made_;
  pid_t owner_ = 0;
};

PrivateFolder& Folder() {
  static PrivateFolder folder;
  return folder;
}

std::string NumberedName(int32_t n, const std::string& ext) {
  const std::string core = "t" + std::to_string(n);
  const std::string pad = core.size() < 8 ? std::string(8 - core.size(), '0') : std::string();
  return TempFolder + pad + core + ext;
}

void DeleteIfExists(const std::string& path) {
  if (platform::FileExists(path)) std::remove(path.c_str());
}

}  // namespace

std::string PrivateTempFolder() {
  return Folder().Path();
}

void InitTempFiles() {
  TempCounter = 0;
  TempFolder = PrivateTempFolder();
  if (TempFolder.empty()) {
    TempFolder = BaseFolder();
    platform::services().ShowMessage(
        "Reelsmith has asked Windows for \nthe path of the directory designated for temporary "
        "files.\nWindows report it to be \n\n" +
        TempFolder + "\n\n" + "However, this directory doesn't exists.\n" +
        "Please create it before using Reelsmith.");
  }
  ScratchBitmapFile = TempFolder + "reelconv.bmp";
  TempFileExt = ".BMP";
}

std::string MakeTempFileName() {
  ++TempCounter;
  return NumberedName(TempCounter, TempFileExt);
}

void DeleteTempFiles() {
  if (TempCounter > 0) {
    for (int32_t n = 0; n <= TempCounter; ++n) {
      DeleteIfExists(NumberedName(n, TempFileExt));
      DeleteIfExists(NumberedName(n, ".JPG"));
    }
  }
  TempCounter = 0;
}

std::string WindowsTempBitmapPath() {
  const std::string folder = PrivateTempFolder();
  return (folder.empty() ? BaseFolder() : folder) + "temp.bmp";
}

}  // namespace image
