// The frame list box's items read back from a grab: button frame lines, fill colours, and where
// the number and the name may stand.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <set>

#include "controls/lbedit_delegate.h"
#include "lbedit_fixture.h"

using lbedit_testing::BoxTest;

namespace {

// Where the name may stand in an item with the number shown.
QRect TLBEditDelegateClip(const QRect& item) {
  return controls::TLBEditDelegate::NameClip(item, true);
}

const QColor kFace(192, 192, 192), kFaceText(0, 0, 0), kHighlight(0, 0, 128),
    kHighlightText(255, 255, 0), kBase(255, 255, 224);

class PaintTest : public BoxTest {
 protected:
  void Style(controls::TLBEdit& b) override {
    QPalette pal = b.palette();
    pal.setColor(QPalette::Button, kFace);
    pal.setColor(QPalette::ButtonText, kFaceText);
    pal.setColor(QPalette::Highlight, kHighlight);
    pal.setColor(QPalette::HighlightedText, kHighlightText);
    pal.setColor(QPalette::Base, kBase);
    b.setPalette(pal);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    font.setBold(true);
    b.setFont(font);
    b.setFocusPolicy(Qt::NoFocus);  // no focus mark over the items
    b.BTNBorderWidth = borderWidth;
    b.ExtraHeight = extraHeight;
  }
  int borderWidth = 0;
  int extraHeight = 10;
  QImage Grab() {
    QCoreApplication::processEvents();  // the box lays out changed items later
    return box->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The bounding box of the pixels inside r that are neither of the two colours given.
  static QRect Ink(const QImage& img, const QRect& r, const QColor& a, const QColor& b) {
    QRect ink;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c != a && c != b) ink |= QRect(x, y, 1, 1);
      }
    return ink;
  }
  static int CountOf(const QImage& img, const QRect& r, const QColor& c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += img.pixelColor(x, y) == c;
    return n;
  }
};

}  // namespace

TEST_F(PaintTest, ItemsAreRaisedButtonsOfTheMeasuredHeight) {
  Make("abcd", 180, 200);
  box->SetSelected(2, true);
  const QImage img = Grab();
  const int lineHeight = QFontMetrics(box->font()).height();
  for (int i = 0; i < 4; ++i) {
    const QRect r = ItemRect(i);
    EXPECT_EQ(r.height(), lineHeight + 10) << i;
    EXPECT_EQ(r.top(), i * (lineHeight + 10)) << i;
    EXPECT_EQ(r.width(), box->viewport()->width()) << i;
    const int L = r.left(), T = r.top(), R = L + r.width(), B = T + r.height();
    if (i == 2) {                                     // selected: the highlight, no frame
      EXPECT_GT(CountOf(img, r, kHighlightText), 0);  // the texts in the highlight colours
      EXPECT_EQ(CountOf(img, r, Qt::white) + CountOf(img, r, Qt::black), 0);
      EXPECT_EQ(img.pixelColor(L, T), kHighlight);
      EXPECT_EQ(img.pixelColor(R - 1, B - 1), kHighlight);
      continue;
    }
    for (int y = T; y < B; ++y) EXPECT_EQ(img.pixelColor(L, y), QColor(Qt::white)) << i << "," << y;
    for (int x = L; x < R - 1; ++x) EXPECT_EQ(img.pixelColor(x, T), QColor(Qt::white)) << i;
    for (int y = T; y < B - 1; ++y) EXPECT_EQ(img.pixelColor(R - 1, y), QColor(Qt::black)) << i;
    for (int x = L + 1; x < R; ++x) EXPECT_EQ(img.pixelColor(x, B - 1), QColor(Qt::black)) << i;
    // Inside the frame: the button face, apart from the text.
    EXPECT_EQ(img.pixelColor(L + 1, T + 1), kFace) << i;
    EXPECT_EQ(img.pixelColor(R - 2, B - 2), kFace) << i;
    EXPECT_EQ(img.pixelColor(L + 2, B - 3), kFace) << i;
    EXPECT_EQ(CountOf(img, r.adjusted(1, 1, -1, -1), Qt::white), 0) << i;
  }
  // Below the last item the box's own background.
  EXPECT_EQ(img.pixelColor(5, ItemRect(3).bottom() + 3), kBase);
}

