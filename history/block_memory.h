// Memory for a history's blocks. Blocks of one size are cut from slabs taken from the
// system, and a slab goes back to the system once no block of it is held: a cleared
// history gives its memory back, where blocks from the heap would stay with the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace history {

class BlockSource {
  public:
    BlockSource(std::size_t blockSize, std::size_t blocksPerSlab)
        : blockSize_(blockSize), slabSize_(blockSize * blocksPerSlab), next_(slabSize_) {}
    // A new block, its bytes not yet written; throws std::bad_alloc when there is no memory.
    std::shared_ptr<std::uint8_t[]> take();

  private:
    std::size_t blockSize_, slabSize_;
    std::shared_ptr<std::uint8_t[]> slab_;  // the slab blocks are cut from
    std::size_t next_;                      // its next block's offset
};

// Lets go of `blocks` on a thread of its own, later, a few MiB at a time: giving the pages
// of a long history back to the system takes time (about 0.1 s a GiB), which the window's
// thread must not spend, and while pages go back the system makes every thread of the
// process that maps or unmaps memory (a thread ending, say) wait.
void dropElsewhere(std::vector<std::shared_ptr<std::uint8_t[]>> blocks);

}  // namespace history
