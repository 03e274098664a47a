// The save-all jobs on a real main window, judged on disk: the names, the bytes of copies, the
// pixels of converted pictures (ImageMagick decodes them), the questions and their answers,
// Cancel, missing files and failing writes.
#include <sys/resource.h>

#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <map>

#include "image/dib_object.h"
#include "save_all_fixture.h"
#include "tools/save_all_jobs.h"
#include "tools/staged_file.h"

namespace {

using namespace save_all_testing;
using platform::Answer;
using tools::TSaveAllEnd;

// CaseName casts these values to int to index its own name table, so a new method must go in at
// the same position in both places.
enum class Method { Copy, Bitmaps, Jpegs };

// How a written copy is judged.
enum class Judge {
  SameBytes,  // byte for byte the source
  Exact,      // decodes to exactly the pattern
  // The program's JPEG encoding: the pixels of cjpeg -quality 100 -optimize -dct fast.
  LikeCjpeg,
  // The program's JPEG decoding: the pixels of djpeg's 256-colour one-pass ordered dithering.
  LikeDjpeg,
};

// What cjpeg or djpeg make of a file with the program's default options; "" when they fail.
std::string Reference(const std::string& tool, const std::string& source, const std::string& out) {
  // Both tools take -outfile and then the source, so just the options differ. The result is the
  // path of the written reference, which the caller decodes and compares with the program's copy.
  std::vector<std::string> argv =
      tool == "cjpeg"
          ? std::vector<std::string>{"cjpeg", "-quality", "100", "-optimize", "-dct", "fast"}
          : std::vector<std::string>{"djpeg",   "-colors", "256",  "-onepass", "-dither",
                                     "ordered", "-dct",    "fast", "-bmp"};
  argv.insert(argv.end(), {"-outfile", out, source});
  return testing_support::RunProgram(argv) == 0 ? out : "";
}

// The three fields are spelled out by hand so that the expected names do not come from the name
// functions under test.
struct Source {
  std::string name;
  std::string base;  // the name without its extension
  std::string ext;   // as written
};

// One combination of job, numbered names and list replacement; the last two are passed straight on
// to the job as its flags.
struct MatrixCase {
  Method method;
  bool numbers;
  bool replace;
};

class SaveAllMatrix : public SaveAllFixture, public ::testing::WithParamInterface<MatrixCase> {};

// Runs one job over a bitmap, a JPEG and a Targa file, then checks the files on disk, the frame
// list and the build panel against the expectations for that combination.
TEST_P(SaveAllMatrix, WritesEveryCopyUnderItsNameAndReplacesOnRequest) {
  if (!testing_support::HaveJudges({"convert", "cjpeg", "djpeg"})) return;
  const MatrixCase c = GetParam();
  // The names cover a space, an upper-case extension and a lower-case one. A plain copy keeps them
  // as written, while a conversion puts .JPG or .BMP in their place, so "sun set.bmp" becomes "sun
  // set.BMP".
  const std::vector<Source> sources = {
      {"sun set.bmp", "sun set", ".bmp"}, {"b.JPG", "b", ".JPG"}, {"c.tga", "c", ".tga"}};
  // The order must match sources, because the checks below use one index for the source, its path
  // and its judge.
  const std::vector<std::string> paths = {Bmp(sources[0].name), Jpeg(sources[1].name),
                                          Targa(sources[2].name)};
  Add(paths);
  // Gives the middle entry a count of its own, so that the check near the end shows whether
  // replacing its file name keeps the count.
  window->FrameList().SetCount(1, 7);

  TSaveAllEnd end;
  std::string newExt;
  if (c.method == Method::Copy) {
    end = tools::CopyAllFiles(Host(), Out(""), c.numbers, c.replace);
  } else {
    // The extension is what tells SaveAllConverted which format to write; there is no separate
    // format argument.
    newExt = c.method == Method::Jpegs ? ".JPG" : ".BMP";
    end = tools::SaveAllConverted(Host(), Out(""), newExt, c.numbers, c.replace);
  }
  EXPECT_EQ(end, TSaveAllEnd::Finished);

  // Bitmaps: the .bmp is copied (same kind), the JPEG decoded, the Targa converted; JPEG: the
  // bitmap and the Targa encoded, the JPEG copied.
  const std::map<Method, std::vector<Judge>> judges = {
      {Method::Copy, {Judge::SameBytes, Judge::SameBytes, Judge::SameBytes}},
      {Method::Bitmaps, {Judge::SameBytes, Judge::LikeDjpeg, Judge::Exact}},
      {Method::Jpegs, {Judge::LikeCjpeg, Judge::SameBytes, Judge::LikeCjpeg}},
  };
  // One cjpeg reference serves both the bitmap and the Targa source, since both hold the unshifted
  // pattern. This extra bitmap is made after the job and lies in the source folder, so it adds
  // nothing to the list or to the target folder.
  const std::string encoded = Reference("cjpeg", Bmp("pattern.bmp"), dir.File("cjpeg.jpg"));
  const std::string decoded = Reference("djpeg", paths[1], dir.File("djpeg.bmp"));
  std::vector<std::string> expectedNames;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string ext = c.method == Method::Copy ? sources[i].ext : newExt;
    // Seven zeros and one digit give the eight-digit number, "00000001" for i = 0. This holds for
    // up to nine sources. The base name plays no part when numbers are on.
    const std::string name =
        (c.numbers ? "0000000" + std::to_string(i + 1) : sources[i].base) + ext;
    expectedNames.push_back(name);
    const std::string target = Out(name);
    SCOPED_TRACE(target);
    ASSERT_TRUE(std::filesystem::exists(target));
    switch (judges.at(c.method)[i]) {
      // A source already of the wanted kind must not be encoded again: even a lossless rewrite
      // could change the header bytes, which this comparison would show.
      case Judge::SameBytes: EXPECT_EQ(ReadFile(target), ReadFile(paths[i])); break;
      case Judge::Exact: EXPECT_EQ(DecodedPixels(target), PatternPixels()); break;
      case Judge::LikeCjpeg:
        EXPECT_EQ(ReadFile(target).substr(0, 2), "\xFF\xD8");  // a JPEG file
        EXPECT_EQ(DecodedPixels(target), DecodedPixels(encoded));
        // Two files that both fail to decode would compare equal above, as empty vectors. Psnr
        // gives 0 for an empty picture, so this line fails in that case, and it also ties the
        // result to the source pattern.
        EXPECT_GT(Psnr(DecodedPixels(target), PatternPixels()), 25);
        break;
      case Judge::LikeDjpeg:
        EXPECT_EQ(ReadFile(target).substr(0, 2), "BM");
        EXPECT_EQ(DecodedPixels(target), DecodedPixels(decoded));
        break;
    }
    // Without replacement the list must go on naming the sources, even though the copies were
    // written.
    EXPECT_EQ(Entries()[i], c.replace ? target : paths[i]);
  }
  // Taken before the sort, which would lose the list order: with plain names "sun set" sorts last,
  // but the Targa file is the last one written.
  const std::string lastTarget = Out(expectedNames.back());
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(OutNames(), expectedNames);  // and no staged file left
  EXPECT_EQ(window->FrameList().Counts().Get(1), 7);
  EXPECT_TRUE(AllSelected());
  // The list's current item is left on the last entry handled, index 2 of three.
  EXPECT_EQ(window->LBEdit1->ItemIndex(), 2);
  EXPECT_FALSE(window->Busy());
  EXPECT_EQ(window->BuildNumberLabel->Caption(), "Working on 3 out of 3");
  EXPECT_EQ(window->FileSizeLabel->Caption(), "Writing " + lastTarget);
  EXPECT_EQ(window->FileNameLabel->Caption(),
            c.method == Method::Copy ? "Copying All Images" : "Saving All Images");
  // Two of three images were done when the last one began, and 2 * 100 / 3 is 66 in whole numbers.
  EXPECT_EQ(window->BuildGauge->Progress(), 66);  // the share done before the last image
  EXPECT_TRUE(Asked().empty());
  // Sixteen message passes belong to one written file, so three files give 48. The other tests use
  // the same factor to tell which entries were passed over.
  EXPECT_EQ(scripted.Count("process"), 3 * 16);
}

