// Measures how long programs take from their start until their first window is mapped on the
// X display, taking turns between them, and prints the median of each.
//
// Usage: startup_time RUNS PROGRAM...   (run it inside an X server such as Xvfb)
// The ratios of the first program's median to each other program's median come last.
//
// Each run starts the program, waits for the first top-level window it maps (a MapNotify on the
// root window), notes the time since the start, and ends the program. One warm-up run of each
// program comes first and is not counted.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TimeoutMs = 20000;

struct Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

// Starts `program`, returns the milliseconds until it maps a top-level window, or -1 when it
// ends or times out first. The program is ended either way.
double timeToWindow(Display& display, const char* program, xcb_get_geometry_reply_t* size) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The programs' own output (Qt's warnings) would only clutter the figures.
        if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execl(program, program, static_cast<char*>(nullptr));
        std::perror(program);
        _exit(127);
    }
    double elapsed = -1;
    pollfd fd{xcb_get_file_descriptor(display.connection), POLLIN, 0};
    while (elapsed < 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(display.connection);
        if (!event) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (waited.count() > TimeoutMs || waitpid(pid, nullptr, WNOHANG) == pid) {
                break;
            }
            poll(&fd, 1, 50);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (map->event == display.root && !map->override_redirect) {
                elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (size) {
                    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(
                        display.connection, xcb_get_geometry(display.connection, map->window),
                        nullptr);
                    if (reply) {
                        *size = *reply;
                        std::free(reply);
                    }
                }
            }
        }
        std::free(event);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Let the server settle and drop the events of the ended program.
    usleep(100 * 1000);
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection)) {
        std::free(event);
    }
    return elapsed;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::vector<const char*> programs(argv + 2, argv + argc);

    Display display;
    int screenNumber = 0;
    display.connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(display.connection)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display.connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    display.root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display.connection, display.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(display.connection);

    std::vector<std::vector<double>> times(programs.size());
    for (int run = -1; run < runs; ++run) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            xcb_get_geometry_reply_t size{};
            const double ms = timeToWindow(display, programs[p], run < 0 ? &size : nullptr);
            if (ms < 0) {
                std::fprintf(stderr, "%s showed no window\n", programs[p]);
                return 1;
            }
            if (run < 0) {
                std::printf("%s: window %dx%d\n", programs[p], size.width, size.height);
            } else {
                times[p].push_back(ms);
            }
        }
    }
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::printf("%s: median %.1f ms over %d runs (min %.1f, max %.1f)\n", programs[p],
                    median(times[p]), runs, *std::min_element(times[p].begin(), times[p].end()),
                    *std::max_element(times[p].begin(), times[p].end()));
    }
    for (std::size_t p = 1; p < programs.size(); ++p) {
        std::printf("ratio of the first to %s: %.2f\n", programs[p],
                    median(times[0]) / median(times[p]));
    }
    xcb_disconnect(display.connection);
    return 0;
}
