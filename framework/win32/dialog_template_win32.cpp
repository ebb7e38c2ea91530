// res/ templates as in-memory extended dialog templates: the dialog's caption, size and
// font, then each control with its system class, styles, text and identifier.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "dialog_window.h"
#include "platform/utf.h"

namespace framework {

namespace {

// Builds the template's bytes front to back. Nothing is inserted between fields unless the caller
// asks for it, so the calls must follow exactly the order in which the dialog manager reads the
// structure.
class TemplateWriter {
  public:
    // Low byte first: word(0x0102) appends 02 01, and dword sends its low half first for the same
    // reason.
    void word(std::uint16_t v) { bytes_.insert(bytes_.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
    void dword(std::uint32_t v) {
        word(std::uint16_t(v));
        word(std::uint16_t(v >> 16));
    }
    void byte(std::uint8_t v) { bytes_.push_back(v); }
    void text(std::u16string_view s) {
        for (char16_t c : s) word(c);
        word(0);
    }
    // Counts from the start of the buffer: 30 bytes grow to 32, and 32 stay 32.
    void alignToDword() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

struct SystemControl {
    const char16_t* className;
    std::uint32_t style;
};

SystemControl systemControl(const res::ControlTemplate& c) {
    const std::uint32_t s = c.style;
    auto has = [s](std::uint32_t flag, std::uint32_t style) { return (s & flag) ? style : 0u; };
    std::uint32_t common = WS_CHILD | ((s & res::kHidden) ? 0u : WS_VISIBLE) | has(res::kTabStop, WS_TABSTOP) |
                           has(res::kBorder, WS_BORDER) | has(res::kVScroll, WS_VSCROLL);
    switch (c.kind) {
        case res::ControlKind::PushButton:
            return {u"Button", common | ((s & res::kDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)};
        case res::ControlKind::Edit:
            return {u"Edit", common | has(res::kCenter, ES_CENTER) | has(res::kPassword, ES_PASSWORD) |
                                 has(res::kReadOnly, ES_READONLY) | has(res::kMultiLine, ES_MULTILINE) |
                                 has(res::kWantReturn, ES_WANTRETURN) | has(res::kAutoHScroll, ES_AUTOHSCROLL) |
                                 has(res::kAutoVScroll, ES_AUTOVSCROLL)};
        case res::ControlKind::Static:
            return {u"Static", common | ((s & res::kCenter) ? SS_CENTER : SS_LEFT)};
        case res::ControlKind::GroupBox:
            return {u"Button", common | BS_GROUPBOX};
        case res::ControlKind::ListView:
            return {u"SysListView32", common | LVS_REPORT | has(res::kShowSelAlways, LVS_SHOWSELALWAYS)};
        case res::ControlKind::RowView:
            registerRowViewClass();
            return {u"VxRowView", common | WS_VSCROLL | WS_HSCROLL};
        case res::ControlKind::CheckBox:
            return {u"Button", common | BS_AUTOCHECKBOX};
        case res::ControlKind::ComboBox:
            return {u"ComboBox", common | has(res::kDropDownList, CBS_DROPDOWNLIST) |
                                     has(res::kDropDown, CBS_DROPDOWN | CBS_AUTOHSCROLL) | has(res::kSort, CBS_SORT)};
    }
    return {u"Static", common};
}

}  // namespace

std::vector<std::uint8_t> win32DialogTemplate(const res::DialogTemplate& t) {
    TemplateWriter w;
    // A caption and no system menu: no close box, no minimise or maximise box.
    const std::uint32_t style =
        DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | (t.visibleAtCreation ? WS_VISIBLE : 0u);
    w.word(1);       // dlgVer
    w.word(0xFFFF);  // signature: the extended form
    w.dword(0);      // helpID
    w.dword(t.appWindow ? WS_EX_APPWINDOW : 0u);
    w.dword(style);
    w.word(std::uint16_t(t.controls.size()));
    w.word(0);  // x, y: the window centres itself when it opens
    w.word(0);
    w.word(std::uint16_t(t.width));
    w.word(std::uint16_t(t.height));
    w.word(0);  // no menu
    w.word(0);  // the dialog class
    w.text(platform::utf8ToUtf16(t.caption));
    w.word(std::uint16_t(t.pointSize));
    w.word(FW_NORMAL);
    w.byte(0);  // not italic
    w.byte(DEFAULT_CHARSET);
    w.text(platform::utf8ToUtf16(t.fontFace));
    for (const auto& c : t.controls) {
        w.alignToDword();
        const SystemControl sc = systemControl(c);
        w.dword(0);  // helpID
        w.dword(0);  // extended style
        w.dword(sc.style);
        w.word(std::uint16_t(c.x));
        w.word(std::uint16_t(c.y));
        w.word(std::uint16_t(c.width));
        w.word(std::uint16_t(c.height));
        w.dword(std::uint32_t(c.id));  // -1 stays 0xFFFFFFFF, "no identifier"
        w.text(sc.className);
        w.text(platform::utf8ToUtf16(c.text));
        w.word(0);  // no creation data
    }
    return w.take();
}

}  // namespace framework
