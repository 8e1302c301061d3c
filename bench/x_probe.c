/* Watches and drives editor windows on the X display in the same way for every program, for
 * bench/peers.mjs. Times are milliseconds of CLOCK_MONOTONIC, the clock Node's
 * process.hrtime() reads, so the script can compare them with its own.
 *
 *   x_probe launch PROGRAM [ARG...]  starts the program; prints "start T", "pid P", then for its
 *                                    first mapped top-level window "window XID T" (MapNotify),
 *                                    "damage T" (the first drawing on it after the map) and
 *                                    "title T TEXT" on each title change; ends with the program.
 *   x_probe watch XID                prints "title T TEXT" now and on each change of XID's title.
 *   x_probe keys KEY COUNT GAP_MS    presses KEY ("x", "ctrl+o", any keysym name after
 *                                    "ctrl+") COUNT times GAP_MS apart; prints "sent T" first.
 *   x_probe latency XID KEY COUNT GAP_MS
 *                                    per press of KEY, the time from the XTEST press to the first
 *                                    damage on XID or a window inside it; one "sample MS" each,
 *                                    "lost" when nothing was drawn within a second.
 *   x_probe save FILE SIZE           presses Ctrl+S and prints "saved MS" once FILE is closed
 *                                    after writing, or renamed into place, at SIZE bytes.
 *   x_probe choose FILE              presses Ctrl+O, waits for the open dialog (the next top-level
 *                                    window mapped) to take the keyboard, types FILE's full path
 *                                    and prints "sent T" as it presses Return. */

#define _GNU_SOURCE
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { max_windows = 256, waited_ms_limit = 120000 };

static double now_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static Display* open_display(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x_probe: cannot open the display\n");
    exit(1);
  }
  return display;
}

static int damage_event_base(Display* display) {
  int event_base = 0;
  int error_base = 0;
  if (!XDamageQueryExtension(display, &event_base, &error_base)) {
    fprintf(stderr, "x_probe: the display has no DAMAGE extension\n");
    exit(1);
  }
  int major = 1;
  int minor = 1;
  XDamageQueryVersion(display, &major, &minor);
  return event_base;
}

/* Windows vanish while we look at them; such errors are expected and not fatal. */
static int ignore_x_error(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

/* Waits up to `timeout_ms` for an X event; answers whether one is queued. */
static int wait_for_event(Display* display, int timeout_ms) {
  if (XPending(display) > 0) {
    return 1;
  }
  struct pollfd connection = {.fd = ConnectionNumber(display), .events = POLLIN};
  return poll(&connection, 1, timeout_ms) > 0 && XPending(display) > 0;
}

static void print_title(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* text = NULL;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 4096, False, utf8, &type,
                         &format, &count, &left, &text) != Success ||
      text == NULL) {
    XFetchName(display, window, (char**)&text);
  }
  printf("title %.3f %s\n", now_ms(), text != NULL ? (const char*)text : "");
  fflush(stdout);
  if (text != NULL) {
    XFree(text);
  }
}

static int is_title_atom(Display* display, Atom atom) {
  return atom == XInternAtom(display, "_NET_WM_NAME", False) || atom == XA_WM_NAME;
}

static pid_t window_pid(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = NULL;
  pid_t pid = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                         &format, &count, &left, &data) == Success &&
      data != NULL) {
    if (count == 1 && format == 32) {
      pid = (pid_t) * (unsigned long*)data;
    }
    XFree(data);
  }
  return pid;
}

/* Whether `pid` is `ancestor` or one of its descendants, from the kernel's parent links. */
static int descends_from(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    if (pid == ancestor) {
      return 1;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* stat = fopen(path, "r");
    if (stat == NULL) {
      return 0;
    }
    char text[1024];
    size_t length = fread(text, 1, sizeof text - 1, stat);
    fclose(stat);
    text[length] = '\0';
    /* The command name may hold blanks and parentheses; the parent follows the last ')'. */
    const char* after_name = strrchr(text, ')');
    int parent = 0;
    if (after_name == NULL || sscanf(after_name + 2, "%*c %d", &parent) != 1) {
      return 0;
    }
    pid = parent;
  }
  return 0;
}

