// Preloaded into verse_writer: the write of the record that holds $ORLINDE_SHIM_MARK stops half-way
// and fails, as on a full disk, and while it hangs there a second writer adds its own verse:
// $ORLINDE_SHIM_WRITER append $ORLINDE_SHIM_FILE $ORLINDE_SHIM_TEXT. The failed write goes on only
// once that writer has finished or found the file locked: the shim, preloaded into it too, says so
// by creating the file $ORLINDE_SHIM_BLOCKED.

#include "shim_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void runsecondwriter()
{
    const char* writer = std::getenv("ORLINDE_SHIM_WRITER");
    const char* file = std::getenv("ORLINDE_SHIM_FILE");
    const char* text = std::getenv("ORLINDE_SHIM_TEXT");
    if (!writer || !file || !text)
        return;
    const std::string blocked = std::string(file) + ".blocked";
    std::string blockedvariable = "ORLINDE_SHIM_BLOCKED=" + blocked;
    char nomark[] = "ORLINDE_SHIM_MARK=";
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "ORLINDE_SHIM_MARK=", 18) != 0)
            environment.push_back(*variable);
    environment.push_back(nomark);
    environment.push_back(blockedvariable.data());
    environment.push_back(nullptr);
    char append[] = "append";
    char* argv[] = {const_cast<char*>(writer), append, const_cast<char*>(file),
                    const_cast<char*>(text), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, writer, nullptr, nullptr, argv, environment.data()) != 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 && access(blocked.c_str(), F_OK) != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    const auto next = shim::real<&::flock>("flock");
    const int result = next(fd, operation);
    const int error = errno;
    const char* blocked = std::getenv("ORLINDE_SHIM_BLOCKED");
    if (result != 0 && error == EWOULDBLOCK && blocked)
        ::close(::open(blocked, O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    errno = error;
    return result;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    const auto next = shim::real<&::write>("write");
    static int failing = -1;
    if (fd == failing) {
        errno = ENOSPC;
        return -1;
    }
    if (failing < 0 && shim::holdsmark(buffer, size)) {
        failing = fd;
        const ssize_t written = next(fd, buffer, size / 2);
        runsecondwriter();
        return written;
    }
    return next(fd, buffer, size);
}
