#pragma once
// A program started by a benchmark, its output read through a pipe.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavlen {

// The demo program's environment in a fresh home: no stored preferences,
// chats or sockets of a real run reach it. `home` must outlive the program.
inline QProcessEnvironment demoEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVLEN_DEMO", "1");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", home.path());
    return env;
}

// A started program whose output is read through a pipe and whose end is
// awaited with wait4, which tells its peak memory over the whole run (QProcess
// reaps its children itself and keeps that to itself).
class Child {
public:
    Child(const QString& program, const QStringList& args, const QStringList& env) {
        int fds[2];
        if (pipe(fds) != 0) return;
        QList<QByteArray> argBytes{program.toLocal8Bit()}, envBytes;
        for (const QString& a : args) argBytes << a.toLocal8Bit();
        for (const QString& e : env) envBytes << e.toLocal8Bit();
        std::vector<char*> argv, envp;
        for (QByteArray& a : argBytes) argv.push_back(a.data());
        for (QByteArray& e : envBytes) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Reads what the program writes until `marker` is in it (true), it ends
    // or `ms` pass without a word (false).
    bool readUntil(const QByteArray& marker, int ms) {
        while (!out.contains(marker))
            if (!readSome(ms)) return false;
        return true;
    }
    // Reads on to the program's end and returns its peak memory in KiB.
    long long waitForEnd(int ms) {
        while (readSome(ms)) {
        }
        rusage usage{};
        int status = 0;
        if (wait4(pid_, &status, 0, &usage) != pid_) return 0;
        pid_ = -1;
        return usage.ru_maxrss;
    }
    QByteArray out;

    // Reads what comes within `ms` at most; false once the program ended
    // or said nothing in that time.
    bool readSome(int ms) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, n);
        return true;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace tavlen