// GoogleTest needs a unique name of letters, digits and underscores for each case; {Jpegs, true,
// false} becomes "JpegsNumbersKeep".
std::string CaseName(const ::testing::TestParamInfo<MatrixCase>& info) {
  const char* method[] = {"Copy", "Bitmaps", "Jpegs"};
  return std::string(method[static_cast<int>(info.param.method)]) +
         (info.param.numbers ? "Numbers" : "Names") + (info.param.replace ? "Replace" : "Keep");
}

// Three methods times two settings for numbers and two for replacement, written out as twelve
// cases.
INSTANTIATE_TEST_SUITE_P(
    MethodNumbersReplace, SaveAllMatrix,
    ::testing::Values(
        MatrixCase{Method::Copy, false, false}, MatrixCase{Method::Copy, true, false},
        MatrixCase{Method::Copy, false, true}, MatrixCase{Method::Copy, true, true},
        MatrixCase{Method::Bitmaps, false, false}, MatrixCase{Method::Bitmaps, true, false},
        MatrixCase{Method::Bitmaps, false, true}, MatrixCase{Method::Bitmaps, true, true},
        MatrixCase{Method::Jpegs, false, false}, MatrixCase{Method::Jpegs, true, false},
        MatrixCase{Method::Jpegs, false, true}, MatrixCase{Method::Jpegs, true, true}),
    CaseName);

