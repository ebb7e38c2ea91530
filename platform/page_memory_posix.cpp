#include <sys/mman.h>

#include <new>

#include "page_memory.h"

namespace platform {

void* takePages(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

void givePagesBack(void* pages, std::size_t bytes) noexcept { ::munmap(pages, bytes); }

}  // namespace platform
