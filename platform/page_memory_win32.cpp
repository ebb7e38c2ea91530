#include <windows.h>

#include <new>

#include "page_memory.h"

namespace platform {

void* takePages(std::size_t bytes) {
    void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    return p;
}

void givePagesBack(void* pages, std::size_t) noexcept { ::VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace platform