TEST_F(PaintTest, NumberInTheCornerAndNameCentredAndClipped) {
  const std::string longName(60, 'W');
  extraHeight = 20;
  Make("1", 200, 400);
  box->SetShowFullPaths(true);  // the whole entry from its start, cut off at the edge
  list.Insert(1, longName);
  for (int i = 2; i < 11; ++i) list.Append("y");
  list.FillFlipCounts();
  const QImage img = Grab();
  const QFontMetrics fm(box->font());

  // Item 0: "1" at (L+6, T+6), "x" centred in the box->
  QRect r = ItemRect(0);
  QRect text = Ink(img, r.adjusted(1, 1, -1, -1), kFace, Qt::white);
  const QRect numberCell(r.left() + 6, r.top() + 6, fm.horizontalAdvance("1"), fm.height());
  const QRect numberInk = Ink(img, numberCell, kFace, kFace);
  ASSERT_FALSE(numberInk.isEmpty());
  EXPECT_TRUE(numberCell.contains(numberInk));
  const QRect nameInk =
      Ink(img, QRect(numberCell.right() + 1, r.top() + 1, r.width() - 30, r.height() - 2), kFace,
          kFace);
  ASSERT_FALSE(nameInk.isEmpty());
  EXPECT_NEAR(nameInk.center().x(), r.width() / 2, 2);
  // The same glyph drawn with its cell at the top rule's y.
  const int nameTop = r.top() + r.height() / 2 - fm.height() / 2;
  EXPECT_EQ(nameInk.top() - nameTop, numberInk.top() - (r.top() + 6));
  EXPECT_EQ(nameInk.height(), numberInk.height());
  EXPECT_TRUE(text.contains(nameInk));

  // Item 1: the long name starts right of the number, and is cut at R - 6 and inside T+4..B-4.
  r = ItemRect(1);
  const int L = r.left(), T = r.top(), R = L + r.width(), B = T + r.height();
  const QRect clip(QPoint(L + 16, T + 4), QPoint(R - 7, B - 5));
  const QRect longInk = Ink(img, clip, kFace, kFace);
  ASSERT_FALSE(longInk.isEmpty());
  EXPECT_LE(longInk.left(), L + 16 + fm.horizontalAdvance("2") + 2);
  EXPECT_GE(longInk.left(), L + 16 + fm.horizontalAdvance("2") - 1);
  EXPECT_GE(longInk.right(), R - 9);  // reaches the clip edge
  for (int y = T + 1; y < B - 1; ++y)
    for (int x = R - 6; x < R - 1; ++x) EXPECT_EQ(img.pixelColor(x, y), kFace) << x << "," << y;
  // Outside the name's clip only the number.
  const QRect all = Ink(img, r.adjusted(1, 1, -1, -1), kFace, kFace);
  const QRect num2(L + 6, T + 6, fm.horizontalAdvance("2"), fm.height());
  EXPECT_EQ(all, longInk | Ink(img, num2, kFace, kFace));

  // Item 10 (index 9) shows "10" in the corner, the name behind it.
  r = ItemRect(9);
  const QRect ten(r.left() + 6, r.top() + 6, fm.horizontalAdvance("10"), fm.height());
  const QRect tenInk = Ink(img, ten, kFace, kFace);
  EXPECT_GE(tenInk.width(), fm.horizontalAdvance("1"));  // two digits, not one
}

TEST_F(PaintTest, ShowItemsAndShowIndexSwitchTheTexts) {
  Make("abc", 200, 200);
  const QRect r = ItemRect(1);
  const QRect inside = r.adjusted(1, 1, -2, -2);
  const QFontMetrics fm(box->font());

  box->SetShowItems(false);  // only the number, centred
  QImage img = Grab();
  QRect ink = Ink(img, inside, kFace, kFace);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.center().x(), r.width() / 2, 2);
  EXPECT_NEAR(ink.center().y(), r.center().y(), 3);
  EXPECT_LE(ink.width(), fm.horizontalAdvance("2"));

  box->SetShowItems(true);
  box->SetShowFullPaths(true);
  box->SetShowIndex(false);  // only the name, centred; nothing in the corner
  list.Insert(1, std::string(60, 'W'));
  img = Grab();
  ink = Ink(img, ItemRect(1).adjusted(1, 1, -2, -2), kFace, kFace);
  EXPECT_LE(ink.left(), ItemRect(1).left() + 8);  // a long name starts at L + 6
  EXPECT_GE(ink.left(), ItemRect(1).left() + 6);
  EXPECT_LE(ink.right(), ItemRect(1).right() - 6);

  box->SetShowItems(false);  // both off: empty buttons
  img = Grab();
  EXPECT_TRUE(Ink(img, inside, kFace, kFace).isEmpty());
}