using SaveAll = SaveAllFixture;

// The comparison is by bytes, not pixels, so a different quality, DCT method or Huffman table in
// the job shows up even where the pictures look alike.
TEST_F(SaveAll, EncodesWithTheProgramsJpegOptions) {
  // The copies are made off the image helpers' path; they must come out as the program's own
  // conversion makes them.
  const std::string bmp = Bmp("a.bmp");
  const std::string tga = Targa("t.tga");
  Add({bmp, tga});
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", false, false), TSaveAllEnd::Finished);
  const image::TImageContext& images = Host().ImageContext();
  // The references go to the root of the test directory under the same names, so they cannot
  // overwrite the job's copies in the target folder.
  ASSERT_TRUE(image::ConvertImageFile(images, bmp, dir.File("a.JPG")));
  ASSERT_TRUE(image::ConvertImageFile(images, tga, dir.File("t.JPG")));
  EXPECT_EQ(ReadFile(Out("a.JPG")), ReadFile(dir.File("a.JPG")));
  EXPECT_EQ(ReadFile(Out("t.JPG")), ReadFile(dir.File("t.JPG")));
}

TEST_F(SaveAll, NamesKeepEveryByteAndTakeTheLastDotOfTheFileName) {
  // The name has quotes, a line break and two bytes that are not valid UTF-8, so a round trip
  // through a text type would damage it. Its extra dot checks that just ".bmp" is cut off and
  // "name.v1" stays.
  const std::string odd = "it's \"odd\"\n\xFF\xFE name.v1.bmp";
  std::filesystem::create_directories(Src("dir.with.dots"));
  const std::string a = Bmp(odd);
  // The content is a valid bitmap, so the missing extension alone keeps it from being converted.
  const std::string b = Bmp("dir.with.dots/noext");
  Add({a, b});
  // The single answer is for the file without an extension. The odd name converts without a
  // question, and a No leaves the second entry on its source.
  scripted.answers = {Answer::No};
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", false, true), TSaveAllEnd::Finished);
  EXPECT_EQ(Entries(), (std::vector<std::string>{Out("it's \"odd\"\n\xFF\xFE name.v1.JPG"), b}));
  EXPECT_TRUE(std::filesystem::exists(Entries()[0]));
  // "noext" has no extension (the dots of its folder do not count): it is no bitmap name, so it
  // does not convert and the user is asked to copy it instead.
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_NE(Asked()[0].find("      " + Out("noext.JPG") + "\n"), std::string::npos);
}

// These functions work on strings alone, so the test needs neither a window nor files.
TEST(SaveAllNames, FolderGetsOneSlashAndNumbersEightDigits) {
  EXPECT_EQ(tools::FolderWithSlash("/out"), "/out/");
  EXPECT_EQ(tools::FolderWithSlash("/out/"), "/out/");
  EXPECT_EQ(tools::FolderWithSlash("/"), "/");
  // With numbers on, the source name is ignored: 12 is padded to "00000012". With numbers off the
  // number is ignored and the base name is used.
  EXPECT_EQ(tools::SaveAllTargetName("/d/", "/p.x/Sunset.tga", 12, true, ".JPG"),
            "/d/00000012.JPG");
  EXPECT_EQ(tools::SaveAllTargetName("/d/", "/p.x/Sunset.tga", 12, false, ".JPG"), "/d/Sunset.JPG");
  EXPECT_EQ(tools::SaveAllTargetName("/d/", "/p.x/Sunset", 12, false, ".BMP"), "/d/Sunset.BMP");
  // Eight digits are a minimum width. The nine-digit number is kept whole, because cutting it
  // could give two entries the same name.
  EXPECT_EQ(tools::SaveAllTargetName("/", "/a/b.c.bmp", 123456789, true, ".bmp"), "/123456789.bmp");
  // The dot in the folder "p.x" must not be taken for the start of an extension.
  EXPECT_EQ(tools::OwnExtension("/p.x/Sunset"), "");
  EXPECT_EQ(tools::OwnExtension("/p/Sunset.Tga"), ".Tga");
}

