// window_probe: how long a program takes from its start to its first window on screen, and
// its peak memory. Starts PROGRAM, looks every 2 ms for a viewable top-level window whose
// class or instance name contains CLASS (letter case aside), waits SETTLE_MS more, ends the
// program (SIGTERM, then SIGKILL) and prints "SECONDS PEAK_RSS_KB".
//   window_probe CLASS TIMEOUT_S SETTLE_MS PROGRAM [ARGS...]
// The display is opened before the clock starts, so that only the program is timed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

std::string Lower(const char* text) {
  std::string s = text ? text : "";
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool Matches(Display* display, Window window, const std::string& wanted) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  if (attributes.map_state != IsViewable || attributes.width <= 1 || attributes.height <= 1) return false;
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  const bool found = Lower(hint.res_class).find(wanted) != std::string::npos ||
                     Lower(hint.res_name).find(wanted) != std::string::npos;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return found;
}

// Any viewable top-level window of the program (or one level below, under a window manager).
bool WindowShown(Display* display, const std::string& wanted) {
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    found = Matches(display, children[i], wanted);
    Window r, p, *inner = nullptr;
    unsigned n = 0;
    if (!found && XQueryTree(display, children[i], &r, &p, &inner, &n)) {
      for (unsigned j = 0; j < n && !found; ++j) found = Matches(display, inner[j], wanted);
    }
    if (inner) XFree(inner);
  }
  if (children) XFree(children);
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows vanish while we look

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: window_probe CLASS TIMEOUT_S SETTLE_MS PROGRAM [ARGS...]\n", stderr);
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
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  bool shown = false;
  Clock::time_point seen;
  while (Clock::now() - start < timeout) {
    if (WindowShown(display, wanted)) {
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
    if (Clock::now() - ending > std::chrono::seconds(5)) kill(child, SIGKILL);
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