TEST_F(PaintTest, WideBorderPenDrawsThickerShadowLines) {
  borderWidth = 2;
  Make("ab", 160, 120);
  const QImage img = Grab();
  const QRect r = ItemRect(0);
  const int L = r.left(), T = r.top(), R = L + r.width(), B = T + r.height();
  const int midY = (T + B) / 2, midX = (L + R) / 2;
  EXPECT_EQ(img.pixelColor(R - 1, midY), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(R - 2, midY), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(R - 3, midY), kFace);
  EXPECT_EQ(img.pixelColor(midX, B - 1), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(midX, B - 2), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(L, midY), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(midX, T), QColor(Qt::white));
}

TEST_F(PaintTest, EntriesShowTheirFileNamePartShortenedInTheMiddleWithThePathAsTooltip) {
  Make("ab", 200, 200);
  const std::string path = "/media/user/holiday/IMG_2024_summer_holiday_at_the_sea_0001.JPG";
  list.Insert(0, "/home/someone/pictures/b");
  list.Insert(2, path);
  QImage img = Grab();
  // "/home/someone/pictures/b" draws as "b" does (row 3), number aside.
  const QFontMetrics fm(box->font());
  auto nameInk = [&](const QImage& im, int row) {
    const QRect r = ItemRect(row);
    return Ink(im, TLBEditDelegateClip(r), kFace, kFace).translated(0, -r.top());
  };
  auto pixels = [&](const QImage& im, int row) {
    const QRect r = ItemRect(row), clip = TLBEditDelegateClip(r);
    return im.copy(clip);
  };
  EXPECT_EQ(nameInk(img, 0), nameInk(img, 3));
  EXPECT_EQ(pixels(img, 0), pixels(img, 3));
  // The long name: inside its clip, not touching the edge, and shown as its start and end.
  const QRect r = ItemRect(2);
  const QRect ink = nameInk(img, 2);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_LT(ink.right(), r.right() - 7);
  const QString shown = controls::TLBEditDelegate::ShownName(QString::fromStdString(path), false,
                                                             fm, TLBEditDelegateClip(r).width());
  EXPECT_TRUE(shown.startsWith("IMG_2024")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("0001.JPG")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  // Short names of a sequence in a narrow list keep their numbers, which tell them apart.
  const int narrow = fm.horizontalAdvance("pic_12.bmp") - 1;
  std::set<QString> sequence;
  for (const char* n : {"pic_1.bmp", "pic_2.bmp", "pic_12.bmp", "/tmp/pic_3.bmp"}) {
    const QString s = controls::TLBEditDelegate::ShownName(n, false, fm, narrow);
    EXPECT_LE(fm.horizontalAdvance(s), narrow) << s.toStdString();
    EXPECT_TRUE(s.endsWith(QString(n).mid(QString(n).lastIndexOf('_') + 1))) << s.toStdString();
    sequence.insert(s);
  }
  EXPECT_EQ(sequence.size(), 4u);
  // A name whose end alone is too wide shows as much of its end as fits.
  const QString end = controls::TLBEditDelegate::ShownName("frame_000000000001.png", false, fm,
                                                           fm.horizontalAdvance("001.png"));
  EXPECT_TRUE(end.startsWith(QChar(0x2026))) << end.toStdString();
  EXPECT_EQ(box->Model().data(box->Model().index(2, 0), Qt::ToolTipRole).toString().toStdString(),
            path);
  // Full paths: the row draws from the path's start, cut off; switching back restores it.
  box->SetShowFullPaths(true);
  const QImage full = Grab();
  EXPECT_NE(pixels(full, 0), pixels(full, 3));
  EXPECT_NE(pixels(full, 2), pixels(img, 2));
  box->SetShowFullPaths(false);
  EXPECT_EQ(pixels(Grab(), 2), pixels(img, 2));
}
