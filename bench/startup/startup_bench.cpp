// Start-up of the real planner binary to its window shown, and its resident
// memory once shown, against a bare Qt window (bare-window) in the same run:
// the two programs are started in turn, round after round (ABBA order), and
// the medians are compared.
//
//   startup_bench --platform offscreen   the offscreen platform; "shown" is told by the shown-probe
//                                        plugin that Qt loads into the program (QT_QPA_GENERIC_PLUGINS)
//   startup_bench --platform xvfb        a private Xvfb; "shown" is seen from outside, by the X server:
//                                        the window mapped, then its first damage (pixels put)
//
// Start-up is the time from just before posix_spawn to the window painted and flushed. Memory is
// VmHWM and VmRSS from /proc/PID/status, read a moment after that. Every program runs with a home,
// settings, class registry and program folder of its own, in a temporary folder.
//
// Other options: --rounds N (15), --warmup N (2), --settle-ms N (250), --summary FILE (appends
// "name|value|unit|floor|ratio|goal" lines for scripts/bench), --probe (under Xvfb, loads the probe
// plugin as well and shows its "painted" beside the X server's, as a cross-check of the two),
// --phases (runs startup_phases as well, the start-up code with a mark after each step, and prints
// how long each step takes).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef BREVIK_HAVE_XCB_DAMAGE
#include <xcb/damage.h>
#include <xcb/xcb.h>
#endif

// Starts the programs one at a time, times them and compares their medians. main builds a Sandbox,
// whose environment variables the programs inherit, and gives a watcher to Measure, which calls
// Run once for each program start. Run spawns the program, waits for signs of a painted window,
// reads its memory while it still lives, then kills it and returns a Sample. The Sandbox must
// exist before the first Run, and the watcher's constructor sets the Qt platform. Failures travel
// to main as exceptions, so the guards on the way still stop what was started.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The monotonic clock is shared by all processes of the machine, so a time stamped inside a
// started program can be subtracted from one taken here.
long long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double Ms(long long ns) { return static_cast<double>(ns) / 1e6; }

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// A file that cannot be opened gives an empty string, which suits its use in error messages.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A started program: its id, and its output going to a log file.
struct Child {
    pid_t pid = -1;
    long long started = 0;
};

// Starts argv[0], which must be a path because posix_spawn does not search PATH. A probeFd of -1
// means no probe pipe; otherwise the program finds the pipe at descriptor 3.
Child Spawn(const std::vector<std::string>& argv, const std::string& log, int probeFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in the order they were added, so stdout must already point at the log when
    // stderr is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The number 3 has to agree with BREVIK_SHOWN_PROBE_FD in UseProbe.
    if (probeFd >= 0) posix_spawn_file_actions_adddup2(&actions, probeFd, 3);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    Child c;
    // Taken after the preparations and before the spawn, so creating the process counts as
    // start-up time but building the argument list does not.
    c.started = Now();
    const int rc = posix_spawn(&c.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) Fail("cannot start " + argv[0] + ": " + std::strerror(rc));
    return c;
}

void Stop(Child& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGKILL);
    int status = 0;
    // A signal can interrupt the wait; without the retry the killed program would stay behind as a
    // zombie.
    while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Marks the child as reaped. A second Stop then does nothing, which matters because the system
    // may give the old id to another process.
    c.pid = -1;
}

// Asks first, so that a server removes its socket and lock file; forces after a second.
void StopGently(Child& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the server still runs. The loop looks up to 100
        // times, 10 ms apart, before Stop kills it.
        if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
            c.pid = -1;
            return;
        }
        usleep(10000);
    }
    Stop(c);
}

// Ends a measured program however its run is left.
struct StopOnExit {
    // A reference and not a copy, so that the guard sees the pid of -1 left by an earlier Stop and
    // does not signal twice.
    Child& child;
    ~StopOnExit() { Stop(child); }
};

