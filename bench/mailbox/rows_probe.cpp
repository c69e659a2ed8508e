// rows_probe: how long a program takes from its start to rows painted in its list, and its
// peak memory. Starts PROGRAM and looks every 2 ms at the rectangle X Y W H (inside its
// top-level window whose class or instance name contains CLASS, letter case aside); the rows
// count as painted once DARK pixels or more there are text-dark (every channel under 96),
// where an empty list is plain background. Then it ends the program (SIGTERM, SIGKILL after
// 10 s) and prints "SECONDS PEAK_RSS_KB" (the peak as /usr/bin/time -v reports it, from wait4).
//   rows_probe CLASS X Y W H DARK TIMEOUT_S PROGRAM [ARGS...]
// The display is opened before the clock starts, so that only the program is timed.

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
  int x, y, w, h, dark;
};

std::string Lower(const char* text) {
  std::string s = text ? text : "";
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool IsWindowOf(Display* display, Window window, const std::string& wanted) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  const bool found = Lower(hint.res_class).find(wanted) != std::string::npos ||
                     Lower(hint.res_name).find(wanted) != std::string::npos;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return found;
}

bool AreaPainted(Display* display, Window window, const TArea& area) {
  XImage* image = XGetImage(display, window, area.x, area.y, area.w, area.h, AllPlanes, ZPixmap);
  if (!image) return false;  // the window is smaller than the area yet
  int dark = 0;
  for (int y = 0; y < area.h; ++y) {
    for (int x = 0; x < area.w; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if ((pixel >> 16 & 0xff) < 96 && (pixel >> 8 & 0xff) < 96 && (pixel & 0xff) < 96) ++dark;
    }
  }
  XDestroyImage(image);
  return dark >= area.dark;
}

// Whether a viewable top-level window of the program shows rows in the area (there is no
// window manager on the private server, so top-level windows are the root's children).
bool RowsPainted(Display* display, const std::string& wanted, const TArea& area) {
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    found = IsWindowOf(display, children[i], wanted) && AreaPainted(display, children[i], area);
  }
  if (children) XFree(children);
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows vanish or resize while we look

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fputs("usage: rows_probe CLASS X Y W H DARK TIMEOUT_S PROGRAM [ARGS...]\n", stderr);
    return 64;
  }
  const std::string wanted = Lower(argv[1]);
  const TArea area{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
  const auto timeout = std::chrono::seconds(std::atoi(argv[7]));
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("rows_probe: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);  // only the figure goes to standard output
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[8], argv + 8);
    _exit(127);
  }
  bool painted = false;
  Clock::time_point seen;
  int status = 0;
  bool ended = false;
  while (Clock::now() - start < timeout) {
    if (RowsPainted(display, wanted, area)) {
      seen = Clock::now();
      painted = true;
      break;
    }
    if (waitpid(child, &status, WNOHANG) == child) {  // ended without its rows
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  rusage usage{};
  if (!ended) {
    kill(child, SIGTERM);
    const Clock::time_point ending = Clock::now();
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
      if (Clock::now() - ending > std::chrono::seconds(10)) kill(child, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  XCloseDisplay(display);
  if (!painted) {
    std::fprintf(stderr, "rows_probe: no rows painted by %s within %s s\n", argv[8], argv[7]);
    return 1;
  }
  std::printf("%.6f %ld\n", std::chrono::duration<double>(seen - start).count(), usage.ru_maxrss);
  return 0;
}
