// Preloaded into verse_writer: the write of the record that holds $ORLINDE_SHIM_MARK stops half-way
// and fails, as on a full disk, and while it hangs there a second writer adds its own verse:
// $ORLINDE_SHIM_WRITER append $ORLINDE_SHIM_FILE $ORLINDE_SHIM_TEXT. The failed write goes on only
// once that writer has finished or waits for the lock on the file.

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

bool waitsforlock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    const std::string waiter = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(waiter) != std::string::npos)
            return true;
    return false;
}

void runsecondwriter()
{
    const char* writer = std::getenv("ORLINDE_SHIM_WRITER");
    const char* file = std::getenv("ORLINDE_SHIM_FILE");
    const char* text = std::getenv("ORLINDE_SHIM_TEXT");
    if (!writer || !file || !text)
        return;
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0)
            environment.push_back(*variable);
    environment.push_back(nullptr);
    char append[] = "append";
    char* argv[] = {const_cast<char*>(writer), append, const_cast<char*>(file),
                    const_cast<char*>(text), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, writer, nullptr, nullptr, argv, environment.data()) != 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 && !waitsforlock(pid) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    static int failing = -1;
    if (fd == failing) {
        errno = ENOSPC;
        return -1;
    }
    const char* mark = std::getenv("ORLINDE_SHIM_MARK");
    if (failing < 0 && mark && *mark && memmem(buffer, size, mark, std::strlen(mark))) {
        failing = fd;
        const ssize_t written = real(fd, buffer, size / 2);
        runsecondwriter();
        return written;
    }
    return real(fd, buffer, size);
}
