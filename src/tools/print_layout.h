// Where a printed image goes on the page: its size fitted to the page or at screen size, the
// corner that centres it, and the cells of a tiled page. Everything is in printer device pixels;
// the gap between tiled images (and the step the shrinking takes) is one eighth of an inch.
#pragma once

namespace tools {

// The page as the chosen printer reports it, and the screen the sizes are related to.
struct TPageMetrics {
  int PageWidth = 0;  // printable area, device pixels
  int PageHeight = 0;
  int DpiX = 0;  // device pixels per inch
  int DpiY = 0;
  int ScreenWidth = 0;  // pixels
  int ScreenHeight = 0;

  // One eighth of an inch; at least one pixel, so that shrinking always ends.
  int GapX() const;
  int GapY() const;
};

struct TPrintSize {
  int W = 0;
  int H = 0;
  bool operator==(const TPrintSize&) const = default;
};

struct TPagePoint {
  int x = 0;
  int y = 0;
  bool operator==(const TPagePoint&) const = default;
};

struct TCellLayout {
  int W = 0;  // every image of a tiled job is printed at this size
  int H = 0;
  int mx = 0;  // margins that centre the whole cells
  int my = 0;
  bool operator==(const TCellLayout&) const = default;
};

// A w x h picture stretched until its long side meets the page (rounded to the nearest pixel),
// then shrunk by a gap on both sides at once until it fits. An empty picture gives 0 x 0.
TPrintSize FitToPageSize(const TPageMetrics& page, int w, int h);
// The picture scaled by the page's long side over the screen's long side (truncated): what fills
// the screen's long side fills the page's long side. One that would not fit the page at that
// scale is fitted to it (FitToPageSize) instead.
TPrintSize ScreenSizeOnPage(const TPageMetrics& page, int w, int h);
// The top-left corner that centres size on the page; never negative.
TPagePoint CentreOnPage(const TPageMetrics& page, TPrintSize size);
// The size of every image of a tiled job (screen size of its first picture) and the margins
// that centre the cells: columns of W plus a gap, rows of H plus two gaps.
TCellLayout CellLayout(const TPageMetrics& page, int w, int h);

}  // namespace tools
