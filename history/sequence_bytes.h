// A history's bytes as the reader of escape sequences (vt/parser.h) takes them, a character
// at a time in an encoding's form, without decoding: beyond ASCII the reader only asks
// whether a character is a C1 control, so that is all that is told. Used to follow the
// reader's state over bytes at the speed of a scan (outside a sequence only ESC or a C1
// control begins one), and to find text with the sequences between its characters skipped.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "history/receive_history.h"
#include "platform/locale_codec.h"

namespace history {

class SequenceBytes {
  public:
    explicit SequenceBytes(platform::TextEncoding encoding);

    // The character at `o` as the reader takes it (U+FFFD for any beyond ASCII that is no
    // C1 control) and its bytes, none at or past `to`.
    std::pair<char32_t, std::size_t> at(const ReceiveHistory& h, std::uint64_t o, std::uint64_t to) const;
    // Whether a byte may begin a sequence outside one: ESC, or the first byte of a C1
    // control in the form.
    bool mayBegin(std::uint8_t b) const { return begins_[b]; }
    // The first byte from `o` on, before `to`, that may begin a sequence (`to` when none).
    std::uint64_t nextMayBegin(const ReceiveHistory& h, std::uint64_t o, std::uint64_t to) const;

  private:
    platform::ByteForm form_;
    std::array<bool, 256> c1_{};      // in a one-byte form: the bytes that are C1 controls
    std::array<bool, 256> begins_{};  // ESC, and the first bytes of C1 controls
};

}  // namespace history