static Window show(Display* display, Window window) {
  printf("window 0x%lx %.3f\n", window, now_ms());
  print_title(display, window);
  return window;
}

static int launch(int argc, char** argv) {
  Display* display = open_display();
  XSetErrorHandler(ignore_x_error);
  int damage_base = damage_event_base(display);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  printf("start %.3f\n", now_ms());
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[0], argv);
    fprintf(stderr, "x_probe: cannot start %s: %s\n", argv[0], strerror(errno));
    _exit(127);
  }
  printf("pid %d\n", (int)child);
  fflush(stdout);

  /* Every new top-level window is watched from its creation, before it can be drawn on. */
  Window candidates[max_windows];
  int candidate_count = 0;
  Window shown = None;
  int damaged = 0;
  (void)argc;
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      return 0;
    }
    if (!wait_for_event(display, 100)) {
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify && event.xcreatewindow.parent == root && !event.xcreatewindow.override_redirect &&
        shown == None && candidate_count < max_windows) {
      Window window = event.xcreatewindow.window;
      candidates[candidate_count++] = window;
      XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
      XDamageCreate(display, window, XDamageReportNonEmpty);
      /* On a busy machine the window may be mapped before we listen: then it counts as shown now. */
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped &&
          descends_from(window_pid(display, window), child)) {
        shown = show(display, window);
      }
    } else if (event.type == MapNotify && shown == None && event.xmap.window == event.xmap.event) {
      for (int i = 0; i < candidate_count; ++i) {
        if (candidates[i] == event.xmap.window && descends_from(window_pid(display, event.xmap.window), child)) {
          shown = show(display, event.xmap.window);
        }
      }
    } else if (event.type == damage_base + XDamageNotify) {
      XDamageNotifyEvent* damage = (XDamageNotifyEvent*)&event;
      XDamageSubtract(display, damage->damage, None, None);
      if (shown != None && damage->drawable == shown && !damaged) {
        damaged = 1;
        printf("damage %.3f\n", now_ms());
        fflush(stdout);
      }
    } else if (event.type == PropertyNotify && event.xproperty.window == shown && shown != None &&
               is_title_atom(display, event.xproperty.atom)) {
      print_title(display, shown);
    }
  }
}

static int watch(Window window) {
  Display* display = open_display();
  XSetErrorHandler(ignore_x_error);
  XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
  print_title(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == DestroyNotify) {
      return 0;
    }
    if (event.type == PropertyNotify && is_title_atom(display, event.xproperty.atom)) {
      print_title(display, window);
    }
  }
}

/* A key as "x" or "ctrl+x": the keysym's key code, and whether Control is held. */
static KeyCode key_code(Display* display, const char* key, int* with_control) {
  *with_control = strncmp(key, "ctrl+", 5) == 0;
  const char* name = *with_control ? key + 5 : key;
  KeySym symbol = XStringToKeysym(name);
  KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) {
    fprintf(stderr, "x_probe: no key for %s\n", key);
    exit(2);
  }
  return code;
}

/* Presses and releases the key `code`, with the modifier key `held` down around it (none: 0). */
static void press_with(Display* display, KeyCode code, KeyCode held) {
  if (held != 0) {
    XTestFakeKeyEvent(display, held, True, CurrentTime);
  }
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (held != 0) {
    XTestFakeKeyEvent(display, held, False, CurrentTime);
  }
  XFlush(display);
}

static void press(Display* display, KeyCode code, int with_control) {
  press_with(display, code, with_control ? XKeysymToKeycode(display, XK_Control_L) : 0);
}

