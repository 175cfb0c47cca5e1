#pragma once

// What the shims preloaded into verse_writer share: the C library's own function behind each one
// they stand in for, and the settings the tests give them in the environment.

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace shim {

// The C library's own `name`, of the type of the shim's `function` that stands in for it: looked
// up once, by each shim for itself, as another may be preloaded beside it.
namespace {
template <auto function> auto real(const char* name)
{
    static const auto found = reinterpret_cast<decltype(function)>(dlsym(RTLD_NEXT, name));
    return found;
}
} // namespace

// The environment's value for `name`; empty when it has none.
inline std::string_view setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether `buffer` holds $ORLINDE_SHIM_MARK, by which a test names the write to meddle with.
inline bool holdsmark(const void* buffer, std::size_t size)
{
    const std::string_view mark = setting("ORLINDE_SHIM_MARK");
    return !mark.empty() && memmem(buffer, size, mark.data(), mark.size());
}

} // namespace shim
