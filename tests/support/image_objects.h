// The program's objects that image objects work with, made fresh for each test so nothing one
// test changes reaches the next.
#pragma once

#include "image/image_context.h"

namespace testing_support {

struct ImageObjects {
  image::TTempFiles tempFiles;
  image::TJPEGSettings jpeg;
  image::TRandom random;
  image::TImageContext Context() { return {tempFiles, jpeg, random}; }
};

}  // namespace testing_support