TEST_F(SaveAll, QuestionsAndCopiesStayInListOrder) {
  // More pictures than the workers make ahead, each different, every target already there.
  const int count = 24;
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) {
    // The shift wraps after 12, so neighbours in the list hold different pictures and a copy made
    // from the wrong neighbour fails the byte comparison below.
    paths.push_back(Bmp("p" + std::to_string(i) + ".bmp", i % 12));
    const std::string target = Out("p" + std::to_string(i) + ".BMP");
    WriteFile(target, "old");
    expected.push_back("The file " + target + " already exists.\n\nShould I overwrite that file?");
  }
  // Paths and expected questions are reversed together so that index i still means the same
  // picture in both.
  std::reverse(paths.begin(), paths.end());  // list order is not file name order
  std::reverse(expected.begin(), expected.end());
  Add(paths);
  // One Yes per picture: an All would end the questions after the first and leave their order
  // untested.
  scripted.answers.assign(count, Answer::Yes);
  std::vector<std::string> labels;
  // Many message passes show the same label, so a caption is recorded just when it differs from
  // the previous one. That leaves one label per file, in the order of writing.
  scripted.onProcessMessages = [&] {
    if (labels.empty() || labels.back() != window->FileSizeLabel->Caption())
      labels.push_back(window->FileSizeLabel->Caption());
  };
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".BMP", false, false), TSaveAllEnd::Finished);
  EXPECT_EQ(Asked(), expected);
  ASSERT_EQ(labels.size(), size_t{count});
  for (int i = 0; i < count; ++i) {
    // After the reversal, place i in the list holds picture 23 - i: the first entry is p23 and the
    // last is p0.
    const int n = count - 1 - i;
    const std::string target = Out("p" + std::to_string(n) + ".BMP");
    EXPECT_EQ(labels[i], "Writing " + target);
    // Source and target are both bitmaps, so the job copies them and the bytes must agree.
    EXPECT_EQ(ReadFile(target), ReadFile(paths[i])) << target;
  }
}

// Guards against pictures being mixed up when several are encoded ahead of their turn. The twelve
// differ just in where the box stands.
TEST_F(SaveAll, EachPictureIsEncodedFromItsOwnSource) {
  if (!testing_support::HaveJudges({"convert"})) return;
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) paths.push_back(Bmp("p" + std::to_string(i) + ".bmp", i));
  Add(paths);
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", true, false), TSaveAllEnd::Finished);
  for (int i = 0; i < 12; ++i) {
    // Builds the eight-digit name: i = 8 gives "00000009" with the extra zero, and i = 9 gives
    // "00000010" without it.
    const std::vector<uint8_t> pixels = DecodedPixels(
        Out("000000" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ".JPG"));
    // Closer to its own picture than to its neighbours'.
    const double own = Psnr(pixels, PatternPixels(i));
    // The first picture has no predecessor and is compared with the second instead. JPEG loses
    // detail, so the test asks for the closer match and not for equal pixels.
    EXPECT_GT(own, Psnr(pixels, PatternPixels(i == 0 ? 1 : i - 1))) << i;
    EXPECT_GT(own, 25) << i;
  }
}

// An empty list has its own result, apart from Finished, and the user is told. The window must not
// be left busy by the early return.
TEST_F(SaveAll, NothingToConvertWithAnEmptyList) {
  EXPECT_EQ(tools::CopyAllFiles(Host(), Out(""), false, false), TSaveAllEnd::Nothing);
  EXPECT_EQ(scripted.Messages(), std::vector<std::string>{"Nothing to Convert."});
  EXPECT_FALSE(window->Busy());
}

TEST_F(SaveAll, OverwriteAnswersNoThenAllInTheCopyJob) {
  // The contents are plain words, not bitmaps: the copy job does not decode, so short texts are
  // enough to tell the files apart.
  const std::vector<std::string> paths = {Raw("1.bmp", "one"), Raw("2.bmp", "two"),
                                          Raw("3.bmp", "three"), Raw("4.bmp", "four")};
  Add(paths);
  // Three of the four targets exist. The fourth shows that a free name is written without a
  // question.
  for (const char* name : {"00000001.bmp", "00000002.bmp", "00000003.bmp"})
    WriteFile(Out(name), "old");
  // No refuses the first target alone. All accepts the second and also answers for the third, so
  // two answers cover three conflicts.
  scripted.answers = {Answer::No, Answer::All};
  ASSERT_EQ(tools::CopyAllFiles(Host(), Out(""), true, true), TSaveAllEnd::Finished);
  // The copy job words its question differently from the conversion, with a leading space and
  // without a question mark.
  EXPECT_EQ(Asked(), (std::vector<std::string>{" Overwrite " + Out("00000001.bmp"),
                                               " Overwrite " + Out("00000002.bmp")}));
  EXPECT_EQ(ReadFile(Out("00000001.bmp")), "old");
  EXPECT_EQ(ReadFile(Out("00000002.bmp")), "two");
  EXPECT_EQ(ReadFile(Out("00000003.bmp")), "three");  // All: not asked again
  EXPECT_EQ(ReadFile(Out("00000004.bmp")), "four");
  // The refused entry goes on naming its source, since the file in the target folder is not its
  // copy.
  EXPECT_EQ(Entries(), (std::vector<std::string>{paths[0], Out("00000002.bmp"), Out("00000003.bmp"),
                                                 Out("00000004.bmp")}));
  // "No" goes straight on: no message processing for that entry.
  EXPECT_EQ(scripted.Count("process"), 3 * 16);
  EXPECT_EQ(OutNames().size(), 4u);
  EXPECT_TRUE(AllSelected());
}

