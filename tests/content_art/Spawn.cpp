/*
 * Runs a program to its end and returns its exit status, discarding its standard output. Error
 * output goes to a temporary file that is read only after the program has ended, so a long message
 * cannot block it as a full pipe would. The result is -1 for an empty argv, a failed start or an
 * end by signal.
 */
#include "tests/content_art/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

extern char** environ;

int Spawn::Run(const std::vector<std::string>& argv, std::string* stderrText) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument list must end in a null pointer; the others point into argv's strings, which
    // outlive the call.
    args.push_back(nullptr);

    char errPath[] = "/tmp/bp_spawn_err_XXXXXX";
    int errFd = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waits only if the start succeeded, since pid is meaningless otherwise.
    bool exited = rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    if (errFd >= 0) {
        close(errFd);
        if (stderrText) {
            std::ifstream in(errPath);
            stderrText->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::remove(errPath);
    }
    return exited ? WEXITSTATUS(status) : -1;
}
