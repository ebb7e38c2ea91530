// Memory taken from the system in whole pages, and given back to it when freed (memory
// from the heap stays with the process once freed). Pages read as zeros until written.
#pragma once

#include <cstddef>

namespace platform {

// `bytes` of pages; throws std::bad_alloc when the system has none.
void* takePages(std::size_t bytes);
// Gives back pages that takePages gave, of the same size.
void givePagesBack(void* pages, std::size_t bytes) noexcept;

}  // namespace platform