TEST_F(SaveAll, OverwriteQuestionOfTheConversionAndWarningsOff) {
  Add({Bmp("a.bmp"), Bmp("b.bmp")});
  WriteFile(Out("a.JPG"), "old a");
  WriteFile(Out("b.JPG"), "old b");
  // The answers go to the questions in list order, so a.JPG stays old and b.JPG is written.
  scripted.answers = {Answer::No, Answer::Yes};
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", false, false), TSaveAllEnd::Finished);
  EXPECT_EQ(Asked(),
            (std::vector<std::string>{
                "The file " + Out("a.JPG") + " already exists.\n\nShould I overwrite that file?",
                "The file " + Out("b.JPG") + " already exists.\n\nShould I overwrite that file?"}));
  EXPECT_EQ(ReadFile(Out("a.JPG")), "old a");
  EXPECT_EQ(ReadFile(Out("b.JPG")).substr(0, 2), "\xFF\xD8");

  // Forgets the first run's questions, so that the check for none covers the second run alone.
  // Both targets still exist, which would lead to questions with warnings on.
  scripted.calls.clear();
  SetWarnings(false);
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", false, false), TSaveAllEnd::Finished);
  EXPECT_TRUE(Asked().empty());
  // The file refused in the first run is now overwritten without asking.
  EXPECT_EQ(ReadFile(Out("a.JPG")).substr(0, 2), "\xFF\xD8");
}

// PNG pictures (RGB with alpha, and a 16-colour palette, made by ImageMagick from the pattern)
// are copied unchanged, converted to bitmaps with ImageMagick's pixels, and encoded as JPEG
// files as cjpeg encodes their colours (alpha dropped, the palette's colours in 24 bits).
TEST_F(SaveAll, PngPicturesCopyAndConvertToBitmapsAndJpegs) {
  if (!testing_support::HaveJudges({"convert", "cjpeg", "djpeg"})) return;
  const std::string pattern = Bmp("pattern.bmp");
  const std::string alpha = Src("alpha.png"), palette = Src("palette.PNG");
  ASSERT_EQ(testing_support::RunProgram({"convert", pattern, "PNG32:" + alpha}), 0);
  ASSERT_EQ(testing_support::RunProgram({"convert", pattern, "-colors", "16", "PNG8:" + palette}),
            0);
  Add({alpha, palette});
  ASSERT_EQ(tools::CopyAllFiles(Host(), Out(""), true, false), TSaveAllEnd::Finished);
  EXPECT_EQ(ReadFile(Out("00000001.png")), ReadFile(alpha));
  EXPECT_EQ(ReadFile(Out("00000002.PNG")), ReadFile(palette));

  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".BMP", false, false), TSaveAllEnd::Finished);
  EXPECT_EQ(ReadFile(Out("alpha.BMP")).substr(0, 2), "BM");
  EXPECT_EQ(DecodedPixels(Out("alpha.BMP")), PatternPixels());
  EXPECT_EQ(DecodedPixels(Out("palette.BMP")), DecodedPixels(palette));

  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", false, false), TSaveAllEnd::Finished);
  const std::string encoded = Reference("cjpeg", pattern, dir.File("cjpeg.jpg"));
  EXPECT_EQ(ReadFile(Out("alpha.JPG")).substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(DecodedPixels(Out("alpha.JPG")), DecodedPixels(encoded));
  const std::string paletteBmp = dir.File("palette24.bmp");
  ASSERT_EQ(
      testing_support::RunProgram({"convert", palette, "-type", "TrueColor", "BMP3:" + paletteBmp}),
      0);
  EXPECT_EQ(DecodedPixels(Out("palette.JPG")),
            DecodedPixels(Reference("cjpeg", paletteBmp, dir.File("cjpeg-palette.jpg"))));
  EXPECT_TRUE(Asked().empty());
}