// A server this benchmark started, stopped when it goes (also when a constructor throws).
struct OwnedServer : Child {
    // Has to be spelled out, because declaring the copy constructor, even as deleted, takes away
    // the implicit default constructor.
    OwnedServer() = default;
    OwnedServer(const OwnedServer&) = delete;
    OwnedServer& operator=(const OwnedServer&) = delete;
    ~OwnedServer() { StopGently(*this); }
};

// True once the program has ended (it is reaped then, and never signalled again).
bool Exited(Child& c) {
    int status = 0;
    if (c.pid <= 0) return true;
    // Zero (still running) and -1 (the wait failed) both count as not ended, so a caller that
    // polls needs a deadline of its own.
    if (waitpid(c.pid, &status, WNOHANG) != c.pid) return false;
    c.pid = -1;
    return true;
}

int RunToEnd(const std::vector<std::string>& argv, const std::string& log) {
    Child c = Spawn(argv, log, -1);
    int status = 0;
    while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit status and gives -1, which a caller testing for 0
    // treats as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// VmHWM and VmRSS in kB.
std::pair<long, long> Memory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    // A value stays at -1 when its line is missing, as it is once the process has ended and given
    // up its memory.
    long hwm = -1, rss = -1;
    for (std::string line; std::getline(in, line);) {
        // The label is six characters long. atol skips the blanks after it and stops at the unit,
        // so "VmHWM:   51200 kB" gives 51200, which the report shows as 50.0 MB.
        if (line.rfind("VmHWM:", 0) == 0) hwm = std::atol(line.c_str() + 6);
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
    }
    return {hwm, rss};
}

// What one start of one program gave. The times are milliseconds from Child::started, and the
// memory figures are in kB as the kernel reports them.
struct Sample {
    double shownMs = 0;    // offscreen: the Show event; Xvfb: the window mapped
    double paintedMs = 0;  // the first paint flushed (offscreen) or damage seen (Xvfb)
    long hwmKb = 0;
    long rssKb = 0;
    double probePaintedMs = 0;  // Xvfb with --probe: the probe's "painted", as a cross-check
    std::map<std::string, double> marks;  // every line of the probe (and of startup_phases), from the start
};


// One program and the samples of its counted rounds; warm-up runs leave nothing here. main finds
// the programs by their position in the vector.
struct Program {
    std::string label;
    std::string path;
    std::vector<Sample> samples;
};

