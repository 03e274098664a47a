/*
 * Checks that the bold sans and serif fonts resolve to installed bold faces at the pixel size
 * asked, and that their families differ. QFontInfo is used because it reports the face Qt really
 * picked, which can differ from what the QFont requests.
 */
#include "desktop/fonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace {

TEST(FontsTest, BoldInstalledFacesAtThePixelSizesAsked) {
  for (int pixels : {12, 13, 16}) {
    for (const QFont& font : {desktop::BoldSans(pixels), desktop::BoldSerif(pixels)}) {
      const QFontInfo used(font);
      EXPECT_EQ(font.pixelSize(), pixels);
      EXPECT_EQ(used.pixelSize(), pixels) << used.family().toStdString();
      EXPECT_TRUE(used.bold()) << used.family().toStdString();
      // A lower bound, so a face heavier than Bold passes too.
      EXPECT_GE(used.weight(), QFont::Bold);
      EXPECT_TRUE(QFontDatabase::hasFamily(used.family())) << used.family().toStdString();
    }
  }
}

TEST(FontsTest, SansAndSerifAreTwoFacesAndTheFontsUseThem) {
  EXPECT_NE(desktop::SansFamily(), desktop::SerifFamily());
  EXPECT_EQ(QFontInfo(desktop::BoldSans(12)).family(), desktop::SansFamily());
  EXPECT_EQ(QFontInfo(desktop::BoldSerif(13)).family(), desktop::SerifFamily());
  // DejaVu is the face this machine has for both kinds.
  if (QFontDatabase::hasFamily("DejaVu Serif") && QFontDatabase::hasFamily("DejaVu Sans") &&
      !QFontDatabase::hasFamily("Liberation Serif")) {
    EXPECT_EQ(desktop::SansFamily(), "DejaVu Sans");
    EXPECT_EQ(desktop::SerifFamily(), "DejaVu Serif");
  }
}

}  // namespace