TEST_F(SaveAll, CopyInsteadOfAPictureThatDoesNotConvert) {
  // Two ways to fail: the PNG files are of a kind that is not converted, while bad.JPG has a known
  // extension but content that cannot be decoded. Both must lead to the same question.
  const std::string png = Raw("p1.PNG", "\x89PNG not really");
  const std::string bad = Raw("bad.JPG", "no JPEG at all");
  const std::string png2 = Raw("p2.PNG", "second png");
  const std::string ok = Bmp("ok.bmp");
  Add({png, bad, png2, ok});
  // No applies to p1.PNG alone; All is given at bad.JPG and then covers p2.PNG too.
  scripted.answers = {Answer::No, Answer::All};
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".BMP", false, true), TSaveAllEnd::Finished);
  const std::vector<std::string> asked = Asked();
  ASSERT_EQ(asked.size(), 2u);  // after All the rest is copied without asking
  // The question names two targets: the one that could not be made, with the new extension, and
  // the copy, which keeps the source's own extension because its content is unchanged.
  EXPECT_EQ(asked[0], "I was unable to convert:\n\n      " + png + "\n      to\n      " +
                          Out("p1.BMP") + "\n\nDo you wish to copy:\n\n      " + png +
                          "\n      to\n      " + Out("p1.PNG") + "\n\ninstead?");
  EXPECT_FALSE(std::filesystem::exists(Out("p1.PNG")));  // No: no copy at all
  EXPECT_EQ(ReadFile(Out("bad.JPG")), "no JPEG at all");
  EXPECT_EQ(ReadFile(Out("p2.PNG")), "second png");
  EXPECT_EQ(ReadFile(Out("ok.BMP")), ReadFile(ok));
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"bad.JPG", "ok.BMP", "p2.PNG"}));
  // Entries follow what was written: the refused picture keeps its source, and the two copied
  // instead name the copies with their old extensions.
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{png, Out("bad.JPG"), Out("p2.PNG"), Out("ok.BMP")}));
  EXPECT_EQ(scripted.Count("process"), 4 * 16);  // a refused copy still goes on as written
}

TEST_F(SaveAll, CopyInsteadAsksBeforeOverwritingTheCopy) {
  Add({Raw("p.PNG", "new png")});
  WriteFile(Out("p.PNG"), "old png");
  // Two questions for one entry: Yes to copying instead of converting, then No to overwriting the
  // file already there.
  scripted.answers = {Answer::Yes, Answer::No};
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", false, true), TSaveAllEnd::Finished);
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[1], Out("p.PNG") + " already exists.\n\nShould I overwrite this file?");
  EXPECT_EQ(ReadFile(Out("p.PNG")), "old png");
  EXPECT_EQ(Entries()[0], Src("p.PNG"));
  // Unlike a refused copy, a refused overwrite skips the entry's message passes, so the count
  // stays at zero.
  EXPECT_EQ(scripted.Count("process"), 0);
}

TEST_F(SaveAll, AbortStopsAtOnceAndLeavesNoStagedFile) {
  const std::vector<std::string> paths = {Raw("a.bmp", "a"), Raw("b.bmp", "b"), Raw("c.bmp", "c"),
                                          Raw("d.bmp", "d")};
  Add(paths);
  WriteFile(Out("b.bmp"), "old");
  // The first file has a free name and is written without asking, so this answer meets the
  // question for b.bmp.
  scripted.answers = {Answer::Abort};
  ASSERT_EQ(tools::CopyAllFiles(Host(), Out(""), false, true), TSaveAllEnd::Aborted);
  // Copies prepared ahead for c.bmp and d.bmp would show up here under their staged names, so the
  // exact list also checks that they were cleared away.
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  EXPECT_EQ(ReadFile(Out("b.bmp")), "old");
  // Aborting does not undo finished work: the first entry already names its copy, and the others
  // keep their sources.
  EXPECT_EQ(Entries(), (std::vector<std::string>{Out("a.bmp"), paths[1], paths[2], paths[3]}));
  EXPECT_FALSE(window->Busy());
  EXPECT_FALSE(window->BuildPanel->isVisible());
}

TEST_F(SaveAll, CancelStopsAfterTheFileInProgress) {
  std::vector<std::string> paths;
  for (int i = 0; i < 8; ++i) paths.push_back(Bmp("p" + std::to_string(i) + ".bmp"));
  Add(paths);
  int passes = 0;
  // The first file takes passes 1 to 16, so pass 19 is the third one of the second file.
  scripted.onProcessMessages = [&] {
    // The user presses the build panel's Cancel while the second file is being written.
    if (++passes == 16 + 3) window->CancelBtn->click();
  };
  ASSERT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", true, false), TSaveAllEnd::Cancelled);
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"00000001.JPG", "00000002.JPG"}));
  // The second file's remaining passes still run after the click, because the job looks for Cancel
  // between files and not between passes.
  EXPECT_EQ(scripted.Count("process"), 2 * 16);
  EXPECT_FALSE(window->Busy());
  // The next job starts afresh.
  scripted.onProcessMessages = nullptr;
  // Two targets exist from the cancelled run, and no answers are scripted for them.
  SetWarnings(false);
  EXPECT_EQ(tools::SaveAllConverted(Host(), Out(""), ".JPG", true, false), TSaveAllEnd::Finished);
  EXPECT_EQ(OutNames().size(), 8u);
}

