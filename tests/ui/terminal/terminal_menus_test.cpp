// The terminal's menus as their state makes them: which items are checked, which can be
// chosen, which texts they carry.
#include <gtest/gtest.h>

#include "ui/terminal/terminal_menus.h"
#include "ui/text.h"

namespace {

// Walks the menu depth first: an item is tested before its own submenu, and a submenu before the
// next item, so with a repeated id the first in menu order wins. The result points into the vector
// passed in, which must outlive it. An id found nowhere gives nullptr, which is how the tests tell
// that an item is left out.
const framework::MenuItem* find(const std::vector<framework::MenuItem>& items, int id) {
    for (const auto& item : items) {
        if (item.id == id) return &item;
        if (const auto* inner = find(item.submenu, id)) return inner;
    }
    return nullptr;
}

// When present is false the two flags after it are not compared; the rows write them as false only
// to fill the places.
struct Expect {
    int id;
    bool present, checked, enabled;
    int text = 0;  // when not 0, the item's text
};

// Compares the listed items only, so a menu may hold others without failing.
void expectItems(const std::vector<framework::MenuItem>& items, const std::vector<Expect>& expected, const char* name) {
    for (const Expect& e : expected) {
        const framework::MenuItem* item = find(items, e.id);
        // ASSERT returns from this function, not from the test: a wrong presence skips the rest of
        // this state's items, and the caller's loop goes on with its next state. It also needs the
        // function to return void.
        ASSERT_EQ(item != nullptr, e.present) << name << ", item " << e.id;
        // Null here means the absence was expected, so there is nothing more to compare.
        if (!item) continue;
        EXPECT_EQ(item->checked, e.checked) << name << ", item " << e.id;
        EXPECT_EQ(item->enabled, e.enabled) << name << ", item " << e.id;
        // The expected text is looked up by its id through ui::text, so the check holds no wording
        // of its own. With 0 the text is not compared.
        if (e.text) {
            EXPECT_EQ(item->text, ui::text(e.text)) << name << ", item " << e.id;
        }
    }
}

// Sets a default state against one with nearly everything turned on, so each flag is seen both
// ways. Saving disables ID_SAVE, while logging keeps ID_LOG enabled and changes its text to the
// stop command. ID_RECONNECT can be chosen once the link is lost, and ID_LINE_SETTINGS is in the
// menu only with hasLine.
TEST(TerminalMenus, TheReceiveMenuFollowsTheViewTheFilesAndTheConnection) {
    using namespace ui;
    ReceiveViewSettings hexUtf8;
    hexUtf8.kind = ReceiveViewKind::Hex;
    hexUtf8.encoding = platform::TextEncoding::Utf8;
    hexUtf8.timeStamps = true;
    struct Case {
        const char* name;
        ReceiveMenuState state;
        std::vector<Expect> expected;
    } cases[] = {
        {"a TCP window as it opens",
         {},
         {{ID_VIEW_TEXT, true, true, true},
          {ID_VIEW_HEX, true, false, true},
          {ID_VIEW_TIMES, true, false, true},
          {ID_ENCODING_SYSTEM, true, true, true},
          {ID_ENCODING_UTF8, true, false, true},
          {ID_SAVE, true, false, true},
          {ID_LOG, true, false, true, res::IDS_LOG_START},
          {ID_RECONNECT, true, false, false},
          {ID_AUTO_RECONNECT, true, false, true},
          {ID_LINE_SETTINGS, false, false, false}}},
        {"hex with time stamps in UTF-8, saving and logging, lost, reconnecting by itself, serial",
         {.view = hexUtf8, .saving = true, .logging = true, .lost = true, .autoReconnect = true, .hasLine = true},
         {{ID_VIEW_TEXT, true, false, true},
          {ID_VIEW_HEX, true, true, true},
          {ID_VIEW_TIMES, true, true, true},
          {ID_ENCODING_SYSTEM, true, false, true},
          {ID_ENCODING_UTF8, true, true, true},
          {ID_SAVE, true, false, false},
          {ID_LOG, true, true, true, res::IDS_LOG_STOP},
          {ID_RECONNECT, true, false, true},
          {ID_AUTO_RECONNECT, true, true, true},
          {ID_LINE_SETTINGS, true, false, true}}},
    };
    for (const Case& c : cases) expectItems(receiveMenu(c.state), c.expected, c.name);
}

// The items by protocol have consecutive ids from ID_SEND_BY_FIRST and ID_RECEIVE_BY_FIRST, so + 3
// is the fourth of them. While a file goes out, ID_SEND_FILE becomes the stop command and stays
// enabled even with canSendFile false, and the first send-by-protocol item is gone from the menu.
TEST(TerminalMenus, TheSendMenuFollowsTheOptionsAndTheFileSend) {
    using namespace ui;
    // The line break starts as CR LF, as the first case shows, so Cr here proves that the check
    // mark moves from one item to the other.
    SendOptions crHex;
    crHex.lineBreak = LineBreak::Cr;
    crHex.hex = true;
    crHex.enterSends = true;
    struct Case {
        const char* name;
        SendMenuState state;
        std::vector<Expect> expected;
    } cases[] = {
        {"as it opens",
         {.canSendFile = true},
         {{ID_LINE_CRLF, true, true, true},
          {ID_LINE_CR, true, false, true},
          {ID_ENTER_SENDS, true, false, true},
          {ID_HEX_SEND, true, false, true},
          {ID_LOCAL_ECHO, true, false, true},
          {ID_SEND_FILE, true, false, true, res::IDS_SEND_RAW},
          {ID_SEND_BY_FIRST + 3, true, false, true},
          {ID_RECEIVE_BY_FIRST, true, false, true}}},
        {"the device away: no file can start",
         {.canSendFile = false},
         {{ID_SEND_FILE, true, false, false, res::IDS_SEND_RAW},
          {ID_SEND_BY_FIRST, true, false, false},
          {ID_RECEIVE_BY_FIRST + 3, true, false, false}}},
        {"CR, hex, Enter sends, echo, a file going out to a device away: it can be cancelled",
         {.options = crHex, .localEcho = true, .sendingFile = true, .canSendFile = false},
         {{ID_LINE_CRLF, true, false, true},
          {ID_LINE_CR, true, true, true},
          {ID_ENTER_SENDS, true, true, true},
          {ID_HEX_SEND, true, true, true},
          {ID_LOCAL_ECHO, true, true, true},
          {ID_SEND_FILE, true, false, true, res::IDS_SEND_FILE_STOP},
          {ID_SEND_BY_FIRST, false, false, false}}},
    };
    for (const Case& c : cases) expectItems(sendMenu(c.state), c.expected, c.name);
}

}  // namespace