static void sleep_ms(int ms) {
  struct timespec pause = {.tv_sec = ms / 1000, .tv_nsec = (long)(ms % 1000) * 1000000L};
  nanosleep(&pause, NULL);
}

static int keys(const char* key, int count, int gap_ms) {
  Display* display = open_display();
  int with_control = 0;
  KeyCode code = key_code(display, key, &with_control);
  printf("sent %.3f\n", now_ms());
  fflush(stdout);
  for (int i = 0; i < count; ++i) {
    press(display, code, with_control);
    sleep_ms(gap_ms);
  }
  XSync(display, False);
  return 0;
}

/* Watches `window` and every window inside it: toolkits may draw into child windows. */
static void watch_damage(Display* display, Window window) {
  XDamageCreate(display, window, XDamageReportNonEmpty);
  Window root = None;
  Window parent = None;
  Window* children = NULL;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) && children != NULL) {
    for (unsigned int i = 0; i < count; ++i) {
      watch_damage(display, children[i]);
    }
    XFree(children);
  }
}

static void discard_damage(Display* display, int damage_base) {
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == damage_base + XDamageNotify) {
      XDamageSubtract(display, ((XDamageNotifyEvent*)&event)->damage, None, None);
    }
  }
  XSync(display, False);
}

static int latency(Window window, const char* key, int count, int gap_ms) {
  Display* display = open_display();
  XSetErrorHandler(ignore_x_error);
  int damage_base = damage_event_base(display);
  int with_control = 0;
  KeyCode code = key_code(display, key, &with_control);
  watch_damage(display, window);
  for (int i = 0; i < count; ++i) {
    sleep_ms(gap_ms);
    discard_damage(display, damage_base);
    double pressed = now_ms();
    press(display, code, with_control);
    double answered = 0;
    while (answered == 0 && now_ms() - pressed < 1000) {
      if (!wait_for_event(display, 10)) {
        continue;
      }
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damage_base + XDamageNotify) {
        /* Emptied, so that the next drawing is reported again. */
        XDamageSubtract(display, ((XDamageNotifyEvent*)&event)->damage, None, None);
        answered = now_ms();
      }
    }
    if (answered > 0) {
      printf("sample %.3f\n", answered - pressed);
    } else {
      printf("lost\n");
    }
    fflush(stdout);
  }
  return 0;
}

static int save(const char* file, long long size) {
  char folder[PATH_MAX];
  snprintf(folder, sizeof folder, "%s", file);
  char* slash = strrchr(folder, '/');
  if (slash == NULL) {
    fprintf(stderr, "x_probe: give the file's full path\n");
    return 2;
  }
  *slash = '\0';
  const char* name = slash + 1;
  int watcher = inotify_init1(IN_CLOEXEC);
  if (watcher < 0 || inotify_add_watch(watcher, folder, IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    fprintf(stderr, "x_probe: cannot watch %s: %s\n", folder, strerror(errno));
    return 1;
  }
  Display* display = open_display();
  int with_control = 0;
  KeyCode code = key_code(display, "ctrl+s", &with_control);
  double pressed = now_ms();
  press(display, code, with_control);
  char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
  while (now_ms() - pressed < waited_ms_limit) {
    struct pollfd events = {.fd = watcher, .events = POLLIN};
    if (poll(&events, 1, 1000) <= 0) {
      continue;
    }
    ssize_t length = read(watcher, buffer, sizeof buffer);
    for (char* at = buffer; length > 0 && at < buffer + length;) {
      const struct inotify_event* event = (const struct inotify_event*)at;
      struct stat status;
      if (event->len > 0 && strcmp(event->name, name) == 0 && stat(file, &status) == 0 && status.st_size == size) {
        printf("saved %.3f\n", now_ms() - pressed);
        return 0;
      }
      at += sizeof *event + event->len;
    }
  }
  printf("unsaved\n");
  return 1;
}

/* Types one printable ASCII character: its Latin-1 keysym is its own code; Shift when the key
 * gives it only shifted. */
static void type_character(Display* display, char character) {
  KeySym symbol = (KeySym)(unsigned char)character;
  KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) {
    fprintf(stderr, "x_probe: no key types %c\n", character);
    exit(2);
  }
  int shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
  press_with(display, code, shifted ? XKeysymToKeycode(display, XK_Shift_L) : 0);
}

