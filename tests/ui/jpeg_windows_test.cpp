// The JPEG option windows driven by clicks and keys: what each control does to the options, how
// stored options are shown (and made consistent), and how the windows look.
#include <QLineEdit>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "jpeg_fixture.h"

using image::TJPEGDecodeSettings;
using image::TJPEGEncodeSettings;
using jpeg_testing::ClickButton;
using jpeg_testing::JPEGWindows;
using ui::TJCOptWnd;
using ui::TJoptWnd;

namespace {

// Writes the options as one line of name=value pairs, so that two records compare as strings and a
// failure prints both with the differing field in plain sight. Flags come out as 0 or 1. A field
// that is not written here escapes every check made through this function, so a field added to the
// record has to be added here too.
std::string Fields(const TJPEGDecodeSettings& s) {
  std::ostringstream out;
  out << "Fast=" << s.Fast << " GrayScale=" << s.GrayScale << " NoSmooth=" << s.NoSmooth
      << " OnePass=" << s.OnePass << " Quantize=" << s.Quantize << " Colors=" << s.Colors
      << " SelectIDCT=" << s.SelectIDCT << " DCTSlow=" << s.DCTSlow << " DCTFast=" << s.DCTFast
      << " DCTFloat=" << s.DCTFloat << " Dither=" << s.Dither << " DitherFS=" << s.DitherFS
      << " DitherNone=" << s.DitherNone << " DitherOrdered=" << s.DitherOrdered;
  return out.str();
}

// Shares its name with the function for decoding options because ClickThrough() is a template and
// picks the right one by the type of its record.
std::string Fields(const TJPEGEncodeSettings& s) {
  std::ostringstream out;
  out << "BaseLine=" << s.BaseLine << " GrayScale=" << s.GrayScale << " Optimize=" << s.Optimize
      << " Progressive=" << s.Progressive << " Smooth=" << s.Smooth
      << " SmoothFactor=" << s.SmoothFactor << " Quality=" << s.Quality
      << " SelectIDCT=" << s.SelectIDCT << " DCTSlow=" << s.DCTSlow << " DCTFast=" << s.DCTFast
      << " DCTFloat=" << s.DCTFloat;
  return out.str();
}

// The name of the one checked radio button among buttons, or "" when none is.
std::string Checked(std::initializer_list<QRadioButton*> buttons) {
  std::string name;
  for (QRadioButton* b : buttons) {
    // Names are appended, not returned at the first hit: if two buttons of one group were checked
    // at once, the result would be both names run together, which equals no expected name, and the
    // test would fail.
    if (b->isChecked()) name += b->objectName().toStdString();
  }
  return name;
}

// One click and what it must change in the options, nothing else.
template <class Settings>
struct TClickStep {
  // Belongs to the window under test, which has to stay open while the steps run.
  QAbstractButton* control;
  // Applied to the expected copy, never to the window's own record. It states only what differs
  // from the state the steps before it left behind.
  std::function<void(Settings&)> change;
};

// Clicks the steps' controls in turn; after each, the whole record must be what it was with the
// step's change.
template <class Settings>
void ClickThrough(const std::vector<TClickStep<Settings>>& steps, const Settings& record) {
  // The copy is taken before the first click. The record itself is a reference to the live
  // options, which the clicks change; passed by value it would stay as it was and no click could
  // be seen. The copy gathers the changes of all steps so far, so the order of the steps matters.
  Settings expected = record;
  for (const TClickStep<Settings>& step : steps) {
    ClickButton(step.control);
    step.change(expected);
    // Comparing the whole record also catches a control that changes a field belonging to another.
    // A failure does not stop the run, and a wrong field can show up again in the steps after it,
    // so look at the first one reported.
    EXPECT_EQ(Fields(record), Fields(expected)) << step.control->objectName().toStdString();
  }
}

}  // namespace

// ---- the decoding window ----

