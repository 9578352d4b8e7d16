// Runs a piece of a test in a child process under an alarm, so that a call
// that blocks (on a FIFO, say) or loops fails the test instead of hanging
// the run.
#ifndef KXKERNEL_TESTS_CHILD_PROCESS_H
#define KXKERNEL_TESTS_CHILD_PROCESS_H

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

namespace kxtest {

// Empty when body returned true in the child within the time; otherwise
// what went wrong.
inline std::string runInChild(const std::function<bool()> &body, unsigned seconds = 300) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::alarm(seconds);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return "wait failed";
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "the child was still running after " + std::to_string(seconds) + " s"
                                           : "the child ended by signal " + std::to_string(WTERMSIG(status));
    return WEXITSTATUS(status) == 0 ? std::string() : "a check failed in the child";
}

} // namespace kxtest

#endif
