/*
 * Each builder reads a state struct and returns a fresh list of framework::MenuItem; nothing is
 * kept between calls, so a menu is as current as the state passed in. The fixed items are laid
 * down first, and those that depend on the state are chosen in place, appended or inserted
 * afterwards. Check marks, enabled flags and key texts come from the same state. Helpers build the
 * submenus from the choice tables, the recent sends and the protocols, numbering the last two from
 * a first command, so the ranges in terminal_ids.h have to keep pace with them.
 */
#include "ui/terminal/terminal_menus.h"

#include "transfer/transfer.h"
#include "ui/text.h"

#include <algorithm>

namespace ui {

namespace {

using Item = framework::MenuItem;

// A menu's items for a table of choices, the current one checked.
template <class T, std::size_t N>
std::vector<Item> choiceItems(const Choice<T> (&choices)[N], T current) {
    std::vector<Item> items;
    // The check mark comes from comparing values, so a current value that is not in the table
    // leaves the whole submenu unchecked.
    for (const auto& [command, text, value] : choices)
        items.push_back(Item::command(command, ui::text(text), value == current));
    return items;
}

}  // namespace

// The order of the items is the order on screen. The block up to the separator after automatic
// reconnection is there in every state; sharing, macro buttons, pasting and the serial line follow
// from the flags.
std::vector<framework::MenuItem> receiveMenu(const ReceiveMenuState& s) {
    const bool textView = s.view.kind == ReceiveViewKind::Text;
    // Either state alone gives the keys to the device. Copy then shows Ctrl+Shift+C, find shows no
    // key, and the paste item is added further down.
    const bool keysToDevice = s.screen || s.directInput;
    std::vector<Item> items{
        Item::command(ID_VIEW_TEXT, ui::text(res::IDS_VIEW_TEXT), textView),
        Item::command(ID_VIEW_HEX, ui::text(res::IDS_VIEW_HEX), !textView),
        Item::command(ID_VIEW_TIMES, ui::text(res::IDS_VIEW_TIMES), s.view.timeStamps),
        Item::command(ID_VIEW_ESCAPES, ui::text(res::IDS_VIEW_ESCAPES), s.view.escapes),
        Item::sub(ui::text(res::IDS_ENCODING), choiceItems(kEncodings, s.view.encoding)),
        Item::separator(),
        Item::command(ID_SCREEN, ui::text(res::IDS_SCREEN), s.screen).withKey(u"Ctrl+Shift+T"),
        Item::command(ID_DIRECT_INPUT, ui::text(res::IDS_DIRECT_INPUT), s.directInput),
        Item::command(ID_BACKSPACE_BS, ui::text(res::IDS_BACKSPACE_BS), s.backspaceBs),
        Item::command(ID_FONT, ui::text(res::IDS_FONT)),
        Item::separator(),
        // While the keys are the device's, Ctrl+C is its; copying moves, as in Linux terminals.
        Item::command(ID_COPY, ui::text(res::IDS_COPY)).withKey(keysToDevice ? u"Ctrl+Shift+C" : u"Ctrl+C"),
        Item::command(ID_SELECT_ALL, ui::text(res::IDS_SELECT_ALL)).withKey(u"Ctrl+A"),
        Item::command(ID_FIND, ui::text(res::IDS_FIND)).withKey(keysToDevice ? u"" : u"Ctrl+F"),
        Item::separator(),
        Item::command(ID_SAVE, ui::text(res::IDS_SAVE_RECEIVED), false, !s.saving),
        Item::command(ID_LOG, ui::text(s.logging ? res::IDS_LOG_STOP : res::IDS_LOG_START), s.logging),
        Item::separator(),
        Item::command(ID_RECONNECT, ui::text(res::IDS_RECONNECT), false, s.lost),
        Item::command(ID_AUTO_RECONNECT, ui::text(res::IDS_AUTO_RECONNECT), s.autoReconnect),
        Item::separator(),
    };
    // Sharing swaps the items rather than disabling them: a served link offers copying its name
    // and ending, an unserved one the ways to start. Serving on the network is offered without a
    // condition, serving as a port only with canShareAsPort.
    if (s.sharing) {
        items.push_back(Item::command(ID_SHARE_COPY_NAME, ui::text(res::IDS_SHARE_COPY_NAME)));
        items.push_back(Item::command(ID_SHARE_END, ui::text(res::IDS_SHARE_END)));
    } else {
        if (s.canShareAsPort) items.push_back(Item::command(ID_SHARE_AS_PORT, ui::text(res::IDS_SHARE_AS_PORT)));
        items.push_back(Item::command(ID_SHARE_ON_NETWORK, ui::text(res::IDS_SHARE_ON_NETWORK)));
    }
    items.insert(items.end(), {
                                  Item::separator(),
                                  Item::command(ID_MACRO_BUTTONS, ui::text(res::IDS_MACRO_BUTTONS), s.macroButtons),
                              });
    if (keysToDevice) {  // after すべて選択
        // The search cannot fail, as ID_SELECT_ALL is in the fixed block above, so at + 1 is a
        // valid place to insert. Taking that item out, or making it conditional, would need a
        // check for end() here.
        const auto at = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.id == ID_SELECT_ALL; });
        items.insert(at + 1,
                     Item::command(ID_PASTE_TO_DEVICE, ui::text(res::IDS_PASTE_TO_DEVICE)).withKey(u"Ctrl+Shift+V"));
    }
    // These three items exist for a serial window alone. The break item stays visible but disabled
    // while canBreak is false.
    if (s.hasLine) {
        items.push_back(Item::separator());
        items.push_back(Item::command(ID_LINE_SETTINGS, ui::text(res::IDS_LINE_SETTINGS)));
        items.push_back(Item::command(ID_MODEM_LINES, ui::text(res::IDS_MODEM_LINES), s.modemLines));
        items.push_back(Item::command(ID_SEND_BREAK, ui::text(res::IDS_SEND_BREAK), false, s.canBreak));
    }
    return items;
}