TEST_F(JPEGWindows, EachDecodingControlChangesTheOptionsAtOnce) {
  TJoptWnd& w = Decoding();
  // The steps start from the defaults: 256 colours, the fast method, no dithering, "as fast as
  // possible" on. Each names only the fields that move. The float step, for example, does not
  // mention DCTFast, because the slow step before it has cleared that already. Taking out or
  // moving a step therefore means going over the changes of those after it. JPEGDecodeASAP and
  // JpegOnePass are clicked twice to see them go both ways.
  ClickThrough<TJPEGDecodeSettings>(
      {
          {w.JpegDefault, [](auto& s) { s.Quantize = false, s.Colors = 0; }},
          {w.Jpeg16Color, [](auto& s) { s.Quantize = true, s.Colors = 16; }},
          {w.Jpeg256Color, [](auto& s) { s.Quantize = true, s.Colors = 256; }},
          {w.JpegOtherColors, [](auto& s) { s.Quantize = true, s.Colors = 8; }},  // the spin box's
          {w.jpegDecodeSlow,
           [](auto& s) { s.DCTSlow = true, s.DCTFast = false, s.DCTFloat = false; }},
          {w.JpegDecodeFloat, [](auto& s) { s.DCTSlow = false, s.DCTFloat = true; }},
          {w.jpegDecodeFast, [](auto& s) { s.DCTFast = true, s.DCTFloat = false; }},
          {w.JpegDitherDefault, [](auto& s) { s.Dither = false, s.DitherNone = false; }},
          {w.JpegDitherFast, [](auto& s) { s.Dither = true, s.DitherFS = true; }},
          {w.JpegDitherOrdered, [](auto& s) { s.DitherFS = false, s.DitherOrdered = true; }},
          {w.JpegDitherNone, [](auto& s) { s.DitherOrdered = false, s.DitherNone = true; }},
          {w.JPEGDecodeASAP, [](auto& s) { s.Fast = false; }},
          {w.JpegGrayScale, [](auto& s) { s.GrayScale = true; }},
          {w.JpegNoSmooth, [](auto& s) { s.NoSmooth = true; }},
          {w.JpegOnePass, [](auto& s) { s.OnePass = true; }},
          {w.JPEGDecodeASAP, [](auto& s) { s.Fast = true; }},
          {w.JpegOnePass, [](auto& s) { s.OnePass = false; }},
      },
      Decode());
  // The colour buttons are one choice.
  EXPECT_EQ(Checked({w.JpegDefault, w.Jpeg16Color, w.Jpeg256Color, w.JpegOtherColors}),
            "JpegOtherColors");

  // From the keyboard as with the mouse: an arrow key moves the choice, the space bar a box.
  w.activateWindow();
  // setFocus() gives a widget the keyboard only within the active window, so the window has to be
  // active before the keys are tried.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.JpegDitherNone->setFocus();
  // The clicks above ended on "no dithering", so one step down lands on the ordered kind.
  QTest::keyClick(w.JpegDitherNone, Qt::Key_Down);
  EXPECT_EQ(Checked({w.JpegDitherDefault, w.JpegDitherNone, w.JpegDitherOrdered, w.JpegDitherFast}),
            "JpegDitherOrdered");
  // Both flags must move: the button that gains the choice sets its own and the one that loses it
  // clears its own, just as with a click.
  EXPECT_TRUE(Decode().DitherOrdered);
  EXPECT_FALSE(Decode().DitherNone);
  w.JpegGrayScale->setFocus();
  // Gray scale was switched on by a click above and not touched since, so the space bar switches
  // it off.
  QTest::keyClick(w.JpegGrayScale, Qt::Key_Space);
  EXPECT_FALSE(Decode().GrayScale);
}

