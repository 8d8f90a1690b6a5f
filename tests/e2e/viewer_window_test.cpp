// The real server with -v under a private Xvfb: the window, its first picture,
// the status text, and the three ways the window ends the process.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "map_text.h"

// Last: Xlib's macros (Bool, Status, None) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

constexpr const char* xvfbPath = "/usr/bin/Xvfb";

// The map: size 60, so the 600-pixel field shows 10 pixels per world unit.
std::string viewerMap(int timeLimit, const std::vector<TestMap::Run>& runs = {{20, -20, 0}}) {
  return mapText({.size = 60,
                  .timeLimit = timeLimit,
                  .vehicle = {10, 5, 10, 30, 90, 360, 3, 1},
                  .martians = {6, 3, 6, 30, 80, 240, 20, 5},
                  .craters = {{-15, 10, 3}},
                  .runs = runs});
}

const char* const windowTitle = "Low-res Quelmar (1.2) -- map.json";

// Libx11 is opened at run time, so the test binary links nothing of X.
struct Xlib {
  void* handle = nullptr;
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFetchName) fetchName = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&XGetImage) getImage = nullptr;
  decltype(&XSendEvent) sendEvent = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XTranslateCoordinates) translateCoordinates = nullptr;

  bool load() {
    handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    return bind(openDisplay, "XOpenDisplay") && bind(closeDisplay, "XCloseDisplay") &&
           bind(queryTree, "XQueryTree") && bind(fetchName, "XFetchName") &&
           bind(free, "XFree") && bind(getWindowAttributes, "XGetWindowAttributes") &&
           bind(getImage, "XGetImage") && bind(sendEvent, "XSendEvent") &&
           bind(internAtom, "XInternAtom") && bind(keysymToKeycode, "XKeysymToKeycode") &&
           bind(flush, "XFlush") && bind(setErrorHandler, "XSetErrorHandler") &&
           bind(translateCoordinates, "XTranslateCoordinates");
  }
  template <typename F>
  bool bind(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
  }
};

struct Rgb {
  int red, green, blue;
};

void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

MATCHER_P3(NearColour, red, green, blue, "") {
  return std::abs(arg.red - red) <= 2 && std::abs(arg.green - green) <= 2 &&
         std::abs(arg.blue - blue) <= 2;
}

/// A window snapshot with its pixels as (red, green, blue) bytes.
class Snapshot {
 public:
  Snapshot(int width, int height, std::vector<Rgb> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  /// (-1, -1, -1) outside the picture, as in an empty one.
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {-1, -1, -1};
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
  }
  /// The pixel under world point (x, y) of a 60-unit world in the field viewport.
  Rgb atWorld(double x, double y) const {
    const int column = 2 + static_cast<int>((x + 30.0) * 10.0);
    const int rowFromBottom = 2 + static_cast<int>((y + 30.0) * 10.0);
    return at(column, height_ - 1 - rowFromBottom);
  }
  /// Pixels of the status text's colour in the column right of the field.
  int textPixels() const {
    int count = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 603; x < width_; ++x) {
        const Rgb c = at(x, y);
        if (c.red < 30 && std::abs(c.green - 204) < 30 && c.blue > 225) ++count;
      }
    }
    return count;
  }

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

int maskShift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