namespace {

// The items that a key also does show the key after a tab, on both systems' menus.
TEST(TerminalMenus, ItemsShowTheirKeys) {
    using namespace ui;
    // Both menus are kept in variables because the cases below hold references to them and find
    // returns pointers into them.
    const auto receive = receiveMenu(ReceiveMenuState{});
    const auto send = sendMenu(SendMenuState{});
    const struct {
        const std::vector<framework::MenuItem>& menu;
        int id;
        std::u16string key;
    } cases[] = {
        {receive, ID_COPY, u"Ctrl+C"},    {receive, ID_SELECT_ALL, u"Ctrl+A"},   {receive, ID_FIND, u"Ctrl+F"},
        {receive, ID_SAVE, u""},          {send, ID_SEND_CUT, u"Ctrl+X"},        {send, ID_SEND_COPY, u"Ctrl+C"},
        {send, ID_SEND_PASTE, u"Ctrl+V"}, {send, ID_SEND_SELECT_ALL, u"Ctrl+A"}, {send, ID_PACING, u""},
    };
    for (const auto& c : cases) {
        const framework::MenuItem* item = find(c.menu, c.id);
        // Here ASSERT stands in the test's own body, so a missing item ends the whole test before
        // the pointer is used.
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->key, c.key) << c.id;
        // The tab is there only when there is a key: an item with Ctrl+C shows its text, a tab and
        // "Ctrl+C", and one with an empty key shows its text alone.
        EXPECT_EQ(item->shownText(), c.key.empty() ? item->text : item->text + u"\t" + c.key) << c.id;
    }
    // While the keys are the device's, copying and pasting have the keys Linux terminals give them.
    const auto screen = receiveMenu(ReceiveMenuState{.screen = true});
    EXPECT_EQ(find(receive, ID_SCREEN)->key, u"Ctrl+Shift+T");
    // The same item shows Ctrl+C in the default state. With screen set, plain Ctrl+C has to stay
    // free for the device, as the control byte 0x03.
    EXPECT_EQ(find(screen, ID_COPY)->key, u"Ctrl+Shift+C");
    EXPECT_EQ(find(screen, ID_PASTE_TO_DEVICE)->key, u"Ctrl+Shift+V");
    // The paste item belongs to the screen state: found with its key in the line above, absent
    // from the default menu.
    EXPECT_EQ(find(receive, ID_PASTE_TO_DEVICE), nullptr);
}

}  // namespace
