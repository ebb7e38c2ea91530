// A serial window's modem lines and break. A pseudo-terminal has none, so the port's system
// calls are played by a stand-in: the inputs the test sets, the outputs and breaks the
// window asks for, each call recorded with its time. The data still goes through the real
// port.
#include "terminal_fixture.h"

#include <atomic>
#include <chrono>

#include "ui/terminal/terminal_menus.h"

namespace terminal_tests {

class PortWithoutModemLines : public TerminalWindow {};
namespace {

using Clock = std::chrono::steady_clock;
using platform::ModemLine;

// The port's lines as the test plays them, and what the window did to them.
struct ModemStandIn {
    // One request from the window. The time is taken as the request comes in, so the distance
    // between two entries is how long a state was held.
    struct Call {
        const char* what;  // "DTR", "RTS" or "break"
        bool on;
        Clock::time_point at;
    };
    // Inputs and outputs share this one word: the test flips input bits while set() flips output
    // bits. Each change is a single atomic |= or &=, so neither loses the other's bits.
    static inline std::atomic<unsigned> lines{platform::kDtr};  // DTR on, as a port opens
    static inline std::vector<Call> calls;                      // the window's thread only
    static inline bool refuse = false;                          // a port that takes no change

    static std::optional<unsigned> get(std::intptr_t) { return lines.load(); }
    // The call is recorded before the refusal is looked at, so a refused request still shows in
    // the list while the line bits stay as they were.
    static bool set(std::intptr_t, ModemLine line, bool on) {
        calls.push_back({line == platform::kDtr ? "DTR" : "RTS", on, Clock::now()});
        if (refuse) return false;
        // Only the bit of the line asked for changes; the inputs the test has set stay. With DTR
        // alone on, "RTS on" leaves both on, and "DTR off" then leaves RTS alone.
        if (on)
            lines |= line;
        else
            lines &= ~unsigned(line);
        return true;
    }
    // A break is no modem line: it leaves the line bits alone and is taken even while refuse is
    // set.
    static bool setBreak(std::intptr_t, bool on) {
        calls.push_back({"break", on, Clock::now()});
        return true;
    }
    // Gives the calls in order as text, such as "DTR off", so that a test can compare a whole
    // sequence, extra calls included. The times are left out; the break test reads them from the
    // entries themselves.
    static std::vector<std::string> called() {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(std::string(c.what) + (c.on ? " on" : " off"));
        return out;
    }
};

class ModemLines : public TerminalWindow {
  protected:
    ModemLines() {
        ModemStandIn::lines = platform::kDtr;
        ModemStandIn::calls.clear();
        ModemStandIn::refuse = false;
    }
    // All three calls are replaced together; with one left out, the window would mix the played
    // lines with those of the real port.
    ScopedHook<platform::ModemCalls> modemHook{platform::modemCalls,
                                               {ModemStandIn::get, ModemStandIn::set, ModemStandIn::setBreak}};
};

// Steps that open the receive box's menu as the user does, keep its item `id`, and choose
// it (or close the menu without a choice).
std::vector<Step> throughMenu(CDialog& t, int id, framework::MenuItem& item, bool choose) {
    using framework::testing::openMenuItems;
    // The steps run after this function has returned, so `id` and `choose` are copied. `t` and
    // `item` are held by reference and must live until the last step has run.
    return {{[] { return true; }, [&t] { framework::testing::openContextMenu(t, res::IDC_RECEIVE_BOX, true); }},
            {[] { return !openMenuItems().empty(); },
             [id, &item, choose] {
                 // The item is copied while the menu is open, since the list is empty once it has
                 // closed. When no entry has this id, `item` keeps the value it had.
                 for (const auto& i : openMenuItems())
                     if (i.id == id) item = i;
                 // An id of 0 closes the menu without a choice. The next step waits for the list
                 // to empty, so that steps appended later do not meet this menu still open.
                 framework::testing::chooseFromOpenMenu(choose ? id : 0);
             }},
            {[] { return openMenuItems().empty(); }, [] {}}};
}

// Takes the new steps by value, so a temporary from throughMenu can be moved from, and adds them
// behind the ones already there in their order.
void append(std::vector<Step>& steps, std::vector<Step> more) {
    for (Step& s : more) steps.push_back(std::move(s));
}

}  // namespace

// Opens the strip from the menu, plays each input on and off while timing its lamp, then clicks
// both toggles and sends data through the same port.
TEST_F(ModemLines, TheStripShowsEachInputWithinAFewTicksAndItsTogglesSetTheOutputs) {
    struct Lamp {
        int id;
        ModemLine line;
        std::u16string on, off;
    };
    // Also fixes the order in which the inputs are played. The steps refer to these entries, so
    // the array stands outside the window's callback.
    const Lamp lamps[] = {{res::IDC_CTS_LAMP, platform::kCts, u"● CTS", u"○ CTS"},
                          {res::IDC_DSR_LAMP, platform::kDsr, u"● DSR", u"○ DSR"},
                          {res::IDC_DCD_LAMP, platform::kDcd, u"● DCD", u"○ DCD"},
                          {res::IDC_RI_LAMP, platform::kRi, u"● RI", u"○ RI"}};
    bool hiddenAtFirst = false;
    framework::MenuItem before, after;
    // These start at the opposite of what is expected, so a step that never ran fails the test
    // instead of passing by its initial value.
    bool dtrShown = false, rtsShown = true, rtsEnabled = false;
    std::vector<double> lampMs;
    std::vector<std::string> afterToggles;
    bool dtrOffShown = false, rtsOnShown = false;
    std::string echoed;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        // Read before the first menu step, which makes the strip visible.
        hiddenAtFirst = !t.IsItemVisible(res::IDC_DTR) && !t.IsItemVisible(res::IDC_CTS_LAMP);
        auto steps = std::make_shared<std::vector<Step>>();
        // The first pass chooses the item and so shows the strip; the second only reads its check
        // mark. Choosing it twice would hide the strip again before the lamps are read.
        append(*steps, throughMenu(t, terminalDialog::ID_MODEM_LINES, before, true));
        append(*steps, throughMenu(t, terminalDialog::ID_MODEM_LINES, after, false));
        steps->push_back({[] { return true; },
                          [&] {
                              dtrShown = t.IsDlgButtonChecked(res::IDC_DTR);
                              rtsShown = t.IsDlgButtonChecked(res::IDC_RTS);
                              rtsEnabled = t.IsItemEnabled(res::IDC_RTS);
                          }});
        // Each input on, then off: its lamp follows, the others stay.
        auto changedAt = std::make_shared<Clock::time_point>();
        // Four lamps, each on and then off, give the eight times counted at the end. An input goes
        // off again before the next one goes on, so at most one is on at a time.
        for (const Lamp& lamp : lamps) {
            for (const bool on : {true, false}) {
                // `on` is copied because the loop has moved on by the time the step runs. The
                // clock is read before the bit changes, so the time measured includes all of the
                // window's delay.
                steps->push_back({[] { return true; },
                                  [&lamp, on, changedAt] {
                                      *changedAt = Clock::now();
                                      if (on)
                                          ModemStandIn::lines |= lamp.line;
                                      else
                                          ModemStandIn::lines &= ~unsigned(lamp.line);
                                  }});
                // Waits for the lamp's exact text. The time then taken also includes the wait
                // until the step's condition is next looked at, so it is an upper value.
                steps->push_back({[&t, &lamp, on] { return t.GetItemText(lamp.id) == (on ? lamp.on : lamp.off); },
                                  [&, changedAt] {
                                      lampMs.push_back(
                                          std::chrono::duration<double, std::milli>(Clock::now() - *changedAt).count());
                                      // Shows that a lamp follows its own bit only: the other
                                      // three inputs are off here, so each must show its off text.
                                      for (const Lamp& other : lamps) {
                                          if (other.id != lamp.id) {
                                              EXPECT_EQ(t.GetItemText(other.id), other.off);
                                          }
                                      }
                                  }});
            }
        }
        // The calls have not been cleared since the fixture was made, so the expected pair also
        // shows that opening the port and showing the strip set no output by themselves.
        steps->push_back({[] { return true; },
                          [&] {
                              click(t, res::IDC_DTR);  // off
                              click(t, res::IDC_RTS);  // on
                              afterToggles = ModemStandIn::called();
                              dtrOffShown = !t.IsDlgButtonChecked(res::IDC_DTR);
                              rtsOnShown = t.IsDlgButtonChecked(res::IDC_RTS);
                              typeText(t, res::IDC_SEND_BOX, u"AT");
                          }});
        // Send is clicked only once the box holds the typed text; clicked earlier, it could send
        // less than "AT".
        steps->push_back({[&t] { return toSend(t) == u"AT"; }, [&t] { click(t, res::IDC_SEND); }});
        // The condition itself reads the device and adds to what came before, so "A" and "T" may
        // arrive apart. A byte too many would keep it from ever being equal.
        steps->push_back(
            {[&] { return (echoed += device.readSome(64, 0)) == "AT"; }, [&t] { click(t, res::IDC_DISCONNECT); }});
        runSteps(steps);
    });
    EXPECT_TRUE(hiddenAtFirst) << "the strip is hidden by default";
    EXPECT_EQ(before.text, u"制御線");
    EXPECT_FALSE(before.checked);
    EXPECT_TRUE(after.checked);
    EXPECT_TRUE(dtrShown) << "DTR as the port has it";
    EXPECT_FALSE(rtsShown) << "RTS held off";
    EXPECT_TRUE(rtsEnabled) << "no flow control holds RTS";
    // Stops here when a lamp step was missed, since the longest of too few times would say nothing
    // about the missing ones.
    ASSERT_EQ(lampMs.size(), 8u);
    double longest = 0;
    for (double ms : lampMs) longest = std::max(longest, ms);
    std::printf("a lamp followed its line after at most %.1f ms\n", longest);
    EXPECT_LT(longest, 500) << "the lamps follow the lines";
    EXPECT_EQ(afterToggles, (std::vector<std::string>{"DTR off", "RTS on"}));
    EXPECT_TRUE(dtrOffShown);
    EXPECT_TRUE(rtsOnShown);
    EXPECT_EQ(echoed, "AT") << "the data goes on through the port";
}