TEST_F(JPEGWindows, TheColourCountFollowsTheSpinBoxOnlyWhileOtherIsChosen) {
  TJoptWnd& w = Decoding();
  // The spin box keeps its editor to itself (lineEdit() is protected), so it is looked up as a
  // child widget.
  QLineEdit* edit = w.ColorValue->findChild<QLineEdit*>();
  // Selecting everything first makes the new digits replace the old number. The digits go in one
  // at a time, so the box sees 1 and 12 on the way to 120; the checks look only at what stands
  // there at the end.
  auto type = [&](const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  type("300");  // "256 Colors" is chosen
  // The box now holds 300, but the options keep 256, since that button rules the count. The click
  // on "Other" that follows takes the 300 over without anything being typed again.
  EXPECT_EQ(Decode().Colors, 256);
  ClickButton(w.JpegOtherColors);
  EXPECT_EQ(Decode().Colors, 300);
  type("120");
  EXPECT_EQ(Decode().Colors, 120);
  // Up by its step of ten, and held to its range.
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(Decode().Colors, 130);
  // With 9999 in the box, another 9 would make 99999, more than the maximum of 60000, so the
  // editor turns that key down and 9999 remains.
  type("99999");
  EXPECT_EQ(Decode().Colors, 9999);  // the fifth digit does not go in
  type("300");
  EXPECT_EQ(Decode().Colors, 300);  // which the decoder will refuse, as typed
  EXPECT_TRUE(Decode().Quantize);
}

// One case of options as they might be read from a file: how to spoil a default record, what the
// window must show for it, and what the record must hold once the window exists.
struct StoredDecoding {
  const char* name;
  // Changes a record that starts with its defaults, so a case names only the fields it is about.
  std::function<void(TJPEGDecodeSettings&)> stored;
  std::string colours, dct, dither;                 // the buttons shown
  std::function<void(TJPEGDecodeSettings&)> after;  // the record then, from the stored one
  // The number in the spin box. It stands last and has a default so that most cases can leave it
  // out: 8 is the box's minimum and is shown whenever the count has a button of its own, such as
  // 16 or 256, and also for a count of 5, which is too low for the box.
  int spin = 8;
};

// Making the window is enough to put contradictory options right; no click is needed. The cases
// fix who wins. The colour count decides over Quantize: 0 switches it off, 16 switches it on. Slow
// goes before fast and fast before float, and with no method at all slow is chosen. No dithering
// goes before Floyd-Steinberg, and that before ordered. Dither and its modes need each other,
// otherwise both are cleared and "Default" is shown.
TEST_F(JPEGWindows, StoredDecodingOptionsAreShownAndMadeToSayWhatIsShown) {
  const std::vector<StoredDecoding> cases = {
      {"defaults", [](auto&) {}, "Jpeg256Color", "jpegDecodeFast", "JpegDitherNone", [](auto&) {}},
      {"100 colours", [](auto& s) { s.Colors = 100; }, "JpegOtherColors", "jpegDecodeFast",
       "JpegDitherNone", [](auto&) {}, 100},
      {"300 colours", [](auto& s) { s.Colors = 300; }, "JpegOtherColors", "jpegDecodeFast",
       "JpegDitherNone", [](auto&) {}, 300},
      {"below the spin box", [](auto& s) { s.Colors = 5; }, "JpegOtherColors", "jpegDecodeFast",
       "JpegDitherNone", [](auto& s) { s.Colors = 8; }},
      {"0 colours, quantizing", [](auto& s) { s.Colors = 0; }, "JpegDefault", "jpegDecodeFast",
       "JpegDitherNone", [](auto& s) { s.Quantize = false; }},
      {"16 colours, not quantizing", [](auto& s) { s.Colors = 16, s.Quantize = false; },
       "Jpeg16Color", "jpegDecodeFast", "JpegDitherNone", [](auto& s) { s.Quantize = true; }},
      {"float only", [](auto& s) { s.DCTFast = false, s.DCTFloat = true; }, "Jpeg256Color",
       "JpegDecodeFloat", "JpegDitherNone", [](auto&) {}},
      {"fast and float", [](auto& s) { s.DCTFloat = true; }, "Jpeg256Color", "jpegDecodeFast",
       "JpegDitherNone", [](auto& s) { s.DCTFloat = false; }},
      {"slow and fast", [](auto& s) { s.DCTSlow = true; }, "Jpeg256Color", "jpegDecodeSlow",
       "JpegDitherNone", [](auto& s) { s.DCTFast = false; }},
      {"no method chosen", [](auto& s) { s.SelectIDCT = false, s.DCTFast = false; }, "Jpeg256Color",
       "jpegDecodeSlow", "JpegDitherNone", [](auto& s) { s.SelectIDCT = true, s.DCTSlow = true; }},
      {"dither without a mode", [](auto& s) { s.DitherNone = false; }, "Jpeg256Color",
       "jpegDecodeFast", "JpegDitherDefault", [](auto& s) { s.Dither = false; }},
      {"a mode without dither", [](auto& s) { s.Dither = false; }, "Jpeg256Color", "jpegDecodeFast",
       "JpegDitherDefault", [](auto& s) { s.DitherNone = false; }},
      {"FS and ordered", [](auto& s) { s.DitherNone = false, s.DitherFS = s.DitherOrdered = true; },
       "Jpeg256Color", "jpegDecodeFast", "JpegDitherFast",
       [](auto& s) { s.DitherOrdered = false; }},
      {"none and FS", [](auto& s) { s.DitherFS = true; }, "Jpeg256Color", "jpegDecodeFast",
       "JpegDitherNone", [](auto& s) { s.DitherFS = false; }},
      {"check boxes", [](auto& s) { s.Fast = false, s.GrayScale = s.NoSmooth = s.OnePass = true; },
       "Jpeg256Color", "jpegDecodeFast", "JpegDitherNone", [](auto&) {}},
  };
  for (const StoredDecoding& c : cases) {
    SCOPED_TRACE(c.name);
    // createAtStart is false here, so opening the main window makes no JPEG windows and leaves
    // time to set the record first.
    Open();
    TJPEGDecodeSettings stored;
    c.stored(stored);
    // Has to come before CreateJPEGWindows(): the buttons take their state from the record when
    // the window is made.
    Decode() = stored;
    window->CreateJPEGWindows();
    TJoptWnd& w = *window->JoptWnd();
    EXPECT_EQ(Checked({w.JpegDefault, w.Jpeg16Color, w.Jpeg256Color, w.JpegOtherColors}),
              c.colours);
    EXPECT_EQ(Checked({w.jpegDecodeFast, w.jpegDecodeSlow, w.JpegDecodeFloat}), c.dct);
    EXPECT_EQ(
        Checked({w.JpegDitherDefault, w.JpegDitherNone, w.JpegDitherOrdered, w.JpegDitherFast}),
        c.dither);
    EXPECT_EQ(w.ColorValue->value(), c.spin);
    // The four check boxes are compared with the record as stored, not as corrected, because no
    // case expects a correction to them.
    EXPECT_EQ(w.JPEGDecodeASAP->isChecked(), stored.Fast);
    EXPECT_EQ(w.JpegGrayScale->isChecked(), stored.GrayScale);
    EXPECT_EQ(w.JpegNoSmooth->isChecked(), stored.NoSmooth);
    EXPECT_EQ(w.JpegOnePass->isChecked(), stored.OnePass);
    TJPEGDecodeSettings expected = stored;
    c.after(expected);
    // Compares the live record, so a window that showed the right buttons but left the
    // contradiction in the options would fail here.
    EXPECT_EQ(Fields(Decode()), Fields(expected));
  }
}

// ---- the encoding window ----

TEST_F(JPEGWindows, EachEncodingControlChangesTheOptionsAtOnce) {
  TJCOptWnd& w = Encoding();
  // Starts from the defaults, where Optimize and the fast method are on and the other boxes off;
  // that is why the first click on JpegOptimize clears it. Baseline and smoothing are clicked a
  // second time to see them go off again. SmoothFactor and Quality appear in no step, so the
  // comparison also shows that switching smoothing leaves its factor alone.
  ClickThrough<TJPEGEncodeSettings>(
      {
          {w.DoBaseLine, [](auto& s) { s.BaseLine = true; }},
          {w.JpegGrayScale, [](auto& s) { s.GrayScale = true; }},
          {w.JpegOptimize, [](auto& s) { s.Optimize = false; }},
          {w.JpegProgressive, [](auto& s) { s.Progressive = true; }},
          {w.JpegSmooth, [](auto& s) { s.Smooth = true; }},
          {w.jpegDecodeSlow, [](auto& s) { s.DCTSlow = true, s.DCTFast = false; }},
          {w.JpegDecodeFloat, [](auto& s) { s.DCTSlow = false, s.DCTFloat = true; }},
          {w.jpegDecodeFast, [](auto& s) { s.DCTFloat = false, s.DCTFast = true; }},
          {w.DoBaseLine, [](auto& s) { s.BaseLine = false; }},
          {w.JpegSmooth, [](auto& s) { s.Smooth = false; }},
      },
      Encode());
}

TEST_F(JPEGWindows, TheBarsSetQualityAndSmoothingWithTheirCaptions) {
  TJCOptWnd& w = Encoding();
  // Quality stands at 100 here, and at 100 the caption carries no number. The smoothing caption
  // does the same, as the case with factor 100 further down shows.
  EXPECT_EQ(w.QualityLabel->text(), "Quality:");
  // A click in the groove left of the handle goes back a page; the arrow keys one by one.
  QTest::mouseClick(w.JpegQuality, Qt::LeftButton, {},
                    QPoint(w.JpegQuality->height() + 2, w.JpegQuality->height() / 2));
  // The click lands two pixels beyond the left arrow, taking that button to be as wide as the bar
  // is high. One page is 10, so 100 becomes 90.
  EXPECT_EQ(Encode().Quality, 90);
  w.JpegQuality->setFocus();
  // Fifteen single steps from 90 give 75.
  for (int i = 0; i < 15; ++i) QTest::keyClick(w.JpegQuality, Qt::Key_Left);
  EXPECT_EQ(Encode().Quality, 75);
  EXPECT_EQ(w.QualityLabel->text(), "Quality %75");

  // The smoothing bar is off until smoothing is.
  EXPECT_FALSE(w.SmoothValue->isEnabled());
  EXPECT_EQ(w.JpegSmooth->text(), "Smooth %20");
  ClickButton(w.JpegSmooth);
  ASSERT_TRUE(w.SmoothValue->isEnabled());
  w.SmoothValue->setFocus();
  // A page up and one step right: 20 + 10 + 1 = 31.
  QTest::keyClick(w.SmoothValue, Qt::Key_PageUp);
  QTest::keyClick(w.SmoothValue, Qt::Key_Right);
  EXPECT_EQ(Encode().SmoothFactor, 31);
  EXPECT_EQ(w.JpegSmooth->text(), "Smooth %31");
  EXPECT_TRUE(Encode().Smooth);

  // Unchecked, the bar is off and the factor stays for the next time.
  ClickButton(w.JpegSmooth);
  EXPECT_FALSE(Encode().Smooth);
  EXPECT_FALSE(w.SmoothValue->isEnabled());
  EXPECT_EQ(Encode().SmoothFactor, 31);
  // Sent to the disabled bar on purpose: the key must not reach the factor.
  QTest::keyClick(w.SmoothValue, Qt::Key_Right);
  EXPECT_EQ(Encode().SmoothFactor, 31);
  ClickButton(w.JpegSmooth);
  EXPECT_EQ(Encode().SmoothFactor, 31);
  EXPECT_TRUE(Encode().Smooth);
}

struct StoredEncoding {
  const char* name;
  std::function<void(TJPEGEncodeSettings&)> stored;
  // The first two are whole captions, number included; dct is the name of the checked button, or
  // empty when none is to be checked.
  std::string smoothCaption, qualityCaption, dct;
  std::function<void(TJPEGEncodeSettings&)> after;
};

// The methods are settled differently from the decoding window. Here they are taken in the order
// fast, slow, float, and the last one set wins: all three give float, fast with slow gives slow.
// With none set, no button is checked and the record stays as it is, where the decoding window
// would choose slow. A method that is set also switches SelectIDCT on.
TEST_F(JPEGWindows, StoredEncodingOptionsAreShownAndTheLastMethodSetWins) {
  const std::vector<StoredEncoding> cases = {
      {"defaults", [](auto&) {}, "Smooth %20", "Quality:", "jpegDecodeFast", [](auto&) {}},
      {"smoothing on", [](auto& s) { s.Smooth = true, s.SmoothFactor = 35; }, "Smooth %35",
       "Quality:", "jpegDecodeFast", [](auto&) {}},
      {"factor 100, quality 75", [](auto& s) { s.SmoothFactor = 100, s.Quality = 75; }, "Smooth",
       "Quality %75", "jpegDecodeFast", [](auto&) {}},
      {"below the bars", [](auto& s) { s.SmoothFactor = -4, s.Quality = -1; }, "Smooth %0",
       "Quality %0", "jpegDecodeFast", [](auto& s) { s.SmoothFactor = 0, s.Quality = 0; }},
      {"all three methods", [](auto& s) { s.DCTSlow = s.DCTFloat = true; }, "Smooth %20",
       "Quality:", "JpegDecodeFloat", [](auto& s) { s.DCTSlow = s.DCTFast = false; }},
      {"fast and slow", [](auto& s) { s.DCTSlow = true; }, "Smooth %20",
       "Quality:", "jpegDecodeSlow", [](auto& s) { s.DCTFast = false; }},
      {"float only, not selected",
       [](auto& s) { s.SelectIDCT = false, s.DCTFast = false, s.DCTFloat = true; }, "Smooth %20",
       "Quality:", "JpegDecodeFloat", [](auto& s) { s.SelectIDCT = true; }},
      {"no method", [](auto& s) { s.DCTFast = false; }, "Smooth %20", "Quality:", "", [](auto&) {}},
      {"check boxes",
       [](auto& s) { s.BaseLine = s.GrayScale = s.Progressive = true, s.Optimize = false; },
       "Smooth %20", "Quality:", "jpegDecodeFast", [](auto&) {}},
  };
  for (const StoredEncoding& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    TJPEGEncodeSettings stored;
    c.stored(stored);
    Encode() = stored;
    window->CreateJPEGWindows();
    TJCOptWnd& w = *window->JCOptWnd();
    EXPECT_EQ(w.JpegSmooth->text().toStdString(), c.smoothCaption);
    EXPECT_EQ(w.QualityLabel->text().toStdString(), c.qualityCaption);
    EXPECT_EQ(Checked({w.jpegDecodeFast, w.jpegDecodeSlow, w.JpegDecodeFloat}), c.dct);
    // The bars run from 0 to 100, so a stored -4 is shown as 0, and the case's last function
    // expects the record to be raised to 0 as well.
    EXPECT_EQ(w.SmoothValue->value(), std::clamp(stored.SmoothFactor, 0, 100));
    EXPECT_EQ(w.JpegQuality->value(), std::clamp(stored.Quality, 0, 100));
    // Only the Smooth flag enables the bar; a stored factor of 100 with smoothing off leaves it
    // disabled.
    EXPECT_EQ(w.SmoothValue->isEnabled(), stored.Smooth);
    EXPECT_EQ(w.JpegSmooth->isChecked(), stored.Smooth);
    EXPECT_EQ(w.DoBaseLine->isChecked(), stored.BaseLine);
    EXPECT_EQ(w.JpegGrayScale->isChecked(), stored.GrayScale);
    EXPECT_EQ(w.JpegOptimize->isChecked(), stored.Optimize);
    EXPECT_EQ(w.JpegProgressive->isChecked(), stored.Progressive);
    TJPEGEncodeSettings expected = stored;
    c.after(expected);
    EXPECT_EQ(Fields(Encode()), Fields(expected));
  }
}

// ---- the windows' faces ----

TEST_F(JPEGWindows, CaptionsAndFacesAreTheWindowsOwn) {
  TJoptWnd& d = Decoding();
  TJCOptWnd& e = Encoding();
  EXPECT_EQ(d.windowTitle(), "Jpeg Decoding Options ...");
  EXPECT_EQ(e.windowTitle(), "Jpeg Encoding Options ...");
  // Held as plain widgets so that headings and buttons share one table; the casts in the loop tell
  // them apart. Texts must match to the character, down to the two blanks in one of the method
  // captions.
  const std::vector<std::pair<QWidget*, const char*>> captions = {
      {d.Label2, "General Options:"},
      {d.JPEGDecodeASAP, "Decode as fast as possible."},
      {d.JpegGrayScale, "Grayscale image."},
      {d.JpegNoSmooth, "No Smoothing."},
      {d.JpegOnePass, "One-pass quantization (not two)."},
      {d.Label4, "Colors:"},
      {d.JpegDefault, "Default (True Color)"},
      {d.Jpeg16Color, "16 Colors"},
      {d.Jpeg256Color, "256 Colors"},
      {d.JpegOtherColors, "Other ..."},
      {d.Label5, "Decoding Meathod:"},
      {d.jpegDecodeFast, "Fast integer DCT (less accurate)"},
      {d.jpegDecodeSlow, "Integer DCT method  (accurate)"},
      {d.JpegDecodeFloat, "Float (More accurate)"},
      {d.Label7, "Dithering:"},
      {d.JpegDitherDefault, "Default"},
      {d.JpegDitherNone, "No dithering."},
      {d.JpegDitherOrdered, "simple ordered dithering."},
      {d.JpegDitherFast, "Floyd-Steinberg error diffusion dithering."},
      {e.Label2, "General Options:"},
      {e.DoBaseLine, "Baseline (8-bit quantizer values.)"},
      {e.JpegGrayScale, "Grayscale image."},
      {e.JpegOptimize, "Optimize"},
      {e.JpegProgressive, "Progressive"},
      {e.QualityLabel, "Quality:"},
      {e.Label1, "Encoding Meathod:"},
      {e.jpegDecodeFast, "Fast integer DCT (less accurate)"},
      {e.jpegDecodeSlow, "Integer DCT method (default)"},
      {e.JpegDecodeFloat, "Float (More accurate)"},
  };
  // The colour group is named because two windows are open and only one of them can be the active
  // one.
  const QColor highlight = d.palette().color(QPalette::Active, QPalette::Highlight);
  for (const auto& [control, caption] : captions) {
    SCOPED_TRACE(control->objectName().toStdString());
    const auto* label = qobject_cast<QLabel*>(control);
    // Null for a label, which is why the label is asked first wherever a caption is read.
    const auto* button = qobject_cast<QAbstractButton*>(control);
    EXPECT_EQ((label ? label->text() : button->text()).toStdString(), caption);
    const QFont font = control->font();
    EXPECT_TRUE(font.bold());
    // Headings are italic, the captions of buttons are not.
    EXPECT_EQ(font.italic(), label != nullptr);
    EXPECT_EQ(font.styleHint(), QFont::Serif);
    if (label) {
      EXPECT_EQ(label->palette().color(QPalette::WindowText), highlight);
    }
    // Each caption shows whole in the window's first size.
    EXPECT_GE(control->width(), control->sizeHint().width());
    EXPECT_GE(control->height(), control->sizeHint().height());
  }
  EXPECT_EQ(e.DoBaseLine->font().pixelSize(), d.JPEGDecodeASAP->font().pixelSize() - 1);

  // The spin box tests lean on these three: 8 is the count "Other" starts with, 60000 keeps the
  // fifth 9 out, and 10 takes 120 to 130.
  EXPECT_EQ(d.ColorValue->minimum(), 8);
  EXPECT_EQ(d.ColorValue->maximum(), 60000);
  EXPECT_EQ(d.ColorValue->singleStep(), 10);
  for (QScrollBar* bar : {e.SmoothValue, e.JpegQuality}) {
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->pageStep(), 10);
  }
}

