/*
 * Checks three things about TBuildSettings: the values it is created with, which of them
 * PrepareBuildSettings resets or leaves alone, and that a copy can be changed without touching its
 * source.
 */
#include "engine/build_settings.h"

#include <gtest/gtest.h>

using engine::TBuildSettings;

TEST(BuildSettings, CreationValuesAndPrepare) {
  TBuildSettings s;
  EXPECT_EQ(s.FramesPerSecond, 15);
  EXPECT_EQ(s.BitsPerPixel, 16);
  EXPECT_TRUE(s.ConvertFormat && s.WritePaletteChanges && s.KeyFrames && s.AskForCompression);
  EXPECT_FALSE(s.UseCompressorCode || s.InsertAudio);
  EXPECT_EQ(s.CompressorCode, "MSVC");
  EXPECT_EQ(s.Quality, 7500);
  EXPECT_EQ(s.DialogOwner, nullptr);

  // Each field is moved off its creation value first, so the checks below can tell a reset from a
  // field left alone. Depth ends at 24, not the 16 it was created with: preparing sets values of
  // its own.
  s.BitsPerPixel = 1;
  s.ConvertFormat = false;
  s.FrameWidth = 640;
  s.FrameHeight = 480;
  s.KeyFrames = false;
  s.Quality = 100;
  // Below the window levels the owner is only passed on, never looked into.
  int window = 0;
  auto* owner = reinterpret_cast<platform::Window*>(&window);
  engine::PrepareBuildSettings(s, 30, owner);
  EXPECT_EQ(s.FramesPerSecond, 30);
  EXPECT_EQ(s.BitsPerPixel, 24);
  EXPECT_TRUE(s.ConvertFormat);
  EXPECT_EQ(s.FrameWidth, 0);
  EXPECT_EQ(s.FrameHeight, 0);
  EXPECT_EQ(s.DialogOwner, owner);
  EXPECT_FALSE(s.KeyFrames);  // switches keep their values
  EXPECT_EQ(s.Quality, 100);
}

TEST(BuildSettings, ACopySharesNothing) {
  TBuildSettings a;
  a.AudioFileName = "/a.wav";
  TBuildSettings b = a;
  b.AudioFileName += "x";
  b.CompressorCode = "MJPG";
  b.FrameWidth = 9;
  EXPECT_EQ(a.AudioFileName, "/a.wav");
  EXPECT_EQ(a.CompressorCode, "MSVC");
  EXPECT_EQ(a.FrameWidth, 0);
}
