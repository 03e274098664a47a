/*
 * Checks lookups in the compressor catalogue and the text file written from it. Both tests lean on
 * MSVC being present, and take the other expected values from the catalogue itself, so they hold
 * whatever else it lists.
 */
#include "engine/compressors.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(Compressors, CatalogueFindsCodesWithoutRegardToCase) {
  engine::TCompressors c;
  ASSERT_GT(c.Count, 0);
  EXPECT_EQ(c.Count, static_cast<int>(c.Codes().size()));
  for (const char* code : {"msvc", "MSVC", "Msvc"}) EXPECT_TRUE(c.Find(code)) << code;
  EXPECT_EQ(c.Spelling("msvc"), "MSVC");
  EXPECT_FALSE(c.Find("ZZZZ"));
  std::string text = "kept";
  // An index past the end must leave the caller's string as it was.
  c.Description(c.Count + 5, text);
  EXPECT_EQ(text, "kept");
  c.Code(0, text);
  EXPECT_EQ(text, c.Codes()[0]);
}

TEST(Compressors, ListFileHasOneSectionPerCompressor) {
  testing_support::TempDir dir;
  std::string path = engine::WriteCompressorList(false, dir.Path());
  EXPECT_EQ(path, dir.File("CODECS.TXT"));
  std::string text = testing_support::ReadFile(path);
  engine::TCompressors c;
  // The comparison stops at the first "Description=", because what follows depends on the
  // catalogue. The count comes from a second catalogue object, which must list the same
  // compressors.
  std::string head = "FILE=" + path +
                     "\n\nThe following is a list of AVI Compressors.\n"
                     "(This list may be different on other computers.)\n\n"
                     "To use a compressor with Reelsmith\n"
                     "from the command line, type in the second statement\n"
                     "after the description.\n\nPlease note:\n"
                     "some compressors may not work with Reelsmith.\n\n[Compressors]\nCount=" +
                     std::to_string(c.Count) + "\n\n[1]\nDescription=";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\ncompressor=MSVC\n\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "\n[END]\n");
  EXPECT_EQ(text.find("\r"), std::string::npos);
}