// The folders every run shares: home, settings, registry, program folder.
class Sandbox {
public:
    Sandbox() {
        // mkdtemp replaces the six X's in place, so it needs a writable string and the name is
        // read back from it afterwards.
        std::string templ = (fs::temp_directory_path() / "brevik-startup-XXXXXX").string();
        if (!mkdtemp(templ.data())) Fail("cannot create a temporary folder");
        root_ = templ;
        for (const char* d : {"home", "config", "data", "registry", "program"}) fs::create_directories(root_ / d);
        mkdir((root_ / "runtime").c_str(), 0700);
        // These change the benchmark's own environment. Spawn passes environ on, so
        // brevik-register below and the measured programs get the same folders.
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        setenv("BREVIK_COM_REGISTRY", (root_ / "registry").c_str(), 1);
        setenv("BREVIK_PROGRAM_DIR", (root_ / "program").c_str(), 1);
        fs::copy_file(BREVIK_SAMPLE_DATABASE, root_ / "program" / "Data.mdb");
        // Registers the library once, before the first measurement, so that its cost falls outside
        // the timings. It must come after BREVIK_COM_REGISTRY is set, or the entry would not go to
        // the sandbox's folder.
        if (RunToEnd({BREVIK_REGISTER, "register", OMBLET_PATH}, Log()) != 0)
            Fail("brevik-register failed: " + ReadFile(Log()));
    }
    ~Sandbox() {
        // The error code form reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // One log for all the runs; Spawn opens it for appending, so their output gathers in it.
    std::string Log() const { return (root_ / "program.log").string(); }
    fs::path Root() const { return root_; }

private:
    fs::path root_;
};

// The lines of the probe plugin: "show NS", "painted NS".
class ProbeLines {
public:
    // Reads what is there; false at the end of the pipe.
    bool ReadFrom(int fd) {
        char chunk[256];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // A read error is treated like the end of the pipe.
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        // One read may hold several lines or stop in the middle of one. From "show 5\npain" this
        // keeps show = 5 and leaves "pain" in the buffer for the next read to complete.
        for (size_t eol; (eol = buffer_.find('\n')) != std::string::npos; buffer_.erase(0, eol + 1)) {
            std::istringstream line(buffer_.substr(0, eol));
            std::string what;
            long long when = 0;
            // A line without a name and a number is dropped, and a repeated name keeps its latest
            // time.
            if (line >> what >> when) seen_[what] = when;
        }
        return true;
    }
    const std::map<std::string, long long>& All() const { return seen_; }
    std::optional<long long> Get(const std::string& what) const {
        const auto it = seen_.find(what);
        return it == seen_.end() ? std::nullopt : std::optional<long long>(it->second);
    }

private:
    std::string buffer_;
    std::map<std::string, long long> seen_;
};

// Turns the probe's absolute clock times into milliseconds since the start: a mark at
// 5,040,000,000 ns for a program started at 5,000,000,000 ns becomes 40.0.
void KeepMarks(Sample& s, const ProbeLines& probe, long long started) {
    for (const auto& [what, when] : probe.All()) s.marks[what] = Ms(when - started);
}

// Takes effect on programs spawned afterwards, through the environment they inherit.
void UseProbe() {
    setenv("QT_PLUGIN_PATH", SHOWN_PROBE_PLUGIN_DIR, 1);
    setenv("QT_QPA_GENERIC_PLUGINS", "brevikshownprobe", 1);
    setenv("BREVIK_SHOWN_PROBE_FD", "3", 1);
}

// "shown" as the probe plugin inside the program tells it.
class ProbeWatcher {
public:
    ProbeWatcher() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        UseProbe();
    }

    // Starts the program and reads its probe pipe until "painted" arrives, the pipe ends, the
    // program ends or 30 seconds pass. Without both marks it returns nothing, which Measure turns
    // into a failure.
    std::optional<Sample> Run(const std::string& path, const std::string& log, int settleMs) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2 failed");
        Child c = Spawn({path}, log, fds[1]);
        StopOnExit guard{c};
        // While this process held the writing end too, the pipe would not end when the program
        // closes its copy or dies.
        close(fds[1]);
        ProbeLines probe;
        const long long deadline = c.started + 30'000'000'000LL;
        while (!probe.Get("painted") && Now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            // Wakes at least every 100 ms, so that a program that ended without a word is noticed
            // long before the deadline.
            if (poll(&p, 1, 100) <= 0) {
                if (Exited(c)) break;
                continue;
            }
            if (!probe.ReadFrom(fds[0])) break;
        }
        close(fds[0]);
        std::optional<Sample> out;
        if (probe.Get("painted") && probe.Get("show")) {
            // The program keeps running during this pause, so the memory figures include what it
            // does just after its first paint. The two times are already fixed and do not grow
            // with it.
            usleep(static_cast<useconds_t>(settleMs) * 1000);
            Sample s;
            s.shownMs = Ms(*probe.Get("show") - c.started);
            s.paintedMs = Ms(*probe.Get("painted") - c.started);
            KeepMarks(s, probe, c.started);
            // Must come before Stop, since the /proc entry goes with the process.
            std::tie(s.hwmKb, s.rssKb) = Memory(c.pid);
            out = s;
        }
        Stop(c);
        return out;
    }
};

