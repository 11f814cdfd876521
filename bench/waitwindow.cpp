// Starts a program and prints, once a window titled TITLE is on the X display
// and painted, the milliseconds since the start and the program's process id;
// the program goes on running, its output dropped. The start-up benchmark's
// stopwatch: watching the server's own notices, it sees the window's first
// paint (the X damage extension's first report after the map, as a screen
// recorder would see it) the moment it happens, where polling with a
// command each few milliseconds would blur the figure.
// With --click X Y UNTIL, it then clicks at X, Y of that window every few
// milliseconds (a button that is off until the program is ready does
// nothing) until the window's title reads UNTIL, and prints the moment the
// window is next painted instead: the time to a form on the screen.
// With --map, the clock stops at the map (or the title) without waiting
// for the paint.
// Usage: wait-window [--map] [--click X Y UNTIL] TITLE PROGRAM [ARGS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string titleOf(Display *display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
        return title;
    }
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

void click(Display *display, Window window, int x, int y)
{
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = window;
        e.xbutton.root = DefaultRootWindow(display);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        e.xbutton.time = CurrentTime;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &e);
    }
    XFlush(display);
}

} // namespace

int main(int argc, char *argv[])
{
    bool atMap = false;
    if (argc > 1 && std::strcmp(argv[1], "--map") == 0) {
        atMap = true;
        ++argv;
        --argc;
    }
    int clickX = -1, clickY = -1;
    const char *until = nullptr;
    if (argc > 5 && std::strcmp(argv[1], "--click") == 0) {
        clickX = std::atoi(argv[2]);
        clickY = std::atoi(argv[3]);
        until = argv[4];
        argv += 4;
        argc -= 4;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: wait-window [--click X Y UNTIL] TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "wait-window: no X display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!atMap && !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "wait-window: the X server has no damage extension\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        // Our output is the figure alone, read to its end by the caller,
        // which must not wait for a program that runs on.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[2], argv + 2);
        std::perror("wait-window: exec");
        _exit(127);
    }
    Window shown = None;
    Damage damage = None; // watching for the paint the clock stops at
    bool titled = false;  // the title reads UNTIL
    const auto report = [&] {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("%.1f %d\n", ms, static_cast<int>(child));
    };
    // The clock stops at the next paint of the window from now on.
    const auto watchPaint = [&] {
        if (damage != None)
            XDamageDestroy(display, damage);
        damage = XDamageCreate(display, shown, XDamageReportNonEmpty);
        XFlush(display);
    };
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (shown == None && event.type == MapNotify &&
                titleOf(display, event.xmap.window) == argv[1]) {
                shown = event.xmap.window;
                XSelectInput(display, shown, PropertyChangeMask);
                if (!until && atMap) {
                    report();
                    return 0;
                }
                if (!until)
                    watchPaint();
            }
            if (shown != None && !titled && until && event.type == PropertyNotify &&
                event.xproperty.window == shown && titleOf(display, shown) == until) {
                titled = true;
                if (atMap) {
                    report();
                    return 0;
                }
                watchPaint();
            }
            if (damage != None && event.type == damageEvent + XDamageNotify) {
                report();
                return 0;
            }
        }
        if (shown != None && until && !titled)
            click(display, shown, clickX, clickY);
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "wait-window: %s ended before its window showed\n", argv[2]);
            return 1;
        }
        // Wakes at the server's next notice, or after a moment to look at
        // the program.
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        timeval wait{0, shown != None ? 5000 : 20000};
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
    }
}
