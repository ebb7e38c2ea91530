// The receive side under the loads that hurt it, printed, never pass/fail: each case runs
// in one terminal window (Linux: Qt, offscreen; Windows: Win32 under Wine) against a peer
// on loopback, and prints the longest pause of the window's event loop meanwhile (ticks
// every 5 ms) and how many pauses were over 50 ms.
//   - a row wider than the view among short rows, then nothing for a second;
//   - an automatic reply whose pattern is every byte of the stream, with the local echo;
//   - the find bar open on "ERROR" while short lines flood in;
//   - the filter on text without line breaks, in the Shift_JIS view over "A"s, and with
//     a 512-byte pattern over a run of its byte;
//   - a filter of two rows, one at each end of a long history, while the device talks;
//   - a flood of bare LF, and one of "xx" CR LF lines;
//   - view switches (time stamps, Shift_JIS, hex, text) after a long history and during
//     one, and each switch's own time;
//   - 全て選択 and コピー of a long history (refused: too large) and of 60 MB (it fits);
//   - a press and ten moves of the mouse at the end of 1023-character rows, scrolled across.
// `megabytes` sets the floods' size (the long history is five times it).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/message_box.h"
#include "framework/testing.h"
#include "link_fixtures.h"
#include "terminal_driver.h"
#include "ui/terminal/macros.h"
#include "ui/terminal/terminal_dialog.h"