/* Whether `window` is `ancestor` or lies inside it, below `root`. */
static int is_within(Display* display, Window window, Window ancestor, Window root) {
  for (Window at = window; at != None && at != root;) {
    if (at == ancestor) {
      return 1;
    }
    Window parent = None;
    Window top = None;
    Window* children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, at, &top, &parent, &children, &count)) {
      return 0;
    }
    if (children != NULL) {
      XFree(children);
    }
    at = parent;
  }
  return 0;
}

/* Waits until a top-level window created from now on is mapped and holds the keyboard focus. */
static int wait_for_dialog(Display* display, Window root, double since) {
  Window dialog = None;
  while (now_ms() - since < waited_ms_limit) {
    if (!wait_for_event(display, 100)) {
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify && event.xcreatewindow.parent == root && dialog == None &&
        !event.xcreatewindow.override_redirect) {
      XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask | FocusChangeMask);
    } else if (event.type == MapNotify && event.xmap.window == event.xmap.event && dialog == None &&
               event.xmap.event != root) {
      dialog = event.xmap.window;
    }
    Window focused = None;
    int revert = 0;
    if (dialog != None && XGetInputFocus(display, &focused, &revert) && is_within(display, focused, dialog, root)) {
      return 1;
    }
  }
  return 0;
}

static int choose(const char* file) {
  Display* display = open_display();
  XSetErrorHandler(ignore_x_error);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  int with_control = 0;
  KeyCode open_key = key_code(display, "ctrl+o", &with_control);
  double pressed = now_ms();
  press(display, open_key, with_control);
  if (!wait_for_dialog(display, root, pressed)) {
    fprintf(stderr, "x_probe: no open dialog took the keyboard\n");
    return 1;
  }
  /* The dialog's own widgets take the focus inside it once it is drawn; these pauses are before
   * the Return the time is counted from, so they are not part of it. */
  sleep_ms(300);
  /* A GTK file chooser opens its location entry at the first "/": the rest waits for it. */
  for (const char* at = file; *at != '\0'; ++at) {
    type_character(display, *at);
    sleep_ms(at == file ? 300 : 5);
  }
  sleep_ms(300);
  int plain = 0;
  KeyCode enter = key_code(display, "Return", &plain);
  printf("sent %.3f\n", now_ms());
  fflush(stdout);
  press(display, enter, plain);
  XSync(display, False);
  return 0;
}

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const char* command = argc > 1 ? argv[1] : "";
  if (strcmp(command, "launch") == 0 && argc > 2) {
    return launch(argc - 2, argv + 2);
  }
  if (strcmp(command, "watch") == 0 && argc == 3) {
    return watch((Window)strtoul(argv[2], NULL, 0));
  }
  if (strcmp(command, "keys") == 0 && argc == 5) {
    return keys(argv[2], atoi(argv[3]), atoi(argv[4]));
  }
  if (strcmp(command, "latency") == 0 && argc == 6) {
    return latency((Window)strtoul(argv[2], NULL, 0), argv[3], atoi(argv[4]), atoi(argv[5]));
  }
  if (strcmp(command, "save") == 0 && argc == 4) {
    return save(argv[2], atoll(argv[3]));
  }
  if (strcmp(command, "choose") == 0 && argc == 3) {
    return choose(argv[2]);
  }
  fprintf(stderr, "usage: x_probe launch PROGRAM [ARG...] | watch XID | keys KEY COUNT GAP_MS |\n"
                  "       latency XID KEY COUNT GAP_MS | save FILE SIZE | choose FILE\n");
  return 2;
}