TEST_F(SaveAll, TheListIsDrawnDuringTheMessagePassesNowAndThen) {
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) paths.push_back(Raw("p" + std::to_string(i) + ".bmp", "p"));
  Add(paths);
  std::vector<bool> drawn;
  scripted.onProcessMessages = [&] {
    // Pass 17 is the first of the second file. The 80 ms sleep there makes enough time go by that
    // the list must be drawn again for the third file, whose passes start at index 32.
    drawn.push_back(window->LBEdit1->updatesEnabled());
    // The second file takes long: the list is drawn again after it.
    if (drawn.size() == 17) QTest::qSleep(80);
  };
  ASSERT_EQ(tools::CopyAllFiles(Host(), Out(""), false, false), TSaveAllEnd::Finished);
  ASSERT_EQ(drawn.size(), 4u * 16);
  EXPECT_TRUE(drawn[0]);  // the first entry is shown, later ones a frame later at the latest
  EXPECT_TRUE(drawn[32]);
  // Drawing is switched off during parts of the job, so it must be back on at the end or the list
  // would stay frozen.
  EXPECT_TRUE(window->LBEdit1->updatesEnabled());
  EXPECT_EQ(window->LBEdit1->SelCount(), 4);
}

TEST_F(SaveAll, MissingFilesAreCountedAndStillSelected) {
  const std::string a = Raw("a.bmp", "a");
  Add({Src("gone1.bmp"), a, Src("gone2.bmp")});
  ASSERT_EQ(tools::CopyAllFiles(Host(), Out(""), true, false), TSaveAllEnd::Finished);
  // Numbers follow the place in the list and not the count of files written: the one existing file
  // is second and becomes 00000002, which leaves a gap at 1.
  EXPECT_EQ(OutNames(), std::vector<std::string>{"00000002.bmp"});
  EXPECT_EQ(window->DPanel->NumberLabel()->Caption(),
            "FYI, Couldn't find 2 files while converting.");
  EXPECT_TRUE(AllSelected());
  // Missing files get no message passes; the 16 belong to the one file that was copied.
  EXPECT_EQ(scripted.Count("process"), 16);
}

// Source and target folder are the same here, so opening the target for writing before the source
// is read would empty the file.
TEST_F(SaveAll, ACopyOntoItselfLeavesTheFileWhole) {
  const std::string a = Raw("a.bmp", "keep me");
  const std::string b = Bmp("b.bmp");
  Add({a, b});
  SetWarnings(false);
  ASSERT_EQ(tools::CopyAllFiles(Host(), Src(""), false, true), TSaveAllEnd::Finished);
  EXPECT_EQ(ReadFile(a), "keep me");
  // Names differ by case on Linux file systems, so a.BMP is a new file beside a.bmp. The text in
  // a.bmp is no bitmap, but a source of the same kind is copied without being decoded.
  ASSERT_EQ(tools::SaveAllConverted(Host(), Src(""), ".BMP", false, true), TSaveAllEnd::Finished);
  EXPECT_EQ(ReadFile(a), "keep me");
  EXPECT_EQ(Entries(), (std::vector<std::string>{Src("a.BMP"), Src("b.BMP")}));
  EXPECT_TRUE(std::filesystem::exists(Src("a.BMP")));
}

TEST_F(SaveAll, AnEarlierCopyIsReadWhenALaterEntryNamesIt) {
  // Entry 2 is the file entry 1's copy replaces: it must be read after that copy is in place.
  const std::string first = Bmp("first.bmp");
  // The old content is what a read made too early would pick up and carry into 00000002.bmp.
  WriteFile(Out("00000001.bmp"), "before");
  std::vector<std::string> paths = {first, Out("00000001.bmp")};
  // More entries keep the job long enough for work ahead of the list position.
  for (int i = 0; i < 6; ++i) paths.push_back(Bmp("x" + std::to_string(i) + ".bmp"));
  Add(paths);
  SetWarnings(false);
  ASSERT_EQ(tools::CopyAllFiles(Host(), Out(""), true, false), TSaveAllEnd::Finished);
  // The first picture goes to 00000001.bmp and from there, through entry 2, to 00000002.bmp, so
  // the second copy must equal the first source and not "before".
  EXPECT_EQ(ReadFile(Out("00000002.bmp")), ReadFile(first));
}