/// A private X server for this test program, on a display number it picks itself.
class ViewerWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access(xvfbPath, X_OK) != 0 || !xlib_.load()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfbPid_ = fork();
    if (xvfbPid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // no X server outlives a test program that crashed
      close(fds[0]);
      const int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      execl(xvfbPath, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
            "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&readable, 1, 20'000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);  // the servers under test inherit it
  }
  static void TearDownTestSuite() {
    if (xvfbPid_ <= 0) return;
    kill(xvfbPid_, SIGTERM);
    waitpid(xvfbPid_, nullptr, 0);
    xvfbPid_ = -1;
  }

  void SetUp() override {
    if (display_.empty()) GTEST_SKIP() << "no Xvfb to run the window on";
    x_ = xlib_.openDisplay(display_.c_str());
    ASSERT_NE(x_, nullptr);
    // A grab that races the window's mapping fails; the caller polls again.
    xlib_.setErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    if (x_ != nullptr) xlib_.closeDisplay(x_);
  }

  /// Starts the server on `map`, connects, and waits for the first telemetry (the round has begun).
  void startGame(int timeLimit) {
    game_.emplace(viewerMap(timeLimit), 0, std::vector<std::string>{"-v"});
    ASSERT_TRUE(game_->client.connected());
    ASSERT_TRUE(game_->server.waitForStdout(waitingLine(game_->port)));
    ASSERT_THAT(game_->client.readUntil(";"), testing::StartsWith("I "));
    ASSERT_THAT(game_->client.readUntil(";"), testing::StartsWith("T "));
  }

  /// The server's window, found by its title among the root's children.
  Window findWindow() {
    for (int attempt = 0; attempt < 200; ++attempt) {
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (xlib_.queryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count) != 0) {
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
          char* name = nullptr;
          if (xlib_.fetchName(x_, children[i], &name) != 0 && name != nullptr) {
            if (std::string(name) == windowTitle) found = children[i];
            xlib_.free(name);
          }
        }
        if (children != nullptr) xlib_.free(children);
        if (found != 0) return found;
      }
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  /// The window's pixels as the screen shows them. The grab is of the root window:
  /// without a window manager the window sits partly off the screen, which a grab
  /// of the window itself refuses.
  Snapshot snapshot(Window window) {
    XWindowAttributes attributes{};
    if (xlib_.getWindowAttributes(x_, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
      return Snapshot(0, 0, {});
    }
    const Window root = DefaultRootWindow(x_);
    int left = 0, top = 0;
    Window child = 0;
    xlib_.translateCoordinates(x_, window, root, 0, 0, &left, &top, &child);
    XWindowAttributes screen{};
    xlib_.getWindowAttributes(x_, root, &screen);
    XImage* image = xlib_.getImage(x_, root, 0, 0, static_cast<unsigned>(screen.width),
                                   static_cast<unsigned>(screen.height), AllPlanes, ZPixmap);
    if (image == nullptr) return Snapshot(0, 0, {});
    const int redShift = maskShift(image->red_mask);
    const int greenShift = maskShift(image->green_mask);
    const int blueShift = maskShift(image->blue_mask);
    std::vector<Rgb> pixels;
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const int sx = x + left;
        const int sy = y + top;
        if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) {
          pixels.push_back({-1, -1, -1});
          continue;
        }
        const unsigned long pixel = XGetPixel(image, sx, sy);
        pixels.push_back({static_cast<int>((pixel & image->red_mask) >> redShift),
                          static_cast<int>((pixel & image->green_mask) >> greenShift),
                          static_cast<int>((pixel & image->blue_mask) >> blueShift)});
      }
    }
    XDestroyImage(image);
    return Snapshot(attributes.width, attributes.height, std::move(pixels));
  }

  /// Polls the window until `ready` holds for a snapshot (or the time runs out).
  template <typename Ready>
  Snapshot waitForPicture(Window window, Ready ready) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      Snapshot shot = snapshot(window);
      if (ready(shot)) return shot;
      std::this_thread::sleep_for(50ms);
    }
    return snapshot(window);
  }

  void pressKey(Window window, KeySym key) {
    XKeyEvent event{};
    event.type = KeyPress;
    event.display = x_;
    event.window = window;
    event.root = DefaultRootWindow(x_);
    event.same_screen = True;
    event.keycode = xlib_.keysymToKeycode(x_, key);
    xlib_.sendEvent(x_, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    xlib_.flush(x_);
  }

  /// What a window manager sends when the user closes the window.
  void closeFromWindowManager(Window window) {
    XClientMessageEvent event{};
    event.type = ClientMessage;
    event.window = window;
    event.message_type = xlib_.internAtom(x_, "WM_PROTOCOLS", False);
    event.format = 32;
    event.data.l[0] = static_cast<long>(xlib_.internAtom(x_, "WM_DELETE_WINDOW", False));
    event.data.l[1] = CurrentTime;
    xlib_.sendEvent(x_, window, False, NoEventMask, reinterpret_cast<XEvent*>(&event));
    xlib_.flush(x_);
  }

  static inline Xlib xlib_;
  static inline pid_t xvfbPid_ = -1;
  static inline std::string display_;
  Display* x_ = nullptr;
  std::optional<Game> game_;
};

TEST_F(ViewerWindowTest, WindowShowsTheRoundAndQEndsTheProcessWithZero) {
  startGame(60'000);
  const Window window = findWindow();
  ASSERT_NE(window, 0U) << "no window titled " << windowTitle;
  XWindowAttributes attributes{};
  xlib_.getWindowAttributes(x_, window, &attributes);
  EXPECT_EQ(attributes.width, 854);
  EXPECT_EQ(attributes.height, 604);

  // The first frames after the round start show the home; wait for one of them.
  const Snapshot shot = waitForPicture(window, [](const Snapshot& s) {
    return s.textPixels() > 0 && s.atWorld(0.0, 0.0).green > 250;
  });
  EXPECT_THAT(shot.atWorld(0.0, 0.0), NearColour(0, 255, 0)) << "home";
  EXPECT_THAT(shot.atWorld(4.0, 1.0), NearColour(0, 255, 0)) << "home, near its rim";
  EXPECT_THAT(shot.atWorld(-15.0, 10.0), NearColour(128, 64, 0)) << "crater";
  EXPECT_THAT(shot.atWorld(-13.0, 11.0), NearColour(128, 64, 0)) << "crater, near its rim";
  EXPECT_THAT(shot.atWorld(-20.0, -20.0), NearColour(191, 191, 191)) << "field";
  EXPECT_THAT(shot.atWorld(-15.0, 14.0), NearColour(191, 191, 191)) << "field above the crater";
  EXPECT_THAT(shot.atWorld(22.5, -20.0), NearColour(255, 255, 255)) << "field of view";
  EXPECT_THAT(shot.at(700, 500), NearColour(0, 0, 0)) << "beside the field";
  EXPECT_GT(shot.textPixels(), 0) << "status text";

  pressKey(window, XK_q);
  EXPECT_THAT(game_->client.readToEof(), testing::Not(testing::HasSubstr("E ")))
      << "q ends the run without its end message";
  EXPECT_TRUE(game_->client.sawEof());
  const ServerResult result = game_->server.wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, waitingLine(game_->port));
}

