// libFuzzer target: any bytes as a macro file. A file that reads is written back, and what
// is written reads as the same macros (what the macro window saves, it loads again).
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "ui/terminal/macros.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const auto read = ui::parseMacroFile(file);
    const auto* macros = std::get_if<ui::Macros>(&read);
    if (!macros) return 0;
    const auto again = ui::parseMacroFile(ui::formatMacroFile(*macros));
    const auto* back = std::get_if<ui::Macros>(&again);
    if (!back || !(*back == *macros)) std::abort();
    return 0;
}
