/*
 * Covers how JPEG decoding and encoding options pass between the settings records and a profile
 * file. One test reads a sparse file and expects defaults for the absent keys; the other saves
 * altered settings, compares the file's text exactly and loads it into a second object.
 */
#include <gtest/gtest.h>

#include "image/jpeg.h"
#include "platform/profile/profile.h"
#include "support/test_support.h"

using image::TJPEGDecodeSettings;
using image::TJPEGEncodeSettings;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(JPEGSettings, MissingKeysGiveTheDefaults) {
  TempDir dir;
  // The hexadecimal 0x40 must read as 64, and Fast=0 must override a default of true. The encoding
  // section is empty, so each value checked in e is a default.
  WriteFile(dir.File("Reelsmith.ini"), "[JPEGDecoding]\nColors=0x40\nFast=0\n[JPEGEncoding]\n");
  platform::Profile profile(dir.File("Reelsmith.ini"));
  const TJPEGDecodeSettings d = image::ReadJPEGDecodeSettings(profile);
  EXPECT_EQ(d.Colors, 64);
  EXPECT_FALSE(d.Fast);
  EXPECT_TRUE(d.Quantize && d.SelectIDCT && d.DCTFast && d.Dither && d.DitherNone);
  EXPECT_FALSE(d.GrayScale || d.NoSmooth || d.OnePass || d.DCTSlow || d.DCTFloat || d.DitherFS ||
               d.DitherOrdered);
  const TJPEGEncodeSettings e = image::ReadJPEGEncodeSettings(profile);
  EXPECT_EQ(e.Quality, 100);
  EXPECT_EQ(e.SmoothFactor, 20);
  EXPECT_TRUE(e.Optimize && e.SelectIDCT && e.DCTFast);
  EXPECT_FALSE(e.BaseLine || e.GrayScale || e.Progressive || e.Smooth || e.DCTSlow || e.DCTFloat);
}

TEST(JPEGSettings, SaveWritesEveryKeyAndLoadReadsThemBack) {
  TempDir dir;
  platform::Profile profile(dir.File("Reelsmith.ini"));
  image::TJPEGSettings saved;
  saved.JPEGDecodeSettings.NoSmooth = true;
  // A negative value shows that Colors is neither clamped nor stored unsigned.
  saved.JPEGDecodeSettings.Colors = -3;
  saved.JPEGEncodeSettings.Progressive = true;
  saved.JPEGEncodeSettings.Quality = 55;
  saved.Save(profile);
  // An exact match fixes the order of sections and keys, and shows that untouched options such as
  // SmoothFactor are written too.
  EXPECT_EQ(ReadFile(profile.Path()),
            "[JPEGDecoding]\nFast=1\nGrayScale=0\nNoSmooth=1\nOnePass=0\nQuantize=1\n"
            "Colors=-3\nSelectIDCT=1\nDCTSlow=0\nDCTFast=1\nDCTFloat=0\nDither=1\nDitherFS=0\n"
            "DitherNone=1\nDitherOrdered=0\n"
            "[JPEGEncoding]\nBaseLine=0\nGrayScale=0\nOptimize=1\nProgressive=1\nSmooth=0\n"
            "SmoothFactor=20\nQuality=55\nSelectIDCT=1\nDCTSlow=0\nDCTFast=1\nDCTFloat=0\n");

  image::TJPEGSettings loaded;
  loaded.Load(profile);
  EXPECT_TRUE(loaded.JPEGDecodeSettings.NoSmooth);
  EXPECT_EQ(loaded.JPEGDecodeSettings.Colors, -3);
  EXPECT_TRUE(loaded.JPEGEncodeSettings.Progressive);
  EXPECT_EQ(loaded.JPEGEncodeSettings.Quality, 55);
}
