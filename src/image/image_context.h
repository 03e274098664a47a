// What every image object shares with the rest of the program: the temporary files, the JPEG
// options and the random generator. The program owns the three; a context only refers to them.
#pragma once

#include "image/jpeg.h"
#include "image/random.h"
#include "image/temp_files.h"

namespace image {

struct TImageContext {
  const TTempFiles& TempFiles;
  const TJPEGSettings& JPEG;
  TRandom& Random;  // the colour effects draw from it
};

}  // namespace image
