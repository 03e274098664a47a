/*
 * Checks the text AVIErrorText gives for nine codes: success, six failures with wording of their
 * own, and two that share the fallback. Spaces at either end of a text belong to the expected
 * wording.
 */
#include "engine/avi_error_text.h"

#include <gtest/gtest.h>

TEST(AVIErrorText, PublishedCodesAndUnknownOnes) {
  struct Case {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0, "OK"},
      {0x80044065, "Unsupported"},
      {0x8004406E, "File Write Error."},
      {0x80044071, " No Compressor error."},
      {0x80044073, " No Data "},
      {0x800440B6, "User Abort."},
      {0x800440B7, " Error detected but location not found."},
      {0x80044064, " Error reported, but not described by Windows."},
      {1, " Error reported, but not described by Windows."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine::AVIErrorText(static_cast<platform::HRESULT>(c.code)), c.text) << c.code;
}