// Writes in this process fail past a size, as on a full disk, while it lives.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit is set, because SIGXFSZ ends the process by default.
  // Once it is ignored, a write past the limit returns an error that the job can report.
  explicit FileSizeLimit(rlim_t bytes) {
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Just the soft limit is lowered. The hard limit stays as it was, so the destructor may raise
    // the soft one again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes first and the signal handler second, so that a write between the two cannot
  // meet the default action.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  void (*old_signal_)(int) = nullptr;
};

TEST_F(SaveAll, AFailingWriteKeepsTheOldFileAndSaysWhy) {
  const std::string small = Raw("a.bmp", "small");
  // At 64 KiB this file is past the 16 KiB limit set below, while the other two are far under it.
  // The job must therefore succeed once, fail here and not reach the third file.
  const std::string big = Raw("b.bmp", std::string(64 * 1024, 'b'));
  const std::string later = Raw("c.bmp", "later");
  Add({small, big, later});
  WriteFile(Out("b.bmp"), "old b");
  SetWarnings(false);
  TSaveAllEnd end;
  {
    // The limit holds for the whole process, so it is kept to this block; the checks and the files
    // made later run without it.
    FileSizeLimit limit(16 * 1024);
    end = tools::CopyAllFiles(Host(), Out(""), false, true);
  }
  EXPECT_EQ(end, TSaveAllEnd::Failed);
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_NE(scripted.Messages()[0].find("Cannot write file " + Out("b.bmp")), std::string::npos)
      << scripted.Messages()[0];
  EXPECT_EQ(ReadFile(Out("b.bmp")), "old b");
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"a.bmp", "b.bmp"}));  // nothing staged is left
  // The entry finished before the failure keeps its new name; the failed one and the one after it
  // still name their sources.
  EXPECT_EQ(Entries(), (std::vector<std::string>{Out("a.bmp"), big, later}));
  EXPECT_FALSE(window->Busy());

  // The same for a conversion.
  scripted.calls.clear();
  // Written before the limit is set: its pixels alone take 40 * 30 * 3 = 3600 bytes, far more than
  // the 100 allowed below.
  const std::string picture = Bmp("big.bmp");
  window->FrameList().Clear();
  Add({picture});
  WriteFile(Out("big.JPG"), "old jpeg");
  {
    FileSizeLimit limit(100);
    end = tools::SaveAllConverted(Host(), Out(""), ".JPG", false, false);
  }
  EXPECT_EQ(end, TSaveAllEnd::Failed);
  EXPECT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(ReadFile(Out("big.JPG")), "old jpeg");
  // The files are a.bmp and b.bmp from the first job and the old big.JPG; a staged file left
  // behind would make four.
  EXPECT_EQ(OutNames().size(), 3u);
}

TEST_F(SaveAll, AFolderThatCannotBeWrittenEndsTheJobWithAMessage) {
  Add({Raw("a.bmp", "a")});
  ASSERT_EQ(tools::CopyAllFiles(Host(), dir.File("no such folder"), false, true),
            TSaveAllEnd::Failed);
  ASSERT_EQ(scripted.Messages().size(), 1u);
  // Searching backwards from position 0 can match just at the start, so this tests for a prefix
  // and lets the reason that follows vary. The folder is passed without a slash, and the expected
  // path shows the one that is added.
  EXPECT_EQ(
      scripted.Messages()[0].rfind("Cannot create file " + dir.File("no such folder/a.bmp"), 0),
      0u);
  EXPECT_EQ(Entries()[0], Src("a.bmp"));
  EXPECT_FALSE(window->Busy());
}

TEST_F(SaveAll, AnEntryChangedDuringTheJobIsNotReplaced) {
  const std::vector<std::string> paths = {Raw("a.bmp", "a"), Raw("b.bmp", "b")};
  Add(paths);
  // The hook runs in many passes, but the rename must happen once, during the first file and
  // before the job comes to the second entry.
  bool changed = false;
  scripted.onProcessMessages = [&] {
    // The list stays usable while busy: the user renames the second entry meanwhile.
    if (!changed) window->SetEntryName(1, Src("other.bmp"));
    changed = true;
  };
  ASSERT_EQ(tools::CopyAllFiles(Host(), Out(""), false, true), TSaveAllEnd::Finished);
  // The job replaces an entry just while it still names the file the job started with, so the
  // user's new name stays.
  EXPECT_EQ(Entries(), (std::vector<std::string>{Out("a.bmp"), Src("other.bmp")}));
}

}  // namespace
