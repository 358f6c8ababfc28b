// Starts a program on the X display and measures, from just before the process is created,
// the time until its first top-level window is mapped, then, after a settling time in which
// the window paints, the process's peak resident memory (VmHWM); then ends the process.
//
//     startup_probe <settle milliseconds> <program> [arguments...]
//
// prints "<milliseconds to the first window> <peak kB>" on one line, or fails with exit
// code 1 when the program ends or shows nothing within ten seconds.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// VmHWM of a running process in kB, or -1.
long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Waits for the first MapNotify of a window that is not override-redirect (a real top-level
// window, not a menu or a tooltip). False when the process ended or the time ran out.
bool waitForFirstWindow(xcb_connection_t* connection, pid_t pid, Clock::time_point deadline) {
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event.get())->override_redirect) {
                return true;
            }
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return false;
        }
        poll(&descriptor, 1, 10);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <settle ms> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("startup_probe: no X display\n", stderr);
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // a round trip, so that the server watches the root before the program starts
    xcb_request_check(connection, xcb_change_window_attributes_checked(connection, screen->root,
                                                                       XCB_CW_EVENT_MASK, &mask));

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::perror("startup_probe: posix_spawn");
        return 1;
    }
    const bool shown = waitForFirstWindow(connection, pid, start + std::chrono::seconds(10));
    const auto shownAfter = std::chrono::duration<double, std::milli>(Clock::now() - start);
    long peak = -1;
    if (shown) {
        usleep(static_cast<useconds_t>(settleMs) * 1000);
        peak = peakKilobytes(pid);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(connection);
    if (!shown || peak < 0) {
        std::fprintf(stderr, "startup_probe: %s showed no window\n", argv[2]);
        return 1;
    }
    std::printf("%.2f %ld\n", shownAfter.count(), peak);
    return 0;
}