#ifdef BREVIK_HAVE_XCB_DAMAGE
// "shown" as a private X server sees it: a top-level window of the program mapped, then damaged.
class XvfbWatcher {
public:
    // Starts the server, learns its display number, points later programs at it and subscribes to
    // window events. The connection then serves all the runs, so the server's own start is in no
    // sample.
    explicit XvfbWatcher(bool probe) : probe_(probe) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2 failed");
        const std::string displayFd = "4";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 4);
        // With -displayfd the server picks a free display itself and writes the number to that
        // descriptor when it is ready, so no number has to be guessed and no delay chosen. The "4"
        // must match the adddup2 above.
        std::vector<std::string> argv = {XVFB_PATH, "-displayfd", displayFd, "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp", "-noreset"};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const int rc = posix_spawn(&xvfb_.pid, XVFB_PATH, &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Leaves the server with the writing end, so the read below sees the end of the pipe if it
        // dies early.
        close(fds[1]);
        if (rc != 0) Fail(std::string("cannot start Xvfb: ") + std::strerror(rc));
        std::string number;
        // Reads byte by byte up to the newline, waiting at most 10 seconds for each. "99\n" ends
        // as "99" after the trimming below, and the display becomes ":99".
        for (char ch; number.find('\n') == std::string::npos;) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0 || read(fds[0], &ch, 1) != 1) break;
            number += ch;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (number.empty()) Fail("Xvfb did not start");
        const std::string display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (probe_) UseProbe();

        conn_ = xcb_connect(display.c_str(), nullptr);
        // xcb_connect returns an object even on failure, so the error has to be asked for, and the
        // object released all the same.
        if (xcb_connection_has_error(conn_)) {
            xcb_disconnect(conn_);
            conn_ = nullptr;
            Fail("cannot connect to Xvfb at " + display);
        }
        // This reply belongs to the connection's cache and must not be freed, unlike the version
        // reply below.
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_damage_id);
        if (!ext || !ext->present) Fail("the X server has no DAMAGE extension");
        // The server gives out extension event numbers at run time, so the number to compare with
        // is its base plus the offset.
        damageEvent_ = ext->first_event + XCB_DAMAGE_NOTIFY;
        // The extension expects a client to negotiate the version before other damage requests.
        // The answer itself is not needed, but waiting for it completes the exchange.
        free(xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        // On the root window this mask reports the creation and mapping of its direct children,
        // which is how Run learns of a program's top-level windows.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        // xcb queues requests on its own side, and this sends them off.
        xcb_flush(conn_);
    }
    ~XvfbWatcher() {
        if (conn_) xcb_disconnect(conn_);
    }

    std::optional<Sample> Run(const std::string& path, const std::string& log, int settleMs) {
        // Without this, late events of the previous program could be taken for signs of the new
        // one.
        Drain();
        int fds[2] = {-1, -1};
        if (probe_ && pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2 failed");
        Child c = Spawn({path}, log, fds[1]);
        StopOnExit guard{c};
        if (fds[1] >= 0) close(fds[1]);
        ProbeLines probe;
        // Holds the damage object of each top-level window seen, and so also serves as the list of
        // windows whose mapping counts.
        std::map<xcb_window_t, xcb_damage_damage_t> damages;
        std::map<xcb_window_t, long long> mapped;
        long long mappedAt = 0, paintedAt = 0;
        const long long deadline = c.started + 30'000'000'000LL;
        // Normally ends at the first damage of a mapped window. With the probe it also waits for
        // "painted", unless the probe's pipe has ended.
        while ((!paintedAt || (fds[0] >= 0 && !probe.Get("painted"))) && Now() < deadline) {
            // Asks xcb before sleeping in poll, because an event may already sit in its queue,
            // where the socket would not show it.
            xcb_generic_event_t* e = xcb_poll_for_event(conn_);
            if (!e) {
                if (xcb_connection_has_error(conn_)) Fail("lost the X connection");
                // Without a probe pipe the second entry holds -1, and poll is told to look at the
                // first one only.
                pollfd p[2] = {{xcb_get_file_descriptor(conn_), POLLIN, 0}, {fds[0], POLLIN, 0}};
                const int ready = poll(p, fds[0] >= 0 ? 2 : 1, 100);
                if (ready <= 0 && Exited(c)) break;
                if (fds[0] >= 0 && (p[1].revents & (POLLIN | POLLHUP)) && !probe.ReadFrom(fds[0])) {
                    close(fds[0]);
                    // The -1 takes the pipe out of the loop condition and out of later polls, and
                    // stops the close after the loop from closing it again.
                    fds[0] = -1;
                }
                continue;
            }
            // The moment this process picks the event up, on the same clock as c.started; the X
            // server's own timestamps are not used.
            const long long at = Now();
            // The top bit marks events sent by another client, so it is masked off to leave the
            // event number.
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e);
                // Override-redirect windows bypass the window manager, as menus and tooltips do,
                // and do not count as the program's window.
                if (ev->parent == root_ && !ev->override_redirect) {
                    const xcb_damage_damage_t d = xcb_generate_id(conn_);
                    // Asked for at creation rather than at mapping, so as to be in place early for
                    // the first drawing. The non-empty level reports when the damaged area stops
                    // being empty; as nothing here clears it, a window does not report over and
                    // over.
                    xcb_damage_create(conn_, d, ev->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(conn_);
                    damages[ev->window] = d;
                }
            } else if (type == XCB_MAP_NOTIFY) {
                auto* ev = reinterpret_cast<xcb_map_notify_event_t*>(e);
                // The first mapping of a known window counts, and mappedAt keeps the earliest of
                // them.
                if (damages.count(ev->window) && !mapped.count(ev->window)) {
                    mapped[ev->window] = at;
                    if (!mappedAt) mappedAt = at;
                }
            } else if (type == damageEvent_) {
                auto* ev = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                // Damage to a window that has not been mapped yet is not taken as painted.
                if (mapped.count(ev->drawable)) paintedAt = at;
            }
            free(e);
        }
        for (const auto& [window, damage] : damages) xcb_damage_destroy(conn_, damage);
        xcb_flush(conn_);
        std::optional<Sample> out;
        if (paintedAt) {
            usleep(static_cast<useconds_t>(settleMs) * 1000);
            Sample s;
            s.shownMs = Ms(mappedAt - c.started);
            s.paintedMs = Ms(paintedAt - c.started);
            // Without the probe the field stays 0, and main prints it only when the probe was
            // asked for.
            if (probe.Get("painted")) s.probePaintedMs = Ms(*probe.Get("painted") - c.started);
            KeepMarks(s, probe, c.started);
            std::tie(s.hwmKb, s.rssKb) = Memory(c.pid);
            out = s;
        }
        if (fds[0] >= 0) close(fds[0]);
        Stop(c);
        return out;
    }

