/*
 * Looks at an X server from a client connection of its own: reads window pixels, finds windows by
 * title, and synthesizes mouse and key input through XTEST. Queries send a request and wait for
 * its reply, and a failed one becomes an empty result. Input is queued by fake() and then pushed
 * through by sync(), so the server has handled it when click() or a key method returns. The
 * connection and the screen found in the constructor are shared by the methods.
 */
#include <PlatformQtTesting/XServerProbe.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace platform::qt::testing {

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so free is the deleter. A
// failed request gives a null reply, which callers test for.
template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply) {
  return {reply, &std::free};
}

}  // namespace

XServerProbe::XServerProbe() {
  // A null display name makes XCB use the DISPLAY variable.
  connection_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection_) != 0) return;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  // No reply to the version request means the server lacks XTEST, without which no input could be
  // synthesized.
  auto version = owned(
      xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr));
  connected_ = screen_ != nullptr && version != nullptr;
}

XServerProbe::~XServerProbe() {
  // xcb_connect returns an object to be released even when connecting failed.
  xcb_disconnect(connection_);
}

QImage XServerProbe::windowPixels(uint32_t window) {
  auto geometry =
      owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  // 24 bits: an opaque window; 32: a translucent one, its pixels
  // premultiplied by their alpha as the server composites them.
  if (geometry == nullptr || (geometry->depth != 24 && geometry->depth != 32)) return {};
  auto image =
      owned(xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                              geometry->width, geometry->height, UINT32_MAX),
                                nullptr));
  if (image == nullptr) return {};
  const int width = geometry->width;
  const int height = geometry->height;
  const int length = xcb_get_image_data_length(image.get());
  // Both accepted depths are read as four bytes per pixel: 320 x 200 needs 256000 bytes, and a
  // shorter reply gives a null image.
  if (length < width * height * 4) return {};
  QImage pixels(width, height,
                geometry->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  const uint8_t* data = xcb_get_image_data(image.get());
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels.scanLine(y), data + size_t(y) * size_t(width) * 4, size_t(width) * 4);
  return pixels;
}

QImage XServerProbe::screenPixels() {
  return screen_ != nullptr ? windowPixels(screen_->root) : QImage();
}

// Translates the window's own (0, 0) into root coordinates, which gives its place on the screen
// even when it is nested in other windows.
QPoint XServerProbe::windowOrigin(uint32_t window) {
  auto where = owned(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr));
  return where != nullptr ? QPoint(where->dst_x, where->dst_y) : QPoint();
}

uint32_t XServerProbe::findWindow(const char* title) {
  const std::vector<uint32_t> found = findWindows(title);
  return found.empty() ? 0 : found.front();
}

// Walks the whole window tree from the root with an explicit stack. A window counts only if its
// title matches exactly and it is viewable, that is, mapped along with its ancestors.
std::vector<uint32_t> XServerProbe::findWindows(const char* title) {
  std::vector<uint32_t> found;
  const uint32_t netName = atom("_NET_WM_NAME");
  const uint32_t utf8 = atom("UTF8_STRING");
  std::vector<uint32_t> pending{screen_->root};
  while (!pending.empty()) {
    const uint32_t window = pending.back();
    pending.pop_back();
    // The length is in four-byte units, so up to 1024 bytes of title are read. The value has no
    // terminating null, hence the explicit length below.
    auto name = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, netName, utf8, 0, 256), nullptr));
    if (name != nullptr && xcb_get_property_value_length(name.get()) > 0) {
      const std::string text(static_cast<const char*>(xcb_get_property_value(name.get())),
                             size_t(xcb_get_property_value_length(name.get())));
      auto attributes = owned(xcb_get_window_attributes_reply(
          connection_, xcb_get_window_attributes(connection_, window), nullptr));
      if (text == title && attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        found.push_back(window);
    }
    auto tree =
        owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    // A window may vanish between being listed and being queried; the walk then goes on with the
    // others.
    if (tree == nullptr) continue;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree.get()));
  }
  return found;
}

// The focus itself is of no interest: the server answers requests in order, so its reply shows
// that everything sent earlier on this connection has been processed.
void XServerProbe::sync() {
  free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

// Only queues the request; the caller must sync(). The zero position has no meaning for buttons
// and keys.
void XServerProbe::fake(uint8_t type, uint8_t detail) {
  xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void XServerProbe::click(QPoint screenPoint) {
  // Detail 0 makes the motion absolute in root coordinates. It goes first so that the press and
  // release land on the target.
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root,
                      int16_t(screenPoint.x()), int16_t(screenPoint.y()), 0);
  fake(XCB_BUTTON_PRESS, 1);
  fake(XCB_BUTTON_RELEASE, 1);
  sync();
}

void XServerProbe::typeKey(uint32_t keysym) {
  pressKey(keysym);
  releaseKey(keysym);
}

void XServerProbe::pressKey(uint32_t keysym) {
  const uint8_t keycode = keycodeOf(keysym);
  // A keysym that no key yields unshifted is ignored and nothing is sent.
  if (keycode == 0) return;
  fake(XCB_KEY_PRESS, keycode);
  sync();
}

void XServerProbe::releaseKey(uint32_t keysym) {
  const uint8_t keycode = keycodeOf(keysym);
  if (keycode == 0) return;
  fake(XCB_KEY_RELEASE, keycode);
  sync();
}

// Searches the first keysym of each keycode, the unshifted one. With first = 8 and 7 keysyms per
// code, a match at syms[210] is code 30, so keycode 38. Returns 0 if there is none, which is no
// valid keycode.
uint8_t XServerProbe::keycodeOf(uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const uint8_t first = setup->min_keycode;
  const uint8_t count = uint8_t(setup->max_keycode - first + 1);
  auto mapping = owned(xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr));
  if (mapping == nullptr) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int perCode = mapping->keysyms_per_keycode;
  for (int code = 0; code < count; ++code)
    if (perCode > 0 && syms[code * perCode] == keysym) return uint8_t(first + code);
  return 0;
}

// Asks the window's client to close it, as a window manager's close button does; the client
// decides what happens. With an empty event mask the server delivers the message to the client
// that created the window.
void XServerProbe::requestClose(uint32_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  sync();
}

uint32_t XServerProbe::atom(const char* name) {
  // The 0 lets the server create the atom if it does not exist yet.
  auto reply = owned(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
  return reply != nullptr ? reply->atom : XCB_NONE;
}

}  // namespace platform::qt::testing
