#include "image/temp_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/base/text.h"
#include "platform/services/services.h"

namespace image {

namespace {

void DeleteIfExists(const std::string& path) {
  if (platform::FileExists(path)) std::remove(path.c_str());
}

}  // namespace

std::string TempBaseFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string base = env && *env ? env : "/tmp";
  if (base.back() != '/') base += '/';
  return base;
}

TTempFiles::TTempFiles(std::string tempFileExt, std::string base)
    : TempFileExt(std::move(tempFileExt)) {
  // The empty test comes first because back() on an empty string is undefined.
  if (base.empty() || base.back() != '/') base += '/';
  std::string pattern = base + "reelsmith-XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data())) {
    private_ = pattern + "/";
    owner_ = getpid();
    folder_ = private_;
  } else {
    folder_ = base;
    platform::services().ShowMessage(
        "Reelsmith has asked Windows for \nthe path of the directory designated for temporary "
        "files.\nWindows report it to be \n\n" +
        folder_ + "\n\n" + "However, this directory doesn't exists.\n" +
        "Please create it before using Reelsmith.");
  }
  scratch_ = folder_ + "reelconv.bmp";
}

TTempFiles::~TTempFiles() {
  if (private_.empty() || owner_ != getpid() || keep_) return;
  std::error_code ec;
  std::filesystem::remove_all(private_, ec);
}

std::string TTempFiles::NumberedName(int32_t n, const std::string& ext) const {
  const std::string core = "t" + std::to_string(n);
  // "t12" becomes "00000t12"; the size test keeps 8 - size from wrapping for longer names.
  const std::string pad = core.size() < 8 ? std::string(8 - core.size(), '0') : std::string();
  return folder_ + pad + core + ext;
}

std::string TTempFiles::MakeTempFileName() {
  ++TempCounter;
  return NumberedName(TempCounter, TempFileExt);
}

void TTempFiles::DeleteTempFiles() {
  if (TempCounter > 0) {
    for (int32_t n = 0; n <= TempCounter; ++n) {
      DeleteIfExists(NumberedName(n, TempFileExt));
      DeleteIfExists(NumberedName(n, ".JPG"));
    }
  }
  TempCounter = 0;
}

}  // namespace image
