// window_times: runs a command on the X display of $DISPLAY and prints, as they happen, the
// top-level windows it maps and unmaps with the time since the command started, so that a
// benchmark can time a window program from outside without changing it.
//
// Usage: window_times COMMAND [ARGS...]
// Output, one line each, flushed at once:
//   pid PID                                    the command's process id, first
//   SECONDS map WINDOW TYPE WIDTHxHEIGHT NAME  a top-level window appeared (TYPE is the end of
//                                              its _NET_WM_WINDOW_TYPE, "NORMAL", "DIALOG",
//                                              "SPLASH", ..., or "-")
//   SECONDS unmap WINDOW                       it went away
//   SECONDS exit STATUS                        the command ended; window_times ends with it
// Waiting costs no processor time: the program sleeps on the X connection and the child.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

std::string AtomText(Display* ADisplay, Atom AAtom) {
  char* name = XGetAtomName(ADisplay, AAtom);
  std::string text = name ? name : "-";
  if (name)
    XFree(name);
  return text;
}

// The window's UTF-8 name (_NET_WM_NAME), else its WM_NAME, else "-".
std::string WindowName(Display* ADisplay, Window AWindow) {
  const Atom netName = XInternAtom(ADisplay, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(ADisplay, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(ADisplay, AWindow, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(ADisplay, AWindow, &plain) && plain) {
      name = plain;
      XFree(plain);
    }
  }
  return name.empty() ? "-" : name;
}

// "NORMAL", "DIALOG", ... from _NET_WM_WINDOW_TYPE; "-" when the window has none.
std::string WindowType(Display* ADisplay, Window AWindow) {
  const Atom property = XInternAtom(ADisplay, "_NET_WM_WINDOW_TYPE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text = "-";
  if (XGetWindowProperty(ADisplay, AWindow, property, 0, 1, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (count > 0) {
      text = AtomText(ADisplay, *reinterpret_cast<Atom*>(data));
      const std::string prefix = "_NET_WM_WINDOW_TYPE_";
      if (text.rfind(prefix, 0) == 0)
        text = text.substr(prefix.size());
    }
    XFree(data);
  }
  return text;
}

// X errors (a window gone before its properties were read) are expected here: ignore them.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: window_times COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_times: cannot open the X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const TClock::time_point start = TClock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "window_times: cannot run %s\n", argv[1]);
    return 2;
  }
  std::printf("pid %d\n", static_cast<int>(child));
  std::fflush(stdout);
  auto seconds = [&] { return std::chrono::duration<double>(TClock::now() - start).count(); };

  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == root) {
        const Window w = event.xmap.window;
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, w, &attributes);
        std::printf("%.3f map %lu %s %dx%d %s\n", seconds(), static_cast<unsigned long>(w),
                    WindowType(display, w).c_str(), attributes.width, attributes.height,
                    WindowName(display, w).c_str());
        std::fflush(stdout);
      } else if (event.type == UnmapNotify && event.xunmap.event == root &&
                 !event.xunmap.send_event) {
        std::printf("%.3f unmap %lu\n", seconds(), static_cast<unsigned long>(event.xunmap.window));
        std::fflush(stdout);
      }
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::printf("%.3f exit %d\n", seconds(),
                  WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      std::fflush(stdout);
      break;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 50);
  }
  XCloseDisplay(display);
  return 0;
}