// Changes the line twice under outputs the user has set, first without RTS/CTS and then with it,
// and looks at which outputs the window sets again. Then the port refuses a change.
TEST_F(ModemLines, TheOutputsStayAcrossALineChangeAndRtsIsTheFlowControlsWithRtsCts) {
    using framework::ComboBox;
    std::vector<std::string> afterChange, afterFlow;
    bool rtsDisabledWithFlow = false, rtsEnabledWithout = false, refusedReturns = false;
    std::vector<int> refusedMessages;
    // Makes the function that fills in the line settings window. It copies `flowIndex`, so each
    // use keeps its own choice; the speed is 9600 in both.
    auto chooseLine = [](int flowIndex) {
        return [flowIndex](CDialog& d) {
            ComboBox(d, res::IDC_SPEED_BOX).setEditText(u"9600");
            ComboBox(d, res::IDC_FLOW_BOX).setCurrentIndex(flowIndex);
            click(d, framework::IDOK);
        };
    };
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_MODEM_LINES);
        click(t, res::IDC_DTR);  // off
        click(t, res::IDC_RTS);  // on
        // Forgets the two clicks, so the list read after the line change holds only what the
        // change itself caused.
        ModemStandIn::calls.clear();
        // Set before the command that opens the settings window, so that the answer is ready when
        // the window shows.
        whenShown(res::IDD_LINE_SETTINGS, chooseLine(0));
        t.command(terminalDialog::ID_LINE_SETTINGS);
        // The command only asks for the new line; the port holding 9600 shows that it has been
        // taken. The outputs are read after that.
        runSteps({
            {[&t] { return terminal(t).lineHeld() && terminal(t).lineHeld()->baud == 9600; },
             [&] {
                 // The new line dropped RTS: both outputs are set again as the user left them.
                 afterChange = ModemStandIn::called();
                 rtsEnabledWithout = t.IsItemEnabled(res::IDC_RTS);
                 // Without this the second list would begin with the calls of the first change.
                 // The speed is already 9600 by then, so the next step waits for the flow control
                 // instead.
                 ModemStandIn::calls.clear();
                 whenShown(res::IDD_LINE_SETTINGS, chooseLine(1));  // RTS/CTS
                 t.command(terminalDialog::ID_LINE_SETTINGS);
             }},
            {[&t] { return terminal(t).lineHeld() && terminal(t).lineHeld()->flow == platform::FlowControl::RtsCts; },
             [&] {
                 afterFlow = ModemStandIn::called();
                 rtsDisabledWithFlow = !t.IsItemEnabled(res::IDC_RTS);
                 // A port that takes no change: the toggle returns to what the port holds.
                 ModemStandIn::refuse = true;
                 click(t, res::IDC_DTR);
                 refusedReturns = !t.IsDlgButtonChecked(res::IDC_DTR);
                 // Copied before the disconnect, so that a message from the window's end could not
                 // be taken for one about the refusal.
                 refusedMessages = messages;
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_EQ(afterChange, (std::vector<std::string>{"DTR off", "RTS on"}));
    EXPECT_TRUE(rtsEnabledWithout);
    // Setting RTS here as well would work against the driver, which raises and drops it by itself
    // under this flow control.
    EXPECT_EQ(afterFlow, (std::vector<std::string>{"DTR off"})) << "RTS is the driver's with RTS/CTS";
    EXPECT_TRUE(rtsDisabledWithFlow);
    EXPECT_TRUE(refusedReturns);
    EXPECT_EQ(refusedMessages, (std::vector<int>{res::IDS_MODEM_LINE_FAILED}));
}

// Looks at the menu item before, during and after a break, measures the break from the recorded
// calls, and then ends the window in the middle of another one.
TEST_F(ModemLines, ABreakHoldsTheLineFor250MsWithoutTheWindowWaitingAndEndsWithTheWindow) {
    double heldMs = 0, commandMs = 0;
    framework::MenuItem first, whileBreaking, after;
    std::vector<std::string> endedByWindow;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        std::vector<Step> steps = throughMenu(t, terminalDialog::ID_SEND_BREAK, first, false);
        steps.push_back({[] { return true; },
                         [&] {
                             // Times the command alone. If it waited for the break to end, this
                             // would come to at least 250 ms, well over the 100 ms allowed below.
                             const auto before = Clock::now();
                             t.command(terminalDialog::ID_SEND_BREAK);
                             commandMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
                         }});
        // These steps come straight after the command, so the menu opens while the line is still
        // held and its item can be seen disabled.
        append(steps, throughMenu(t, terminalDialog::ID_SEND_BREAK, whileBreaking, false));
        steps.push_back({[&t] { return !terminal(t).breaking(); },
                         [&] {
                             // Both calls must be there before they are indexed below. A failure
                             // leaves only this step's function, and heldMs then stays 0 and fails
                             // its own check.
                             ASSERT_EQ(ModemStandIn::called(), (std::vector<std::string>{"break on", "break off"}));
                             // Taken from the times at which the port was asked, not from when the
                             // step noticed the end, so waiting between steps does not count.
                             heldMs = std::chrono::duration<double, std::milli>(ModemStandIn::calls[1].at -
                                                                                ModemStandIn::calls[0].at)
                                          .count();
                         }});
        append(steps, throughMenu(t, terminalDialog::ID_SEND_BREAK, after, false));
        steps.push_back({[] { return true; },
                         [&] {
                             // A break under way when the window ends: the line is given back first.
                             ModemStandIn::calls.clear();
                             // The disconnect follows at once, long before 250 ms are over, so
                             // "break off" can only come from the window ending.
                             t.command(terminalDialog::ID_SEND_BREAK);
                             click(t, res::IDC_DISCONNECT);
                             // Read as soon as the click returns: the break must be ended by then,
                             // not by a timer later.
                             endedByWindow = ModemStandIn::called();
                         }});
        runSteps(std::move(steps));
    });
    std::printf("the break held the line for %.1f ms; the command returned after %.1f ms\n", heldMs, commandMs);
    // The lower bound is exact, as a break cut short could be missed by the device. The upper one
    // leaves room for a busy machine.
    EXPECT_GE(heldMs, 250.0);
    EXPECT_LT(heldMs, 1000.0);
    EXPECT_LT(commandMs, 100.0) << "the window never waits for the break";
    EXPECT_EQ(first.text, u"ブレーク送信");
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(whileBreaking.enabled) << "one break at a time";
    EXPECT_TRUE(after.enabled);
    EXPECT_EQ(endedByWindow, (std::vector<std::string>{"break on", "break off"}));
}

// The system's own calls on a pseudo-terminal (on Windows under Wine, a port pair): it
// has no modem lines, so the strip shows disabled and a toggle cannot be changed. A break
// is taken: on Linux it reaches the port as TIOCSBRK and, 250 ms later, TIOCCBRK (the
// pseudo-terminal's driver then drops it: its other side sees nothing of it), and the
// bytes sent after it arrive as they were sent.
TEST_F(PortWithoutModemLines, ShowsTheStripDisabled) {
    bool disabled = false, lampsOff = false;
    std::vector<int> afterBreak;
    std::string atDevice;
#ifndef _WIN32
    // The check at the end expects exactly one break, so those of earlier tests must not be
    // counted.
    testing_support::forgetBreaks();
#endif
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_MODEM_LINES);
        // Visibility is part of the check: a strip that never opened could have disabled controls
        // too and would prove nothing.
        disabled = t.IsItemVisible(res::IDC_DTR) && !t.IsItemEnabled(res::IDC_DTR) && !t.IsItemEnabled(res::IDC_RTS) &&
                   !t.IsItemEnabled(res::IDC_CTS_LAMP);
        lampsOff = t.GetItemText(res::IDC_CTS_LAMP) == u"○ CTS";
        t.command(terminalDialog::ID_SEND_BREAK);
        runSteps({
            {[&t] { return !terminal(t).breaking(); },
             [&] {
                 // Copied once the break is over, so the list would hold any message the break
                 // gave but none from the sending that follows.
                 afterBreak = messages;
                 typeText(t, res::IDC_SEND_BOX, u"after");
             }},
            {[&t] { return toSend(t) == u"after"; }, [&t] { click(t, res::IDC_SEND); }},
            {[&] { return (atDevice += device.readSome(64, 0)) == "after"; }, [&t] { click(t, res::IDC_DISCONNECT); }},
        });
    });
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(lampsOff);
    EXPECT_EQ(afterBreak, std::vector<int>{}) << "the break was taken";
    EXPECT_EQ(atDevice, "after");
#ifndef _WIN32
    const std::vector<double> breaks = testing_support::breaksSeen();
    // Guards the index below: with no break recorded there would be no first entry to read.
    ASSERT_EQ(breaks.size(), 1u) << "the break reached the port";
    EXPECT_GE(breaks[0], 250.0);
    EXPECT_LT(breaks[0], 1000.0);
#endif
}

}  // namespace terminal_tests