namespace bench {

namespace attacks {

using Clock = std::chrono::steady_clock;
inline double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Case {
    std::string name;
    std::function<void(terminalDialog&)> setUp;                // before the stream
    std::function<std::string()> stream;                       // what the device sends
    std::function<void(terminalDialog&)> after;                // once the stream is in (may add work)
    std::function<void(terminalDialog&)> tearDown;             // back to the plain window
    std::function<void(testing_support::LoopbackPeer&)> talk;  // the device, after its stream
};

inline std::string repeated(const std::string& piece, std::size_t size) {
    std::string out;
    out.reserve(size + piece.size());
    while (out.size() < size) out += piece;
    out.resize(size);
    return out;
}

inline void openFilter(terminalDialog& t, const std::u16string& text, bool filter) {
    t.command(terminalDialog::ID_FIND);
    framework::EditBox(t, res::IDC_FIND_TEXT).setText(text);
    if (filter && !t.IsDlgButtonChecked(res::IDC_FIND_FILTER)) framework::testing::click(t, res::IDC_FIND_FILTER);
}

// The filter off and the find text empty (no key is posted: it would come during the next
// case).
inline void closeBar(terminalDialog& t) {
    if (t.IsDlgButtonChecked(res::IDC_FIND_FILTER)) framework::testing::click(t, res::IDC_FIND_FILTER);
    framework::EditBox(t, res::IDC_FIND_TEXT).setText(u"");
}

// Time stamps on, Shift_JIS, hex, UTF-8 text and time stamps off, one switch a turn 50 ms
// apart, as a user's clicks would come; each switch's own time goes to `out`.
inline void switchEachTurn(terminalDialog& t, std::shared_ptr<std::string> out) {
    struct Switches {
        std::vector<int> commands{terminalDialog::ID_VIEW_TIMES, terminalDialog::ID_ENCODING_SHIFT_JIS,
                                  terminalDialog::ID_VIEW_HEX, terminalDialog::ID_ENCODING_UTF8,
                                  terminalDialog::ID_VIEW_TIMES};
        std::vector<double> ms;
        Clock::time_point last = Clock::now();
    };
    auto state = std::make_shared<Switches>();
    auto step = std::make_shared<std::function<void()>>();
    *step = [&t, state, step, out] {
        framework::testing::when([state] { return msSince(state->last) > 50; },
                                 [&t, state, step, out] {
                                     const auto t0 = Clock::now();
                                     t.command(state->commands[state->ms.size()]);
                                     state->ms.push_back(msSince(t0));
                                     state->last = Clock::now();
                                     if (state->ms.size() < state->commands.size()) return (*step)();
                                     char text[200];
                                     std::snprintf(text, sizeof text,
                                                   "time stamps on %.1f ms, Shift_JIS %.1f ms, hex %.1f ms, "
                                                   "UTF-8 text %.1f ms, time stamps off %.1f ms",
                                                   state->ms[0], state->ms[1], state->ms[2], state->ms[3],
                                                   state->ms[4]);
                                     *out = text;
                                     *step = nullptr;  // the chain ends
                                 });
    };
    (*step)();
}

// 全て選択 and コピー, timed: the command's own turn, and until the copy is whole (it is made
// a slice at a time); a refusal's message is caught.
inline void selectAllAndCopy(terminalDialog& t, std::shared_ptr<std::string> out) {
    auto refused = std::make_shared<int>(0);
    framework::setMessageBoxCapture([refused](int) { ++*refused; });
    const auto t0 = Clock::now();
    t.command(terminalDialog::ID_SELECT_ALL);
    t.command(terminalDialog::ID_COPY);
    const double ms = msSince(t0);
    framework::testing::when([&t] { return !t.pane().copying(); },
                             [t0, ms, refused, out] {
                                 framework::setMessageBoxCapture(nullptr);
                                 char text[160];
                                 std::snprintf(text, sizeof text, "%.1f ms (%s), whole after %.0f ms", ms,
                                               *refused ? "refused" : "copied", msSince(t0));
                                 *out = text;
                             });
}

inline int run(const char* system, double megabytes) {
    const std::size_t flood = static_cast<std::size_t>(megabytes * 1e6);
    std::vector<Case> cases;
    cases.push_back({"a row wider than the view among four short rows",
                     {},
                     [] { return std::string(120, 'w') + "\r\nshort 1\r\nshort 2\r\nshort 3\r\nshort 4\r\n"; },
                     {},
                     {},
                     {}});
    cases.push_back({"an automatic reply (a -> b) to 1 MB of a, with the local echo",
                     [](terminalDialog& t) {
                         ui::Macros m;
                         m.replies = {{u"a", false, {u"", u"b", false, false}, true}};
                         ui::setMacros(m);
                         t.command(terminalDialog::ID_LOCAL_ECHO);
                     },
                     [] { return std::string(1 << 20, 'a'); },
                     {},
                     [](terminalDialog& t) {
                         ui::setMacros({});
                         t.command(terminalDialog::ID_LOCAL_ECHO);
                     },
                     {}});
    cases.push_back({"the find bar open on ERROR, " + std::to_string(flood / 1000000) + " MB of 22-byte lines",
                     [](terminalDialog& t) { openFilter(t, u"ERROR", false); },
                     [flood] { return repeated("line 0001 ERROR here\r\n", flood); },
                     {},
                     closeBar,
                     {}});
    cases.push_back({"the filter on text without line breaks, " + std::to_string(flood / 1000000) + " MB",
                     [](terminalDialog& t) { openFilter(t, u"fox", true); },
                     [flood] { return repeated("the quick brown fox jumps over the lazy dog ", flood); },
                     {},
                     closeBar,
                     {}});
    cases.push_back({"the filter on A in the Shift_JIS view, " + std::to_string(flood / 12000000 + 1) + " MB of A",
                     [](terminalDialog& t) {
                         t.command(terminalDialog::ID_ENCODING_SHIFT_JIS);
                         openFilter(t, u"A", true);
                     },
                     [flood] { return std::string(flood / 12 + 1, 'A'); },
                     {},
                     [](terminalDialog& t) {
                         closeBar(t);
                         t.command(terminalDialog::ID_ENCODING_UTF8);
                     },
                     {}});
    cases.push_back({"the filter on 512 x = over " + std::to_string(flood / 3000000) + " MB of =",
                     [](terminalDialog& t) { openFilter(t, std::u16string(512, u'='), true); },
                     [flood] { return std::string(flood / 3, '='); },
                     {},
                     closeBar,
                     {}});
    cases.push_back(
        {"a filter of two rows at the ends of " + std::to_string(5 * flood / 1000000) + " MB, the device talking",
         [](terminalDialog& t) { openFilter(t, u"NEEDLE", true); },
         [flood] { return "NEEDLE\r\n" + repeated("an ordinary line of the log\r\n", 5 * flood) + "NEEDLE\r\n"; },
         {},
         closeBar,
         [](testing_support::LoopbackPeer& peer) {
             for (int i = 0; i < 20; ++i) {
                 peer.send("a little more\r\n");
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
             }
         }});
    cases.push_back({std::to_string(4 * flood / 1000000) + " MB of bare LF",
                     {},
                     [flood] { return std::string(4 * flood, '\n'); },
                     {},
                     {},
                     {}});
    cases.push_back({std::to_string(4 * flood / 1000000) + " MB of xx CR LF lines",
                     {},
                     [flood] { return repeated("xx\r\n", 4 * flood); },
                     {},
                     {},
                     {}});
    auto switches = std::make_shared<std::string>();
    cases.push_back(
        {"view switches after " + std::to_string(5 * flood / 1000000) + " MB of 64-byte lines",
         {},
         [flood] { return repeated("00000001 the quick brown fox jumps over the lazy dog 0123456789\n", 5 * flood); },
         [switches](terminalDialog& t) { switchEachTurn(t, switches); },
         {},
         {}});
    auto switchesDuring = std::make_shared<std::string>();
    cases.push_back(
        {"view switches during " + std::to_string(5 * flood / 1000000) + " MB of 64-byte lines",
         [switchesDuring, flood](terminalDialog& t) {
             framework::testing::when([&t, flood] { return t.receivedHistory().size() >= flood; },
                                      [&t, switchesDuring] { switchEachTurn(t, switchesDuring); });
         },
         [flood] { return repeated("00000001 the quick brown fox jumps over the lazy dog 0123456789\n", 5 * flood); },
         {},
         {},
         {}});
    auto copied = std::make_shared<std::string>();
    cases.push_back(
        {"select all and copy after " + std::to_string(5 * flood / 1000000) + " MB of 64-byte lines",
         {},
         [flood] { return repeated("00000001 the quick brown fox jumps over the lazy dog 0123456789\n", 5 * flood); },
         [copied](terminalDialog& t) { selectAllAndCopy(t, copied); },
         {},
         {}});
    auto copiedFits = std::make_shared<std::string>();
    cases.push_back(
        {"select all and copy of 60 MB of 64-byte lines (it fits)",
         {},
         [] { return repeated("00000001 the quick brown fox jumps over the lazy dog 0123456789\n", 60000000); },
         [copiedFits](terminalDialog& t) { selectAllAndCopy(t, copiedFits); },
         {},
         {}});
    auto drag = std::make_shared<std::string>();
    cases.push_back({"a press and ten moves at the end of 1023-character rows, scrolled across",
                     {},
                     [] { return repeated(std::string(1023, 'r') + "\r\n", 400 * 1025); },
                     [drag](terminalDialog& t) {
                         namespace drive = framework::testing;
                         const framework::CDialog::Rect r = drive::controlRect(t, res::IDC_RECEIVE_BOX);
                         // Scrolled across: the caret to a row's end brings the view there.
                         framework::RowView(t, res::IDC_RECEIVE_BOX).select({1, 1023}, {1, 1023});
                         const int y = framework::RowView(t, res::IDC_RECEIVE_BOX).rowHeight() + 2;
                         auto t0 = Clock::now();
                         drive::mouse(t, res::IDC_RECEIVE_BOX, drive::Mouse::Press, r.width - 20, y);
                         for (int i = 0; i < 10; ++i)
                             drive::mouse(t, res::IDC_RECEIVE_BOX, drive::Mouse::MoveHeld, r.width - 20 - i, y);
                         drive::mouse(t, res::IDC_RECEIVE_BOX, drive::Mouse::Release, r.width - 30, y);
                         char text[120];
                         std::snprintf(text, sizeof text, "(handed over in %.1f ms)", msSince(t0));
                         *drag = text;
                     },
                     {},
                     {}});

    std::size_t next = 0;
    std::vector<std::string> lines;
    testing_support::LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    withTerminal(res::IDC_CONNECT_TCP, [&](framework::CDialog& dialog) {
        auto& t = static_cast<terminalDialog&>(dialog);
        acceptor.join();
        // One case after another: set up, stream, settle for a second, print, tear down.
        auto runNext = std::make_shared<std::function<void()>>();
        *runNext = [&, runNext] {
            if (next >= cases.size()) {
                framework::testing::click(t, res::IDC_DISCONNECT);
                return;
            }
            Case& c = cases[next++];
            framework::testing::click(t, res::IDC_CLEAR_RECEIVED);
            if (c.setUp) c.setUp(t);
            auto bytes = std::make_shared<std::string>(c.stream());
            auto sender = std::make_shared<std::thread>([&peer, bytes, talk = c.talk] {
                for (std::size_t at = 0; at < bytes->size(); at += 1 << 20)
                    if (!peer.send(bytes->substr(at, 1 << 20))) return;
                if (talk) talk(peer);
            });
            struct Meter {
                Clock::time_point last = Clock::now();
                double longest = 0;
                int over50 = 0;
            };
            auto meter = std::make_shared<Meter>();
            auto ticks = std::make_shared<framework::testing::Watch>();
            *ticks = framework::testing::every(5, [meter] {
                const double gap = msSince(meter->last);
                meter->longest = std::max(meter->longest, gap);
                meter->over50 += gap > 50;
                meter->last = Clock::now();
            });
            const auto started = Clock::now();
            // The stream is freed by the sender once sent, off the window's thread.
            const std::size_t size = bytes->size();
            bytes.reset();
            framework::testing::when(
                [&t, size] { return t.receivedHistory().size() >= size; },
                [&, sender, meter, ticks, started] {
                    const double inMs = msSince(started);
                    if (c.after) c.after(t);
                    const auto settled = Clock::now();
                    framework::testing::when(
                        [&t, settled] { return msSince(settled) > 1000 && !t.pane().copying(); },
                        [&, sender, meter, ticks, inMs] {
                            ticks->cancel();  // before the wait for the sender, which frees the stream
                            sender->join();
                            char text[400];
                            std::snprintf(text, sizeof text,
                                          "  %s: taken in %.0f ms; longest pause %.1f ms, %d over 50 ms",
                                          c.name.c_str(), inMs, meter->longest, meter->over50);
                            lines.push_back(text);
                            if (c.tearDown) c.tearDown(t);
                            (*runNext)();
                        });
                });
        };
        (*runNext)();
    });
    std::printf("%s, the receive side under the loads that hurt it:\n", system);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    std::printf("  view switches: %s\n", switches->c_str());
    std::printf("  view switches during the stream: %s\n", switchesDuring->c_str());
    std::printf("  select all and copy: %s\n", copied->c_str());
    std::printf("  select all and copy that fits: %s\n", copiedFits->c_str());
    std::printf("  the drag %s\n", drag->c_str());
    return 0;
}

}  // namespace attacks

}  // namespace bench
