#include "program.h"

#include <csignal>

int main(int argc, char* argv[])
{
#ifdef SIGXFSZ
    // Under a limit on the size of the files it may write (ulimit -f), the system would end the
    // program at a write beyond it. Ignored, the write fails instead, and an Add says why.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return runprogram(argc, argv);
}