private:
    // Errors for damage objects whose windows went with their program, and any other leftovers.
    void Drain() {
        // The round trip comes first because polling alone would miss what is still on its way
        // from the server.
        Sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) free(e);
    }
    // The server answers in order, so once this cheap request has its reply, the events and errors
    // of earlier requests have arrived too. The reply's content does not matter.
    void Sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    bool probe_;
    OwnedServer xvfb_;   // declared first: it outlives the connection
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
};
#endif

// Sorts its own copy, so the caller's order is kept. {3, 1, 2} gives 2, {4, 1, 2, 3} gives (2 + 3)
// / 2 = 2.5, and an empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Takes the median of one figure over the samples. Columns are reduced separately, so the figures
// in one printed row may come from different rounds.
template <class F>
double MedianOf(const Program& p, F field) {
    std::vector<double> v;
    for (const Sample& s : p.samples) v.push_back(field(s));
    return Median(v);
}

template <class Watcher>
void Measure(Watcher& watcher, std::vector<Program>& programs, const Sandbox& box, int warmup, int rounds,
             int settleMs) {
    // One start of one program. A start without a window ends the whole benchmark, since dropping
    // it would leave the programs with unequal numbers of samples.
    auto once = [&](Program& p, bool keep) {
        std::optional<Sample> s = watcher.Run(p.path, box.Log(), settleMs);
        if (!s) Fail(p.label + " showed no window; its output:\n" + ReadFile(box.Log()));
        if (keep) p.samples.push_back(*s);
    };
    for (int i = 0; i < warmup; ++i)
        for (Program& p : programs) once(p, false);
    // With two programs, rounds 0 and 1 run bare-window, brevik, brevik, bare-window, so a slow
    // drift of the machine weighs on both about equally.
    for (int r = 0; r < rounds; ++r) {
        // ABBA: neither program always goes first.
        if (r % 2 == 0)
            for (auto it = programs.begin(); it != programs.end(); ++it) once(*it, true);
        else
            for (auto it = programs.rbegin(); it != programs.rend(); ++it) once(*it, true);
    }
}

}  // namespace

