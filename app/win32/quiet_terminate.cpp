// The C++ library's own handler for an exception nothing caught writes the exception's type to
// the standard error stream, demangled, which a windowed program does not have: with the
// demangler and the formatted output it needs it is a quarter of orlinde.exe. Every failure the
// program expects is reported in a message box before it gets that far (Desktop::run), so this
// one just ends the program, as the library's would after printing.

#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    std::abort();
}

} // namespace __gnu_cxx