TEST_F(ViewerWindowTest, StatusTextChangesAfterTheRunAndTheWindowCloseEndsLikeQ) {
  // Long enough that the first picture surely shows the run in progress, even on a
  // loaded machine.
  startGame(2'000);
  const Window window = findWindow();
  ASSERT_NE(window, 0U);
  const int during = waitForPicture(window, [](const Snapshot& s) {
                       return s.textPixels() > 0;
                     }).textPixels();
  ASSERT_EQ(game_->server.stdoutSoFar().find("Round 1"), std::string::npos)
      << "the picture of the run in progress came too late";
  ASSERT_TRUE(game_->server.waitForStdout("Round 1: time limit exceeded; score = 2100\n"));
  // "Run 1: time limit exceeded; score = 2100" is far longer than "Run 1: 0.3 sec".
  const int after = waitForPicture(window, [&](const Snapshot& s) {
                      return s.textPixels() > 2 * during;
                    }).textPixels();
  EXPECT_GT(after, 2 * during);
  EXPECT_TRUE(game_->server.running()) << "the window stays after the last run";

  closeFromWindowManager(window);
  EXPECT_THAT(game_->client.readToEof(), testing::HasSubstr("E 2000 2100"));
  EXPECT_TRUE(game_->client.sawEof());
  const ServerResult result = game_->server.wait();
  EXPECT_EQ(result.status, 0);
}

TEST_F(ViewerWindowTest, QAfterTheLastRunEndsTheStreamCleanlyDespiteUnreadInput) {
  startGame(200);
  const Window window = findWindow();
  ASSERT_NE(window, 0U);
  ASSERT_EQ(game_->client.readUntil("E "), "T 100 -- 20.000 -20.000 0.0 0.000 ;T 200 -- 20.000 -20.000 0.0 0.000 ;E ");
  ASSERT_EQ(game_->client.readUntil(";"), "200 300 ;");
  // After the last run nothing reads the socket: this input is still unread at q.
  ASSERT_TRUE(game_->client.send("a;l;"));
  ASSERT_TRUE(game_->server.waitForStdout("Round 1: time limit exceeded; score = 300\n"));
  pressKey(window, XK_q);
  EXPECT_EQ(game_->client.readToEof(), "");
  EXPECT_TRUE(game_->client.sawEof());
  EXPECT_EQ(game_->client.readError(), 0) << "a reset instead of the end of stream";
  const ServerResult result = game_->server.wait();
  EXPECT_EQ(result.status, 0);
}

TEST_F(ViewerWindowTest, WindowGameSendsWhatTheHeadlessGameSends) {
  // Two runs with a wandering Martian each and the rover at rest: every byte the
  // client gets, simulated times included, follows from the map alone.
  const std::vector<TestMap::Run> runs = {{20, -20, 0, {{22, -22, 90, 2, 20}}},
                                           {-20, 20, 45, {{-18.5, 21.5, 0, 1, 20}}}};
  Game headless(viewerMap(1'500, runs));
  const std::string expected = headless.client.readToEof();
  ASSERT_EQ(headless.server.wait().status, 0);
  ASSERT_THAT(expected, testing::HasSubstr(" m ")) << expected;

  game_.emplace(viewerMap(1'500, runs), 0, std::vector<std::string>{"-v"});
  std::string seen;
  for (int ends = 0; ends < 2;) {
    const std::string message = game_->client.readUntil(";");
    if (message.empty()) break;
    seen += message;
    if (message.rfind("E ", 0) == 0) ++ends;
  }
  EXPECT_EQ(seen, expected);
  pressKey(findWindow(), XK_q);
  EXPECT_EQ(game_->server.wait().status, 0);
}

TEST_F(ViewerWindowTest, FailureInTheIdleCallbackIsReportedWithStatusOne) {
  startGame(60'000);
  ASSERT_TRUE(game_->client.send("x;"));
  const ServerResult result = game_->server.wait();
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, testing::StartsWith("** FAILURE: illegal command \"x\"\n"
                                              "GLUT callback raised Fail\n"
                                              "unhandled exception: Fail: illegal command \"x\"\n"));
}

}  // namespace
