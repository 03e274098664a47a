/*
 * Finds and measures windows on an X11 display and copies pixels of its root window into a bitmap,
 * over the xcb connection Qt already holds. MakeScreenCapture picks one of two implementations:
 * one that talks to the server, and one that gives empty answers and keeps a text saying why. The
 * X11 one reads the screen, the pixel layout and four atoms in its constructor; later calls send
 * requests and wait for the replies. Window questions lean on WM_STATE, the property a window
 * manager puts on the windows it manages, to tell an application's window from the frame around
 * it.
 */
#include "desktop/screen_capture.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace desktop {

namespace {

// Replies of xcb are malloc'ed; this frees them.
struct TFree {
  void operator()(void* p) const { std::free(p); }
};
// A null reply means the request failed. The reply calls here pass null for the error, so xcb
// drops its details and the pointer is the only sign to test.
template <class T>
using TReply = std::unique_ptr<T, TFree>;

// ---- without X11 ----

class TNoScreenCapture : public TScreenCapture {
 public:
  explicit TNoScreenCapture(std::string why) : why_(std::move(why)) {}
  bool Available() const override { return false; }
  std::string UnavailableText() const override { return why_; }
  QPoint PointerPosition() override { return {}; }
  TWindowId WindowAt(QPoint, const std::vector<TWindowId>&) override { return kNoWindow; }
  bool IsWindow(TWindowId) override { return false; }
  bool IsViewable(TWindowId) override { return false; }
  TWindowId RootWindow() override { return kNoWindow; }
  QRect WindowRect(TWindowId) override { return {}; }
  QRect ClientRect(TWindowId) override { return {}; }
  // Emptying the bitmap keeps an old picture from passing for a new one after the false return.
  bool Grab(const QRect&, platform::Bitmap& bitmap) override {
    bitmap.SetSize(0, 0);
    return false;
  }
  void Activate(TWindowId) override {}
  void Repaint(TWindowId) override {}
  void Settle() override {}