TEST_F(JPEGWindows, PanelsAreCountedInRowsAndTheLastFillsTheWindow) {
  TJoptWnd& d = Decoding();
  TJCOptWnd& e = Encoding();
  // The first pass measures the windows at their opening size, the second with 120 pixels more
  // height. The upper panels must not change with it; the last one takes up the difference, which
  // is why its height is only checked from below.
  for (int grow : {0, 120}) {
    SCOPED_TRACE(grow);
    d.resize(d.width(), d.height() + grow);
    e.resize(e.width(), e.height() + grow);
    // Lets the layout settle before the geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(d.GeneralPanel->height(), 4 * d.JpegGrayScale->height() + 8);
    EXPECT_EQ(d.ColorPanel->height(), 5 * d.JpegDefault->height() + 8);
    EXPECT_EQ(d.DecodePanel->height(), 4 * d.JpegDecodeFloat->height() + 8);
    EXPECT_GE(d.DitherPanel->height(), 4 * d.JpegDitherDefault->height() + 8);
    // QRect::bottom() is the last row inside the rectangle, hence the 1 taken off the height.
    EXPECT_EQ(d.DitherPanel->geometry().bottom(), d.height() - 1);
    EXPECT_EQ(e.SmoothValue->height(), e.DoBaseLine->height());
    EXPECT_EQ(e.GeneralPanel->height(), 6 * e.DoBaseLine->height() + 4);
    EXPECT_GE(e.DecodePanel->height(), 3 * e.DoBaseLine->height() + 4);
    EXPECT_EQ(e.DecodePanel->geometry().bottom(), e.height() - 1);
    // Every row lies inside its panel.
    for (QWidget* row : {static_cast<QWidget*>(d.ColorValue), static_cast<QWidget*>(d.JpegOnePass),
                         static_cast<QWidget*>(e.SmoothValue)}) {
      // A widget's geometry is given in its parent's coordinates and the parent's rect() starts at
      // 0,0, so the two can be compared directly.
      EXPECT_TRUE(row->parentWidget()->rect().contains(row->geometry()))
          << row->objectName().toStdString();
    }
  }
}