// Returns 2 for a wrong command line and 1 when the measurement fails. A missed goal is printed
// but still returns 0.
int main(int argc, char** argv) {
    std::string platform = "offscreen", summary;
    bool probeToo = false, phases = false;
    int rounds = 15, warmup = 2, settleMs = 250;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // The limits below also cover text that is no number: atoi gives 0 for it, so "--rounds x"
        // means one round. At least one round is needed, as the phases report reads the first
        // sample.
        if (a == "--platform") platform = value();
        else if (a == "--rounds") rounds = std::max(1, std::atoi(value().c_str()));
        else if (a == "--warmup") warmup = std::max(0, std::atoi(value().c_str()));
        else if (a == "--settle-ms") settleMs = std::max(0, std::atoi(value().c_str()));
        else if (a == "--summary") summary = value();
        else if (a == "--probe") probeToo = true;
        else if (a == "--phases") phases = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--platform offscreen|xvfb] [--rounds N] [--warmup N] [--settle-ms N] "
                         "[--summary FILE] [--probe] [--phases]\n",
                         argv[0]);
            return 2;
        }
    }
    // An ignored signal stays ignored in started programs. One that writes to the probe pipe after
    // the watcher has closed its end then gets an error instead of being killed.
    signal(SIGPIPE, SIG_IGN);

    try {
        // The order matters: the report reads the floor from position 0, the planner from 1 and
        // the phases from 2.
        std::vector<Program> programs = {{"bare-window", BARE_WINDOW_PATH, {}}, {"brevik", BREVIK_PATH, {}}};
        if (phases) {
            programs.push_back({"phases", STARTUP_PHASES_PATH, {}});
            // The report of the steps uses the marks, which arrive through the probe's pipe, so
            // under Xvfb the probe must be on as well.
            probeToo = true;
        }
        Sandbox box;
        const char* shownWord = "show";
        if (platform == "offscreen") {
            ProbeWatcher watcher;
            Measure(watcher, programs, box, warmup, rounds, settleMs);
        } else if (platform == "xvfb") {
#ifdef BREVIK_HAVE_XCB_DAMAGE
            // Lives in this block only, so the X server is stopped before the report is printed.
            XvfbWatcher watcher(probeToo);
            Measure(watcher, programs, box, warmup, rounds, settleMs);
            shownWord = "mapped";
#else
            Fail("built without xcb-damage: the Xvfb measurement is not available");
#endif
        } else {
            Fail("unknown platform " + platform);
        }

        const Program& bare = programs[0];
        const Program& app = programs[1];
        auto painted = [](const Sample& s) { return s.paintedMs; };
        auto shown = [](const Sample& s) { return s.shownMs; };
        auto hwm = [](const Sample& s) { return s.hwmKb / 1024.0; };
        auto rss = [](const Sample& s) { return s.rssKb / 1024.0; };

        std::printf("start-up, %s: %d rounds side by side (ABBA), %d warm-up, medians\n", platform.c_str(), rounds,
                    warmup);
        std::printf("  %-12s %10s %10s %10s %10s %10s\n", "program", shownWord, "painted", "min", "VmHWM", "VmRSS");
        for (const Program* p : {&bare, &app}) {
            double least = 1e30;
            for (const Sample& s : p->samples) least = std::min(least, s.paintedMs);
            std::printf("  %-12s %8.1fms %8.1fms %8.1fms %8.1fMB %8.1fMB", p->label.c_str(), MedianOf(*p, shown),
                        MedianOf(*p, painted), least, MedianOf(*p, hwm), MedianOf(*p, rss));
            if (probeToo && platform == "xvfb")
                std::printf("   (the probe: painted %.1f ms)", MedianOf(*p, [](const Sample& s) { return s.probePaintedMs; }));
            std::printf("\n");
        }
        if (phases) {
            // Each step's end, and its length, from the medians of the marks.
            std::printf("  the start-up code step by step (startup_phases, the program's own RunPlanner):\n");
            std::vector<std::pair<double, std::string>> steps;
            // The names come from the first round's marks; a later round without one of them
            // counts as 0 in its median.
            for (const auto& entry : programs[2].samples.front().marks) {
                const std::string mark = entry.first;
                const double at = MedianOf(programs[2], [&](const Sample& s) {
                    const auto it = s.marks.find(mark);
                    return it == s.marks.end() ? 0.0 : it->second;
                });
                steps.emplace_back(at, mark == "show" ? "(Show event)" : mark == "painted" ? "9-painted" : mark);
            }
            // Orders the steps by their median time; the name decides only between equal times.
            std::sort(steps.begin(), steps.end());
            double before = 0;
            for (const auto& [at, name] : steps) {
                // A step's length is the gap to the step before: ends at 12.0 and 20.0 ms print as
                // +12.0 and +8.0.
                std::printf("    %-16s at %7.1f ms  (+%.1f ms)\n", name.c_str(), at, at - before);
                before = at;
            }
        }
        const double t = MedianOf(app, painted), t0 = MedianOf(bare, painted);
        const double h = MedianOf(app, hwm), h0 = MedianOf(bare, hwm);
        const double m = MedianOf(app, rss), m0 = MedianOf(bare, rss);
        // The start-up goal is a ratio: 120 ms over a floor of 100 ms is 1.20 and meets it, while
        // 140 ms misses it.
        std::printf("  start-up %.1f ms, floor %.1f ms, ratio %.2f (goal <= 1.30)%s\n", t, t0, t / t0,
                    t / t0 <= 1.3 ? "" : "  MISSED");
        // The memory goals look at the difference, and the ratio is there for information: 50 MB
        // over a floor of 43 MB is +7.0 MB and passes, though the ratio is 1.16.
        std::printf("  VmRSS %.1f MB, floor %.1f MB, ratio %.2f, %+.1f MB (goal <= +8 MB)%s\n", m, m0, m / m0, m - m0,
                    m - m0 <= 8 ? "" : "  MISSED");
        std::printf("  VmHWM %.1f MB, floor %.1f MB, ratio %.2f, %+.1f MB (goal <= +8 MB)%s\n", h, h0, h / h0, h - h0,
                    h - h0 <= 8 ? "" : "  MISSED");
        if (!summary.empty()) {
            // Opened for appending, so runs on both platforms can gather in one file; the platform
            // in each name tells their lines apart.
            std::ofstream out(summary, std::ios::app);
            char line[512];
            std::snprintf(line, sizeof line,
                          "start-up to shown (%s)|%.1f|ms|%.1f|x%.2f|<= x1.30\n"
                          "VmRSS once shown (%s)|%.1f|MB|%.1f|x%.2f, %+.1f MB|<= +8 MB\n"
                          "VmHWM once shown (%s)|%.1f|MB|%.1f|x%.2f, %+.1f MB|<= +8 MB\n",
                          platform.c_str(), t, t0, t / t0, platform.c_str(), m, m0, m / m0, m - m0, platform.c_str(),
                          h, h0, h / h0, h - h0);
            out << line;
        }
    } catch (const std::exception& e) {
        // By now the objects of the try block are gone, so the message comes after the cleanup. It
        // already holds the log's text, read before the folder was removed.
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
