// window_probe: how long a program takes from its start to its first window on screen, and
// its peak memory. Starts PROGRAM, looks every 2 ms for a viewable top-level window whose
// class or instance name contains CLASS (letter case aside), waits SETTLE_MS more, ends the
// program (SIGTERM, then SIGKILL after 30 s) and prints "SECONDS PEAK_RSS_KB" (the peak as
// /usr/bin/time -v reports it, from wait4).
//   window_probe [--rows X Y W H DARK] CLASS TIMEOUT_S SETTLE_MS PROGRAM [ARGS...]
// With --rows the window counts only once its list shows rows: DARK pixels or more of the
// rectangle X Y W H inside it text-dark (every channel under 96), where an empty list is
// plain background, and half of it light background (every channel over 200), where a window
// not painted yet is black. The display is opened before the clock starts, so that only the program
// is timed; the program's own output is thrown away.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct TArea {
  int x = 0, y = 0, w = 0, h = 0, dark = 0;  // dark 0: any window counts
};

std::string Lower(const char* text) {
  std::string s = text ? text : "";
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool AreaPainted(Display* display, Window window, const TArea& area) {
  if (area.dark == 0) return true;
  XImage* image = XGetImage(display, window, area.x, area.y, area.w, area.h, AllPlanes, ZPixmap);
  if (!image) return false;  // the window is smaller than the area yet
  int dark = 0, light = 0;
  for (int y = 0; y < area.h; ++y) {
    for (int x = 0; x < area.w; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const int red = pixel >> 16 & 0xff, green = pixel >> 8 & 0xff, blue = pixel & 0xff;
      dark += red < 96 && green < 96 && blue < 96;
      light += red > 200 && green > 200 && blue > 200;
    }
  }
  XDestroyImage(image);
  return dark >= area.dark && light >= area.w * area.h / 2;
}

bool Matches(Display* display, Window window, const std::string& wanted, const TArea& area) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  if (attributes.map_state != IsViewable || attributes.width <= 1 || attributes.height <= 1)
    return false;
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  const bool found = Lower(hint.res_class).find(wanted) != std::string::npos ||
                     Lower(hint.res_name).find(wanted) != std::string::npos;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return found && AreaPainted(display, window, area);
}

// Any viewable top-level window of the program (or one level below, under a window manager).
bool WindowShown(Display* display, const std::string& wanted, const TArea& area) {
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    found = Matches(display, children[i], wanted, area);
    Window r, p, *inner = nullptr;
    unsigned n = 0;
    if (!found && XQueryTree(display, children[i], &r, &p, &inner, &n)) {
      for (unsigned j = 0; j < n && !found; ++j) found = Matches(display, inner[j], wanted, area);
    }
    if (inner) XFree(inner);
  }
  if (children) XFree(children);
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows vanish while we look

}  // namespace

int main(int argc, char** argv) {
  TArea area;
  if (argc > 6 && std::string(argv[1]) == "--rows") {
    area = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
            std::atoi(argv[6])};
    argc -= 6;
    argv += 6;
  }
  if (argc < 5) {
    std::fputs(
        "usage: window_probe [--rows X Y W H DARK] CLASS TIMEOUT_S SETTLE_MS PROGRAM [ARGS...]\n",
        stderr);
    return 64;
  }
  const std::string wanted = Lower(argv[1]);
  const auto timeout = std::chrono::seconds(std::atoi(argv[2]));
  const auto settle = std::chrono::milliseconds(std::atoi(argv[3]));
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("window_probe: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  bool shown = false;
  Clock::time_point seen;
  while (Clock::now() - start < timeout) {
    if (WindowShown(display, wanted, area)) {
      seen = Clock::now();
      shown = true;
      break;
    }
    int status;
    if (waitpid(child, &status, WNOHANG) == child) break;  // ended without a window
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (shown) std::this_thread::sleep_for(settle);
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  const Clock::time_point ending = Clock::now();
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() - ending > std::chrono::seconds(30)) kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(display);
  if (!shown) {
    std::fprintf(stderr, "window_probe: no window of class %s from %s\n", argv[1], argv[4]);
    return 1;
  }
  std::printf("%.6f %ld\n", std::chrono::duration<double>(seen - start).count(), usage.ru_maxrss);
  return 0;
}
