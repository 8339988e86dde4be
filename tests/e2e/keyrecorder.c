/* An X client that takes the keyboard focus and reports every key event it receives, so the
 * end-to-end tests can see exactly which keys the program injected and in what order.
 *
 * Output, one flushed line each:
 *   ready <window id>                      once the window is mapped and holds the focus
 *   press|release <keysym> <keycode> <t>   t: CLOCK_MONOTONIC in microseconds at arrival
 *   focus-out                              the focus went elsewhere (the tests should notice)
 *
 * Usage: keyrecorder [TITLE]   (DISPLAY from the environment). Ends when the X connection goes. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <time.h>

static long long monotonic_microseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

static void report_key(XKeyEvent *key, const char *kind)
{
    long long arrival = monotonic_microseconds();
    KeySym sym = XLookupKeysym(key, 0);
    const char *name = sym == NoSymbol ? NULL : XKeysymToString(sym);
    printf("%s %s %u %lld\n", kind, name ? name : "NoSymbol", key->keycode, arrival);
    fflush(stdout);
}

int main(int argc, char **argv)
{
    const char *title = argc > 1 ? argv[1] : "keyrecorder";
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "keyrecorder: cannot open display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 100, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, title);
    XSelectInput(display, window,
                 KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    XMapWindow(display, window);

    int focused = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapNotify:
            /* There is no window manager to hand out the focus, so take it. */
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            break;
        case FocusIn:
            if (!focused) {
                printf("ready 0x%lx\n", (unsigned long)window);
                fflush(stdout);
            }
            focused = 1;
            break;
        case FocusOut:
            if (event.xfocus.mode == NotifyNormal && focused) {
                printf("focus-out\n");
                fflush(stdout);
            }
            break;
        case KeyPress:
            report_key(&event.xkey, "press");
            break;
        case KeyRelease:
            report_key(&event.xkey, "release");
            break;
        default:
            break;
        }
    }
}
