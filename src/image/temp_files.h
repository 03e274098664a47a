// Temporary image files. Every temporary name lives in one private folder per process, made under
// $TMPDIR (default /tmp) on first use and removed with its content when the process ends, so two
// running copies never overwrite or delete each other's images.
#pragma once

#include <cstdint>
#include <string>

namespace image {

extern std::string TempFolder;         // always ends in "/"
extern int32_t TempCounter;            // temporary names handed out since the last clean-up
extern std::string TempFileExt;        // ".BMP" or ".JPG"
extern std::string ScratchBitmapFile;  // TempFolder + "reelconv.bmp"

// The private folder (ending in "/"), made on first call; "" when it cannot be made.
std::string PrivateTempFolder();

// Called once at start-up; warns through the services when no private folder can be made.
void InitTempFiles();
// The next numbered name: TempFolder + "000000t1" + TempFileExt, then ...t2 and so on.
std::string MakeTempFileName();
// Deletes every numbered image handed out (in TempFileExt and in ".JPG") and restarts the count.
void DeleteTempFiles();
// The temporary BMP shared by all image objects: "temp.bmp" in the private folder.
std::string WindowsTempBitmapPath();

}  // namespace image
