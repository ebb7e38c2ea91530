// The terminal screen through the window: switched on by its key, it shows what a
// full-screen program draws and answers its queries; the keys go straight to the device
// through the real keyboard path (Ctrl+C as 0x03, Escape without ending the window, Enter
// as CR), Ctrl+Shift+C copies, and Shift+PgUp goes back to the history.
#include <mutex>

#include "terminal_fixture.h"

namespace terminal_tests {

class TerminalScreen : public TerminalWindow {};

namespace {

using framework::kCtrl;
using framework::kShift;

// What the device receives, read on a thread of its own.
class DeviceReader {
  public:
    explicit DeviceReader(LoopbackPeer& peer)
        : thread_([this, &peer] {
              while (!stop_) {
                  const std::string got = peer.readSome(4096, 20);
                  std::lock_guard lock(mutex_);
                  bytes_ += got;
              }
          }) {}
    ~DeviceReader() {
        stop_ = true;
        thread_.join();
    }
    std::string bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

  private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string bytes_;
    std::thread thread_;
};

}  // namespace

TEST_F(TerminalScreen, KeysGoStraightToTheDeviceAndTheScreenAnswersItsQueries) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::string sent;
    bool openAfterEscape = false, backToHistory = false;
    std::u16string shownRow, copied;
    std::optional<DeviceReader> reader;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        reader.emplace(peer);
        auto device = [&reader](std::string expected) {
            return [&reader, expected] { return reader && reader->bytes() == expected; };
        };
        runSteps({
            {[&t] { return !terminal(t).connecting(); },
             [&t] { pressKey(t, res::IDC_RECEIVE_BOX, Key::T, kCtrl | kShift); }},
            {[&t] { return terminal(t).pane().showsScreen(); },
             [&] { peer.send("boot\r\n\x1b[2J\x1b[Hhello\x1b[3;5Hworld\x1b[6n"); }},
            {device("\x1b[3;10R"),
             [&] {
                 shownRow = terminal(t).textInSight();
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::C, kCtrl);
             }},
            {device("\x1b[3;10R\x03"), [&t] { pressKey(t, res::IDC_RECEIVE_BOX, Key::Escape); }},
            {device("\x1b[3;10R\x03\x1b"),
             [&] {
                 openAfterEscape = t.IsWindowVisible();
                 typeText(t, res::IDC_RECEIVE_BOX, u"ls\n");
             }},
            {device("\x1b[3;10R\x03\x1bls\r"),
             [&] {
                 framework::RowView(t, res::IDC_RECEIVE_BOX).select({0, 0}, {0, 5});
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::C, kCtrl | kShift);
             }},
            {[] { return framework::testing::clipboardText() == u"hello"; },
             [&] {
                 copied = framework::testing::clipboardText();
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::PageUp, kShift);
             }},
            {[&t] { return !terminal(t).pane().showsScreen(); },
             [&] {
                 backToHistory = true;
                 sent = reader->bytes();
                 reader.reset();
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    reader.reset();
    EXPECT_EQ(shownRow.substr(0, 18), u"hello\r\n\r\n    world");
    EXPECT_EQ(sent, "\x1b[3;10R\x03\x1bls\r") << "the cursor's position, Ctrl+C, Escape, and a line typed";
    EXPECT_TRUE(openAfterEscape) << "Escape is the device's, not the window's";
    EXPECT_EQ(copied, u"hello");
    EXPECT_TRUE(backToHistory);
    EXPECT_TRUE(messages.empty());
}

// Shown after a full-screen program has started, the screen takes up the history from the
// program's clear of the screen, as a terminal open all along shows it; a query among those
// bytes is not answered again.
TEST_F(TerminalScreen, ShownLateItTakesUpTheHistoryFromTheLastClear) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::u16string shown;
    std::string answered = "?";
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        const std::string before = "old line\r\n\x1b[6n" + std::string(100000, 'x') + "\x1b[2J\x1b[Hmenu\x1b[3;2Hitem";
        peer.send(before);
        runSteps({
            {[&t, size = before.size()] { return terminal(t).receivedHistory().size() == size; },
             [&t] { t.command(terminalDialog::ID_SCREEN); }},
            {[&t] { return terminal(t).textInSight().starts_with(u"menu"); },
             [&] {
                 shown = terminal(t).textInSight();
                 answered = peer.readSome(100, 300);
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_EQ(shown.substr(0, 13), u"menu\r\n\r\n item");
    EXPECT_EQ(answered, "") << "the query before the clear was not answered";
}

// The face and the zoom: Ctrl+plus and Ctrl+minus in the view change the rows in sight (and
// the screen's size with them), Ctrl+0 brings the size back, and フォント… sets the face.
TEST_F(TerminalScreen, TheFontAndZoomChangeTheRowsInSightAndTheScreensSize) {
    EchoPeer peer;
    peer.start();
    int rowsBefore = 0, rowsLarger = 0, rowsAgain = 0, screenRows = 0, columnsInSight = 0, screenColumns = 0;
    int heightBefore = 0, heightLarger = 0, columnsBefore = 0;
    framework::RowFont before, larger, chosen;
    ScopedHook font(terminalDialog::chooseFont,
                    decltype(terminalDialog::chooseFont)([](framework::CDialog&, const framework::RowFont& f) {
                        return std::optional<framework::RowFont>(framework::RowFont{f.family, 20});
                    }));
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        const framework::RowView view(t, res::IDC_RECEIVE_BOX);  // (a handle: copied into the steps)
        rowsBefore = view.rowsInSight();
        heightBefore = view.rowHeight();
        columnsBefore = view.columnsInSight();
        before = view.rowFont();
        runSteps({
            {[] { return true; },
             [&t] {
                 t.command(terminalDialog::ID_SCREEN);
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::Plus, kCtrl);
             }},
            {[view, &heightBefore] { return view.rowHeight() > heightBefore; },
             [&, view] {
                 heightLarger = view.rowHeight();
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::Plus, kCtrl);
             }},
            {[view, &heightLarger] { return view.rowHeight() > heightLarger; },
             [&, view] {
                 larger = view.rowFont();
                 rowsLarger = view.rowsInSight();
                 heightLarger = view.rowHeight();
                 screenRows = terminal(t).pane().screen()->rows();
                 columnsInSight = view.columnsInSight();
                 screenColumns = terminal(t).pane().screen()->columns();
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::Zero, kCtrl);
             }},
            {[view, &heightBefore] { return view.rowHeight() == heightBefore; },
             [&, view] {
                 rowsAgain = view.rowsInSight();
                 t.command(terminalDialog::ID_FONT);
                 chosen = view.rowFont();
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_GT(heightLarger, heightBefore);
    EXPECT_LE(rowsLarger, rowsBefore);
    EXPECT_LT(columnsInSight, columnsBefore) << "fewer rows and columns in sight";
    EXPECT_EQ(rowsAgain, rowsBefore);
    EXPECT_EQ(screenRows, rowsLarger) << "the screen is the view's size";
    EXPECT_EQ(screenColumns, columnsInSight);
    EXPECT_EQ(larger.family, before.family);
    EXPECT_EQ(chosen.points, 20);
#ifndef _WIN32
    EXPECT_EQ(before.family, u"Noto Sans Mono CJK JP") << "the project installs it";
#endif
    peer.finish();
}

}  // namespace terminal_tests
