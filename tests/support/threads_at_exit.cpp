#include "support/threads_at_exit.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::string taskName(long id) {
    const std::string path = "/proc/self/task/" + std::to_string(id) + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::string name(buffer, n > 0 ? size_t(n) : 0);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// Long enough for a thread on its way out on a machine loaded many times
// over; only a thread that stays costs it (the test of this check shortens
// it).
int exitWaitMs() {
    const char* given = std::getenv("TAVLEN_THREADS_EXIT_WAIT_MS");
    return given && *given ? std::atoi(given) : 20000;
}

void waitForThreadsAtExit() {
    const std::vector<ThreadSeen> staying = threadsStaying(exitWaitMs());
    if (staying.empty()) return;
    const std::string line = "threads still running at exit: " + threadList(staying) +
                             "\n(a test program ends with its main thread alone: end the thread, or the object that"
                             " owns it, before the application goes)\n";
    // The leak checker would stop those threads next; the program fails
    // here, naming them, instead.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(1);
}

}  // namespace

std::vector<ThreadSeen> threadsNow() {
    std::vector<ThreadSeen> threads;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return threads;
    const long self = long(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end) continue;
        ThreadSeen seen{id, taskName(id)};
        if (id == self)
            threads.insert(threads.begin(), std::move(seen));
        else
            threads.push_back(std::move(seen));
    }
    ::closedir(dir);
    return threads;
}

std::vector<ThreadSeen> threadsStaying(int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        std::vector<ThreadSeen> others = threadsNow();
        if (!others.empty() && others.front().id == long(::getpid())) others.erase(others.begin());
        if (others.empty() || std::chrono::steady_clock::now() >= until) return others;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string threadList(const std::vector<ThreadSeen>& threads) {
    std::string out;
    for (const ThreadSeen& t : threads) {
        if (!out.empty()) out += ", ";
        out += t.name + " (" + std::to_string(t.id) + ")";
    }
    return out;
}

void checkThreadsAtExit() {
    // Handlers run in the reverse of the order they were registered in:
    // Qt's globals made after this (its D-Bus connection thread among them)
    // end first, and the leak checker's, registered as the process started,
    // runs after.
    std::atexit(waitForThreadsAtExit);
}