// The loop lets the label reach 41 units, one more than is kept, which is how a longer text is
// told from one that just fits: 40 units come back whole, while 41 or more become the first 40 and
// "…". A very long send is not walked to its end.
std::u16string recentSendLabel(const std::u16string& text) {
    constexpr std::size_t kLongest = 40;
    std::u16string label;
    for (std::size_t i = 0; i < text.size() && label.size() <= kLongest; ++i) {
        // Skipping the CR of a CR LF pair leaves its LF to give the one mark: "a\r\nb" becomes
        // "a↵b", while "a\n\nb" keeps both breaks as "a↵↵b".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        label += (text[i] == u'\r' || text[i] == u'\n') ? u'↵' : text[i];
    }
    if (label.size() > kLongest) label = label.substr(0, kLongest) + u"…";
    return label;
}

namespace {

// 送信履歴: a submenu of the recent sends, or the item alone and disabled while there are none.
Item recentItems(const std::vector<std::u16string>& sends) {
    std::vector<Item> items;
    // The range bounds the list: 40200 to 40219 holds 20 sends, and a twenty-first is left out
    // rather than given a number beyond it. The command minus ID_SEND_RECENT_FIRST is the send's
    // index in the vector.
    for (std::size_t i = 0; i < sends.size() && ID_SEND_RECENT_FIRST + int(i) <= ID_SEND_RECENT_LAST; ++i)
        items.push_back(Item::command(ID_SEND_RECENT_FIRST + int(i), recentSendLabel(sends[i])));
    if (items.empty()) return Item::command(ID_SEND_RECENT_FIRST, ui::text(res::IDS_RECENT_SENDS), false, false);
    return Item::sub(ui::text(res::IDS_RECENT_SENDS), std::move(items));
}

// The text with "…" names a command; here it titles a submenu. The mark is a single UTF-16 unit,
// so one pop_back removes it, and a text without it comes back unchanged.
std::u16string withoutEllipsis(std::u16string text) {
    if (!text.empty() && text.back() == u'…') text.pop_back();
    return text;
}

// ファイル送信 and ファイル受信: そのまま (a raw send, when `raw`), then the protocols.
std::vector<Item> protocolItems(int raw, int first, bool enabled) {
    // A `raw` of 0 means no raw item, as the receive submenu passes it.
    std::vector<Item> items;
    if (raw) items.push_back(Item::command(raw, ui::text(res::IDS_SEND_RAW), false, enabled));
    // The loop index is both the protocol's value and the offset of its command, so
    // transfer::Protocol's order and the four numbers of each ID range must change together with
    // this count.
    for (int i = 0; i < 4; ++i) {
        const char* title = transfer::protocolTitle(static_cast<transfer::Protocol>(i));
        items.push_back(Item::command(first + i, platform::utf8ToUtf16(title) + u"…", false, enabled));
    }
    return items;
}

}  // namespace

// ID_SEND_FILE has two roles: while a file goes out it is a single item that stops it, otherwise
// it is the raw send inside the submenu. Whoever handles the command has to tell them apart by
// whether a send is running. canSendFile enables the items of both the send and the receive
// submenu.
std::vector<framework::MenuItem> sendMenu(const SendMenuState& s) {
    const SendOptions& o = s.options;
    return {
        Item::sub(ui::text(res::IDS_LINE_BREAK), choiceItems(kLineBreaks, o.lineBreak)),
        Item::command(ID_ENTER_SENDS, ui::text(res::IDS_ENTER_SENDS), o.enterSends),
        Item::command(ID_HEX_SEND, ui::text(res::IDS_HEX_SEND), o.hex),
        Item::command(ID_LOCAL_ECHO, ui::text(res::IDS_LOCAL_ECHO), s.localEcho),
        Item::command(ID_PACING, ui::text(res::IDS_PACING), s.paced),
        Item::separator(),
        s.sendingFile ? Item::command(ID_SEND_FILE, ui::text(res::IDS_SEND_FILE_STOP))
                      : Item::sub(withoutEllipsis(ui::text(res::IDS_SEND_FILE)),
                                  protocolItems(ID_SEND_FILE, ID_SEND_BY_FIRST, s.canSendFile)),
        Item::sub(ui::text(res::IDS_RECEIVE_FILES), protocolItems(0, ID_RECEIVE_BY_FIRST, s.canSendFile)),
        recentItems(s.recentSends),
        Item::sub(ui::text(res::IDS_MACROS), {Item::command(ID_MACRO_WINDOW, ui::text(res::IDS_MACRO_WINDOW)),
                                              Item::command(ID_MACROS_LOAD, ui::text(res::IDS_MACROS_LOAD)),
                                              Item::command(ID_MACROS_SAVE, ui::text(res::IDS_MACROS_SAVE))}),
        Item::separator(),
        Item::command(ID_SEND_CUT, ui::text(res::IDS_CUT)).withKey(u"Ctrl+X"),
        Item::command(ID_SEND_COPY, ui::text(res::IDS_COPY)).withKey(u"Ctrl+C"),
        Item::command(ID_SEND_PASTE, ui::text(res::IDS_PASTE)).withKey(u"Ctrl+V"),
        Item::command(ID_SEND_SELECT_ALL, ui::text(res::IDS_SELECT_ALL)).withKey(u"Ctrl+A"),
    };
}

}  // namespace ui
