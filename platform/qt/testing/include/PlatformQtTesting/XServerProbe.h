#pragma once
// A test's own connection to the X server its application runs on ($DISPLAY):
// reads back what a window shows there and acts as the user through the
// server's XTest extension, so a test sees and works an application as a
// user does, not through Qt.

#include <xcb/xcb.h>

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <vector>

namespace platform::qt::testing {

class XServerProbe {
 public:
  XServerProbe();
  ~XServerProbe();
  XServerProbe(const XServerProbe&) = delete;
  XServerProbe& operator=(const XServerProbe&) = delete;

  // False when there is no server or it lacks XTest.
  bool isConnected() const { return connected_; }

  // The window's pixels as the server holds them, with their alpha for a
  // translucent window; null when it has none.
  QImage windowPixels(uint32_t window);
  // The whole screen's pixels, every monitor of it; null without a server.
  QImage screenPixels();
  // The window's top-left corner on the screen.
  QPoint windowOrigin(uint32_t window);
  // The mapped window named so, among the root's children and theirs; 0
  // for none.
  uint32_t findWindow(const char* title);
  // Every mapped window named so, in the same search.
  std::vector<uint32_t> findWindows(const char* title);

  // The pointer moved to (x, y) of the screen, the left button pressed and
  // released there.
  void click(QPoint screenPoint);
  // The key of the keysym pressed and released.
  void typeKey(uint32_t keysym);
  // The key of the keysym pressed, and later released: while it is down
  // the server repeats it as a held key does.
  void pressKey(uint32_t keysym);
  void releaseKey(uint32_t keysym);
  // What a window manager sends when the user closes the window.
  void requestClose(uint32_t window);

 private:
  // A round trip: what was sent before has been carried out.
  void sync();
  uint8_t keycodeOf(uint32_t keysym);
  uint32_t atom(const char* name);
  void fake(uint8_t type, uint8_t detail);

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  bool connected_ = false;
};

}  // namespace platform::qt::testing