 private:
  std::string why_;
};

// ---- X11 ----

// How the root window's pixels are laid out in a ZPixmap image.
struct TPixelFormat {
  // Stays 0 when no format matches the root's depth; Grab then refuses to read.
  int bitsPerPixel = 0;
  // In bits: each row of the image is filled up to a multiple of this.
  int scanlinePad = 32;
  bool msbFirst = false;
  uint32_t red = 0, green = 0, blue = 0;
};

// Position of the lowest set bit: 0xff00 gives 8. The test for a zero mask ends the loop where no
// bit would.
int LowBit(uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// One colour channel of a pixel value, widened to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  // A zero mask would make max 0 and the division below fail.
  if (!mask) return 0;
  const int shift = LowBit(mask);
  const uint32_t max = mask >> shift;
  const uint32_t value = (pixel & mask) >> shift;
  // Adding half of max rounds to the nearest value. With mask 0xf800 and pixel 0x8000, value is 16
  // and max 31, so (4080 + 15) / 31 gives 132.
  return static_cast<uint8_t>((value * 255u + max / 2) / max);
}

// Uses the connection without owning it: nothing here closes it, so it must outlive this object.
class TXcbScreenCapture : public TScreenCapture {
 public:
  TXcbScreenCapture(xcb_connection_t* connection, int screenNumber) : c_(connection) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Stops at the last screen, so a number that is too large picks that one instead of running
    // off the list.
    for (int i = 0; i < screenNumber && it.rem > 1; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    root_ = screen_->root;
    format_.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // Depth counts the bits that carry colour, while the format says how many bits a pixel takes
    // up in an image: depth 24 may be stored in 32.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
      if (f.data->depth != screen_->root_depth) continue;
      format_.bitsPerPixel = f.data->bits_per_pixel;
      format_.scanlinePad = f.data->scanline_pad;
    }
    // The colour masks belong to the root's visual, and visuals are listed under their depth, so
    // both levels are searched.
    for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id != screen_->root_visual) continue;
        format_.red = v.data->red_mask;
        format_.green = v.data->green_mask;
        format_.blue = v.data->blue_mask;
      }
    }
    // The order must match the atoms array below, which pairs names and fields by index.
    const char* names[] = {"WM_STATE", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTED",
                           "_NET_FRAME_EXTENTS"};
    xcb_intern_atom_cookie_t cookies[4];
    // All four requests go out before the first reply is awaited, which costs one round trip
    // instead of four. The 0 lets the server create a missing atom, so having an atom does not
    // show that a window manager supports it; Supports checks that.
    for (int i = 0; i < 4; ++i)
      cookies[i] = xcb_intern_atom(c_, 0, uint16_t(std::strlen(names[i])), names[i]);
    xcb_atom_t* atoms[] = {&wmState_, &netActiveWindow_, &netSupported_, &netFrameExtents_};
    for (int i = 0; i < 4; ++i) {
      TReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c_, cookies[i], nullptr));
      *atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
  }

  bool Available() const override { return true; }
  std::string UnavailableText() const override { return {}; }

  QPoint PointerPosition() override {
    TReply<xcb_query_pointer_reply_t> r(
        xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
    return r ? QPoint(r->root_x, r->root_y) : QPoint();
  }

  // Walks down from the root: at each level the topmost fitting child becomes the next window,
  // until no child fits or 64 levels are done.
  TWindowId WindowAt(QPoint global, const std::vector<TWindowId>& skip) override {
    xcb_window_t window = root_;
    QPoint origin(0, 0);  // root position of the current window's inside
    for (int depth = 0; depth < 64; ++depth) {
      TReply<xcb_query_tree_reply_t> tree(
          xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
      // The window may vanish during the walk; the last one reached is then the answer.
      if (!tree) break;
      const int n = xcb_query_tree_children_length(tree.get());
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      // All questions first, then the answers: one round trip for the whole level.
      std::vector<xcb_get_window_attributes_cookie_t> attributes(static_cast<size_t>(n));
      std::vector<xcb_get_geometry_cookie_t> geometry(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        attributes[size_t(i)] = xcb_get_window_attributes(c_, children[i]);
        geometry[size_t(i)] = xcb_get_geometry(c_, children[i]);
      }
      xcb_window_t found = XCB_WINDOW_NONE;
      QPoint foundOrigin;
      // Children come bottom first; the topmost one under the point wins.
      for (int i = n - 1; i >= 0; --i) {
        TReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c_, attributes[size_t(i)], nullptr));
        TReply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(c_, geometry[size_t(i)], nullptr));
        // The loop goes on after a hit because the replies were already requested, and xcb would
        // keep uncollected ones in memory.
        if (found != XCB_WINDOW_NONE || !a || !g) continue;
        // An input-only window has no pixels, so the window seen through it should win.
        if (a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
          continue;
        // The walk goes down only through found, so a skipped window's children are left out with
        // it, while siblings beneath it can still be picked.
        if (std::find(skip.begin(), skip.end(), children[i]) != skip.end()) continue;
        // X gives a window's position at the outer corner of its border but its size without the
        // border, hence twice the border width.
        const QRect outer(origin.x() + g->x, origin.y() + g->y, g->width + 2 * g->border_width,
                          g->height + 2 * g->border_width);
        if (!outer.contains(global)) continue;
        found = children[i];
        // Children are placed relative to the inside of their parent. With origin 10, x 100 and a
        // border of 2, the outer edge is at 110 and the next origin at 112.
        foundOrigin = outer.topLeft() + QPoint(g->border_width, g->border_width);
      }
      if (found == XCB_WINDOW_NONE) break;
      window = found;
      origin = foundOrigin;
    }
    return ApplicationWindow(window);
  }

  bool IsWindow(TWindowId window) override { return Attributes(window) != nullptr; }

  bool IsViewable(TWindowId window) override {
    const auto a = Attributes(window);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  TWindowId RootWindow() override { return root_; }

  QRect WindowRect(TWindowId window) override {
    if (window == root_) return RootRect();
    const auto g = Geometry(window);
    if (!g) return {};
    // A top-level window is measured by its frame, any other window by its own border.
    if (TopLevelClient(window)) {
      // A window manager that reparents puts the client inside a frame whose parent is the root,
      // so the frame's position is already in root coordinates.
      const xcb_window_t frame = TopLevelAncestor(window);
      const auto f = frame == window ? nullptr : Geometry(frame);
      if (f)
        return QRect(f->x, f->y, f->width + 2 * f->border_width, f->height + 2 * f->border_width);
      // Not reparented: the window manager may still draw a frame and say how wide it is.
      QRect outer(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
      // The property holds left, right, top, bottom, while adjust takes left, top, right, bottom.
      // Extents 4, 4, 24, 4 turn a borderless 200x100 window at (100, 100) into 208x128 at (96,
      // 76).
      const std::vector<uint32_t> extents = Cardinals(window, netFrameExtents_);
      if (extents.size() == 4)
        outer.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
      return outer;
    }
    // The geometry of an inner window is relative to its parent, so the position comes from
    // ClientRect, which translates it to the root.
    const QRect inside = ClientRect(window);
    if (inside.isNull()) return {};
    const int b = g->border_width;
    return inside.adjusted(-b, -b, b, b);
  }

  QRect ClientRect(TWindowId window) override {
    if (window == root_) return RootRect();
    const auto g = Geometry(window);
    if (!g) return {};
    // Translates the window's inner corner, past the border, which works at any nesting depth.
    TReply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr));
    if (!t) return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
  }

  bool Grab(const QRect& rect, platform::Bitmap& bitmap) override {
    // The server refuses an image request that reaches outside the root window, so the rectangle
    // is clipped first. The bitmap still takes the full size of rect.
    const QRect part = rect.intersected(RootRect());
    if (rect.isEmpty() || part.isEmpty() || !bitmap.SetSize(rect.width(), rect.height())) {
      bitmap.SetSize(0, 0);
      return false;
    }
    TReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(part.x()), int16_t(part.y()),
                      uint16_t(part.width()), uint16_t(part.height()), ~0u),
        nullptr));
    if (!image) {
      bitmap.SetSize(0, 0);
      return false;
    }
    const int bpp = format_.bitsPerPixel;
    // Bytes per row with padding: 5 pixels of 24 bits are 120 bits, rounded up to four units of
    // 32, so 16 bytes of which 15 hold pixels.
    const size_t stride =
        size_t((part.width() * bpp + format_.scanlinePad - 1) / format_.scanlinePad) *
        size_t(format_.scanlinePad / 8);
    const uint8_t* data = xcb_get_image_data(image.get());
    const size_t length = size_t(xcb_get_image_data_length(image.get()));
    // Only pixels of one to four whole bytes can be read below, and the reply must hold every row
    // the loop will touch.
    if (bpp % 8 != 0 || bpp < 8 || bpp > 32 || stride * size_t(part.height()) > length) {
      bitmap.SetSize(0, 0);
      return false;
    }
    // In this layout the bytes already lie as blue, green, red and one spare, so three can be
    // copied without taking the pixel apart.
    const bool plain32 = bpp == 32 && !format_.msbFirst && format_.red == 0xff0000u &&
                         format_.green == 0xff00u && format_.blue == 0xffu;
    const int bytes = bpp / 8;
    for (int y = 0; y < part.height(); ++y) {
      const uint8_t* in = data + size_t(y) * stride;
      // Shifts the clipped part to its place: if rect starts at x = -10, part starts at 0 and
      // writing begins 10 pixels, or 30 bytes, into the row.
      uint8_t* out = bitmap.Row(part.y() - rect.y() + y) + size_t(part.x() - rect.x()) * 3;
      if (plain32) {
        for (int x = 0; x < part.width(); ++x, in += 4, out += 3) {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
        }
        continue;
      }
      for (int x = 0; x < part.width(); ++x, in += bytes, out += 3) {
        uint32_t pixel = 0;
        // Byte k becomes the k-th lowest of the value. For the 16-bit bytes 0x12 0x34 sent high
        // byte first, k = 0 takes 0x34 and k = 1 takes 0x12, giving 0x1234.
        for (int k = 0; k < bytes; ++k)
          pixel |= uint32_t(in[format_.msbFirst ? bytes - 1 - k : k]) << (8 * k);
        out[0] = Channel(pixel, format_.blue);
        out[1] = Channel(pixel, format_.green);
        out[2] = Channel(pixel, format_.red);
      }
    }
    return true;
  }

  // Asks the window manager to activate the window when it announces support for that; otherwise
  // raises and focuses it directly.
  void Activate(TWindowId window) override {
    if (window == root_ || !IsWindow(window)) return;
    const xcb_window_t client = ClientOf(window);
    if (Supports(netActiveWindow_)) {
      xcb_client_message_event_t event;
      // Leaves the remaining data words 0, so no currently active window is named in the request.
      std::memset(&event, 0, sizeof event);
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = client;
      event.type = netActiveWindow_;
      event.data.data32[0] = 2;  // from a tool acting for the user
      event.data.data32[1] = XCB_CURRENT_TIME;
      // The message goes to the root with these masks because that is where a window manager
      // listens for such requests.
      Check(xcb_send_event_checked(
          c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
          reinterpret_cast<const char*>(&event)));
      return;
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // The ancestor is raised, not the client: stacking order counts only among siblings, and a
    // framed client's siblings are inside the frame.
    Check(xcb_configure_window_checked(c_, TopLevelAncestor(window), XCB_CONFIG_WINDOW_STACK_MODE,
                                       &above));
    // The server rejects focus on a window that is not viewable.
    if (IsViewable(client))
      Check(xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_PARENT, client, XCB_CURRENT_TIME));
  }

  void Repaint(TWindowId window) override {
    // Zero width and height reach to the window's far edges, and the 1 asks for expose events.
    if (IsWindow(window)) Check(xcb_clear_area_checked(c_, 1, window, 0, 0, 0, 0));
  }

  // The server handles one connection's requests in order, so once this small request is answered
  // the earlier ones are done. The reply itself is not used.
  void Settle() override {
    TReply<xcb_get_input_focus_reply_t> r(
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

 private:
  // Errors of these requests are the caller's business, not messages for Qt's event queue.
  void Check(xcb_void_cookie_t cookie) { std::free(xcb_request_check(c_, cookie)); }

  // Null when the window is gone or the id is not a window, which is how IsWindow tells.
  TReply<xcb_get_window_attributes_reply_t> Attributes(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE) return nullptr;
    return TReply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
  }
  TReply<xcb_get_geometry_reply_t> Geometry(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE) return nullptr;
    return TReply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
  }
  QRect RootRect() const {
    return QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
  }

  // Gives none for a window that is gone and for the root itself; the climbing loops end on that.
  xcb_window_t Parent(xcb_window_t window) {
    TReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
    return tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
  }
  // The window's ancestor (or itself) whose parent is the root.
  xcb_window_t TopLevelAncestor(xcb_window_t window) {
    for (int depth = 0; depth < 64 && window != root_; ++depth) {
      const xcb_window_t parent = Parent(window);
      if (parent == XCB_WINDOW_NONE || parent == root_) return window;
      window = parent;
    }
    return window;
  }
  // Reads up to 1024 values of 32 bits. A property that is absent or has another format gives an
  // empty list.
  std::vector<uint32_t> Cardinals(xcb_window_t window, xcb_atom_t property) {
    std::vector<uint32_t> values;
    if (property == XCB_ATOM_NONE) return values;
    TReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!r || r->format != 32) return values;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes, so 16 bytes make four values.
    values.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    return values;
  }
  bool HasWMState(xcb_window_t window) {
    if (wmState_ == XCB_ATOM_NONE) return false;
    // Asks for no data, since the reply's type alone shows whether the property exists.
    TReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, wmState_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return r && r->type != XCB_ATOM_NONE;
  }
  bool Supports(xcb_atom_t atom) {
    if (atom == XCB_ATOM_NONE) return false;
    // Read afresh on each call, so a window manager started or replaced meanwhile is noticed.
    const std::vector<uint32_t> supported = Cardinals(root_, netSupported_);
    return std::find(supported.begin(), supported.end(), atom) != supported.end();
  }
  // An application's top-level window: one the window manager manages, or (with none) a child
  // of the root.
  bool TopLevelClient(xcb_window_t window) { return HasWMState(window) || Parent(window) == root_; }
  // The managed window inside a window manager's frame, searched a few levels deep.
  xcb_window_t ManagedInside(xcb_window_t frame, int depth) {
    // Tests the window before its children, so the outermost managed window on a branch wins. A
    // depth of 3 covers the frame and three levels below it.
    if (HasWMState(frame)) return frame;
    if (depth == 0) return XCB_WINDOW_NONE;
    TReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c_, xcb_query_tree(c_, frame), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    const int n = xcb_query_tree_children_length(tree.get());
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < n; ++i) {
      const xcb_window_t found = ManagedInside(children[i], depth - 1);
      if (found != XCB_WINDOW_NONE) return found;
    }
    return XCB_WINDOW_NONE;
  }
  // The application window the user means by a window: the window itself inside an
  // application; on a window manager's frame or decoration, the window that frame holds.
  xcb_window_t ApplicationWindow(xcb_window_t window) {
    if (window == root_) return window;
    // One managed ancestor is enough to show that the window lies inside an application, and then
    // the inner window itself is returned, not that ancestor.
    for (xcb_window_t w = window; w != root_ && w != XCB_WINDOW_NONE; w = Parent(w))
      if (HasWMState(w)) return window;
    // Nothing managed above means a frame, a decoration or a window no manager handles; the last
    // keeps its own id.
    const xcb_window_t managed = ManagedInside(TopLevelAncestor(window), 3);
    return managed != XCB_WINDOW_NONE ? managed : window;
  }
  // The top-level application window that holds window.
  xcb_window_t ClientOf(xcb_window_t window) {
    // Climbs like ApplicationWindow but returns the managed window it meets.
    for (xcb_window_t w = window; w != root_ && w != XCB_WINDOW_NONE; w = Parent(w))
      if (HasWMState(w)) return w;
    return TopLevelAncestor(window);
  }

  xcb_connection_t* c_;
  // Points into the connection's setup data and is not freed here.
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  TPixelFormat format_;
  xcb_atom_t wmState_ = XCB_ATOM_NONE;
  xcb_atom_t netActiveWindow_ = XCB_ATOM_NONE;
  xcb_atom_t netSupported_ = XCB_ATOM_NONE;
  xcb_atom_t netFrameExtents_ = XCB_ATOM_NONE;
};

// The screen number of the display name ("host:display.screen").
int ScreenNumber() {
  // Looks for the dot after the last colon, so dots in a host name do not count: ":0.1" gives 1,
  // "a.b:0" gives 0. Text that is no number also gives 0.
  const QByteArray display = qgetenv("DISPLAY");
  const int colon = display.lastIndexOf(':');
  const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
  return dot < 0 ? 0 : std::max(0, display.mid(dot + 1).toInt());
}

}  // namespace

// Either variable is enough, since a session may set just one of them.
bool WaylandSession() {
  return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0;
}

std::unique_ptr<TScreenCapture> MakeScreenCapture() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection && !xcb_connection_has_error(connection))
    return std::make_unique<TXcbScreenCapture>(connection, ScreenNumber());
  const QString platform = qGuiApp ? QGuiApplication::platformName() : QString();
  return std::make_unique<TNoScreenCapture>(
      "Windows and the screen can be captured only on an X11 display; this program runs on "
      "the Qt platform \"" +
      platform.toStdString() + "\".");
}

}  // namespace desktop
