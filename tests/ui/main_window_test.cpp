// The real main window, its search sequence and its dialogs, driven offscreen.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "discovery/scripted_network.h"
#include "framework/message_box.h"
#include "framework/testing.h"
#include "res/strings.h"
#include "scoped_hooks.h"
#include "ui/main_dialog.h"
#include "ui/terminal_windows.h"

using framework::CDialog;
using framework::testing::click;
using framework::testing::Key;
using framework::testing::pressKey;
using framework::testing::when;
using framework::testing::whenShown;
using testing_support::CapturedMessages;
using testing_support::reply;
using testing_support::ScopedHook;
using testing_support::ScriptedNetwork;

namespace {

// The interface list holds this one address, and the same value keys the scripted datagrams, so
// the replies belong to that interface.
const platform::Ipv4 kAddress{192, 0, 2, 1};

// DoModal returns only when the window has ended, so a test hands over its steps beforehand as
// actions that run inside the modal loop. Results are copied into locals of the test, which
// outlive that loop, or checked inside the action while the controls still exist.
class MainWindow : public ::testing::Test {
  protected:
    // Assigns a fresh value to the same net object instead of replacing the object, because
    // networkHook keeps its address. One test also calls this by hand between its cases.
    void SetUp() override {
        net = ScriptedNetwork{};
        net.table = {{kAddress, true, "veth"}};
        // The second argument of reply shows up as the last byte of the row's MAC: 0x02 gives
        // 00:1A:2B:3C:4D:02 beside 192.0.2.11.
        net.datagrams[kAddress] = {reply({192, 0, 2, 10}, 0x01), reply({192, 0, 2, 11}, 0x02),
                                   reply({192, 0, 2, 12}, 0x03)};
    }

    // Runs the main window; the prompt gets promptAction, and once the first sequence has
    // ended, then runs (and must end the window).
    int runWindow(CVXNL48Dlg& dlg, std::function<void(CDialog&)> promptAction, std::function<void()> then) {
        // Queued before DoModal, since nothing after that call runs until the window has ended.
        // The control states are taken before promptAction, which may end the prompt and let the
        // sequence go on.
        whenShown(res::IDD_PASSWORD, [this, &dlg, promptAction](CDialog& prompt) {
            ++prompts;
            stateDuringPrompt = enabledStates(dlg);
            promptAction(prompt);
        });
        // The count of shown dialogs runs on across windows, so only the difference belongs to
        // this run.
        const int progressBefore = framework::testing::shownCount(res::IDD_SCAN);
        // A window whose sequence has not begun may also report no search running; asking for a
        // prompt first rules that out. Since prompts is not reset here, a test that runs several
        // windows must set it to 0 before each.
        when([this, &dlg] { return prompts > 0 && !dlg.searchRunning(); }, then);
        // A test that goes wrong must not hang: every modal dialog is ended after a while.
        const framework::testing::ModalWatchdog watchdog([] { ADD_FAILURE() << "timed out"; });
        const int code = dlg.DoModal();
        progressShown = framework::testing::shownCount(res::IDD_SCAN) - progressBefore;
        return code;
    }

    // The order of the ids matters to the callers: places 0 to 4 are the controls that depend on
    // rows and ports, 5 is the rescan button and 6 the exit button.
    static std::vector<bool> enabledStates(CVXNL48Dlg& dlg) {
        std::vector<bool> s;
        for (int id :
             std::initializer_list<int>{res::IDC_DEVICE_LIST, res::IDC_CONNECT_TCP, res::IDC_CONNECT_SERIAL,
                                        res::IDC_PORT_BOX, res::IDC_PORT_LABEL, res::IDC_RESCAN, res::IDCANCEL})
            s.push_back(dlg.IsItemEnabled(id));
        return s;
    }
    static std::vector<std::u16string> rows(CVXNL48Dlg& dlg) {
        std::vector<std::u16string> r;
        for (int i = 0; i < dlg.deviceList().count(); ++i)
            r.push_back(dlg.deviceList().text(i, 0) + u" " + dlg.deviceList().text(i, 1));
        return r;
    }

    // The data stand before the hooks that point at them. Members are destroyed in reverse order,
    // so each hook gets its former value back while the data it referred to still exist.
    ScriptedNetwork net;
    std::vector<std::string> ports{"ttyS0", "ttyUSB0"};
    // terminals collects the mode of each terminal asked for, messages the id of each message box,
    // both in the order they came.
    std::vector<int> terminals, messages;
    int prompts = 0, progressShown = 0;
    std::vector<bool> stateDuringPrompt;
    // The window's hooks, for this test's time.
    ScopedHook<discovery::SearchNetwork*> networkHook{CVXNL48Dlg::searchNetwork, &net};
    // The lambda reads ports when it is called, not when it is made, so a test can change the list
    // while the window is up.
    ScopedHook<std::function<std::vector<std::string>()>> portsHook{CVXNL48Dlg::serialPortNames,
                                                                    [this] { return ports; }};
    std::map<std::string, std::string> descriptions;
    ScopedHook<std::function<std::map<std::string, std::string>()>> descriptionsHook{CVXNL48Dlg::serialPortDescriptions,
                                                                                     [this] { return descriptions; }};
    // Stands in for opening a terminal: no second window appears, and the mode alone is kept, 0
    // from the TCP button and 1 from the serial one.
    ScopedHook<std::function<void(CVXNL48Dlg&, int, const ui::LinkTarget&)>> terminalHook{
        CVXNL48Dlg::runTerminal, [this](CVXNL48Dlg&, int mode, const ui::LinkTarget&) { terminals.push_back(mode); }};
    CapturedMessages captured{messages};
};

}  // namespace

TEST_F(MainWindow, StartupSequenceByEachWayOfEndingThePrompt) {
    struct Case {
        const char* name;
        std::function<void(CDialog&)> onPrompt;
        // True where the prompt's ending leads to a request and rows, false where the sequence
        // ends without sending anything.
        bool searched;
    } cases[] = {
        {"OK button", [](CDialog& p) { click(p, framework::IDOK); }, true},
        {"Enter with the focus on OK", [](CDialog& p) { pressKey(p, framework::IDOK, Key::Return); }, true},
        {"Enter where the prompt puts the focus", [](CDialog& p) { pressKey(p, 0, Key::Return); }, true},
        {"Enter in the password box", [](CDialog& p) { pressKey(p, res::IDC_PASSWORD, Key::Return); }, true},
        {"Cancel button", [](CDialog& p) { click(p, framework::IDCANCEL); }, false},
        {"Escape", [](CDialog& p) { pressKey(p, 0, Key::Escape); }, false},
    };
    for (auto& c : cases) {
        // The framework runs SetUp once for the whole test, not per case. Without this call the
        // sent requests, sleeps and clock of one case would add to the next, and the exact counts
        // below would fail from the second case on.
        SetUp();
        // With prompts left at 1 from the case before, runWindow's condition could hold before
        // this window's prompt was up.
        prompts = progressShown = 0;
        CVXNL48Dlg dlg;
        std::vector<std::u16string> found;
        std::vector<bool> after;
        std::u16string port;
        // The controls are read before EndDialog, while the window is still in its run; the checks
        // follow once it has returned.
        runWindow(dlg, c.onPrompt, [&] {
            found = rows(dlg);
            after = enabledStates(dlg);
            port = dlg.selectedSerialPort();
            dlg.EndDialog(framework::IDCANCEL);
        });
        // Before the first sequence ends only the rescan and exit buttons are enabled.
        EXPECT_EQ(stateDuringPrompt, (std::vector<bool>{false, false, false, false, false, true, true})) << c.name;
        // The progress dialog comes up once either way, even when the prompt was cancelled and
        // nothing is sent.
        EXPECT_EQ(progressShown, 1) << c.name;
        EXPECT_EQ(port, u"ttyS0") << c.name;
        if (c.searched) {
            EXPECT_EQ(found,
                      (std::vector<std::u16string>{u"192.0.2.10 00:1A:2B:3C:4D:01", u"192.0.2.11 00:1A:2B:3C:4D:02",
                                                   u"192.0.2.12 00:1A:2B:3C:4D:03"}))
                << c.name;
            // An assertion that stops the test, because the next check indexes the first request.
            ASSERT_EQ(net.sent.size(), 1u) << c.name;
            // The password field lies between the first four bytes and the last one. Nothing was
            // typed, so it is eight spaces.
            EXPECT_EQ(std::string(net.sent[0].data.begin() + 4, net.sent[0].data.end() - 1), "        ") << c.name;
            EXPECT_EQ(after, (std::vector<bool>{true, true, true, true, true, true, true})) << c.name;
            // The search's own twenty idle polls of 100 ms, and no pause besides.
            EXPECT_EQ(net.sleeps, 20) << c.name;
        } else {
            EXPECT_TRUE(found.empty()) << c.name;
            EXPECT_TRUE(net.sent.empty()) << c.name;
            // No rows leave the list and the TCP button disabled, while the two ports enable the
            // serial button, the port box and its label.
            EXPECT_EQ(after, (std::vector<bool>{false, false, true, true, true, true, true})) << c.name;
            // One pause of 500 ms on the sequence's clock before it finished.
            EXPECT_EQ(net.sleeps, 1) << c.name;
            EXPECT_EQ(net.clock, 500u) << c.name;
        }
    }
}

TEST_F(MainWindow, BringingTheProgramForwardBringsTheDialogItWaitsOn) {
    // As a second start asks of the first copy, while its prompt is up, and again while
    // the main window alone is shown.
    CVXNL48Dlg dlg;
    CDialog* inFrontDuringPrompt = nullptr;
    CDialog* inFrontAfter = nullptr;
    runWindow(
        dlg,
        [&](CDialog& prompt) {
            // The prompt is still up here, because only the click inside the delayed check ends
            // it. The condition of that check holds at once, so it serves just to look after
            // BringToFront has returned.
            dlg.BringToFront();
            framework::testing::when([] { return true; },
                                     [&] {
                                         inFrontDuringPrompt = framework::testing::foregroundDialog();
                                         EXPECT_EQ(inFrontDuringPrompt, &prompt) << "the prompt is not in front";
                                         click(prompt, framework::IDOK);
                                     });
        },
        [&] {
            dlg.BringToFront();
            framework::testing::when([] { return true; },
                                     [&] {
                                         inFrontAfter = framework::testing::foregroundDialog();
                                         dlg.EndDialog(framework::IDCANCEL);
                                     });
        });
    // Shows that the delayed check ran at all; the comparison inside it would say nothing if it
    // had been skipped.
    EXPECT_NE(inFrontDuringPrompt, nullptr);
    EXPECT_EQ(inFrontAfter, &dlg);
}

TEST_F(MainWindow, TypedPasswordGoesIntoTheRequest) {
    CVXNL48Dlg dlg;
    // The line break at the end of the typed text is what ends the prompt, as no button is
    // clicked.
    runWindow(
        dlg,
        [](CDialog& p) {
            // あ cannot be typed: the request has no form for it.
            framework::testing::typeText(p, res::IDC_PASSWORD, u"pw\u00e9\u3042x\n");
        },
        [&] { dlg.EndDialog(framework::IDCANCEL); });
    ASSERT_EQ(net.sent.size(), 1u);
    // The é goes out as the single byte E9 and あ is left out, which makes four characters, pw, E9
    // and x, followed by four spaces to fill the field's eight bytes.
    EXPECT_EQ(std::string(net.sent[0].data.begin() + 4, net.sent[0].data.end() - 1), "pw\xE9x    ");
}

// Rows decide the first two controls and ports the next three, neither affecting the other. The
// prompt is cancelled so that no search fills the list, and each case then sets its own counts.
TEST_F(MainWindow, EnablingRuleFollowsRowsAndPortsIndependently) {
    CVXNL48Dlg dlg;
    runWindow(
        dlg, [](CDialog& p) { click(p, framework::IDCANCEL); },
        [&] {
            const struct {
                int rows, ports;
                std::vector<bool> states;  // list, TCP, serial button, port box, its label
            } cases[] = {
                {0, 0, {false, false, false, false, false}},
                {1, 0, {true, true, false, false, false}},
                {0, 2, {false, false, true, true, true}},
                {4, 1, {true, true, true, true, true}},
            };
            for (const auto& c : cases) {
                // Both are emptied first, so a case does not inherit rows or ports from the one
                // before it or from the startup sequence.
                dlg.deviceList().clear();
                dlg.serialPortBox().clear();
                for (int i = 0; i < c.rows; ++i) dlg.deviceList().insertRow(i, u"ip");
                for (int i = 0; i < c.ports; ++i) dlg.serialPortBox().addString(u"p");
                // The rows and ports were put in directly, so the rule is applied by an explicit
                // call before the states are read.
                dlg.updateControlStates();
                auto s = enabledStates(dlg);
                EXPECT_EQ(std::vector<bool>(s.begin(), s.begin() + 5), c.states) << c.rows << "/" << c.ports;
                // The rescan and exit buttons stay enabled whatever the counts, even with no rows
                // and no ports.
                EXPECT_TRUE(s[5] && s[6]);
            }
            dlg.EndDialog(framework::IDCANCEL);
        });
}

TEST_F(MainWindow, SelectionShowsTheFirstSelectedRowsMacAndEmptiesThePassword) {
    CVXNL48Dlg dlg;
    runWindow(
        dlg, [](CDialog& p) { click(p, framework::IDOK); },
        [&] {
            const framework::EditBox box(dlg, res::IDC_SELECTED_DEVICE);
            framework::ListView list = dlg.deviceList();
            // Given a value first, so that the selection emptying it can be seen.
            dlg.searchPassword = u"x";
            list.setSelected(1, true);
            EXPECT_EQ(box.text(), u"00:1A:2B:3C:4D:02");
            EXPECT_TRUE(dlg.searchPassword.empty());
            // Row 1 is still selected, so after these two calls rows 0, 1 and 2 all are. The box
            // shows row 0, the first in list order, and not the one selected first in time.
            list.setSelected(2, true);
            list.setSelected(0, true);
            EXPECT_EQ(box.text(), u"00:1A:2B:3C:4D:01");
            EXPECT_EQ(dlg.selectedItemText(0), u"192.0.2.10");
            // With no row left selected, both the box and selectedItemText give empty text.
            for (int row = 0; row < 3; ++row) list.setSelected(row, false);
            EXPECT_EQ(box.text(), u"");
            EXPECT_EQ(dlg.selectedItemText(0), u"");
            dlg.EndDialog(framework::IDCANCEL);
        });
}

TEST_F(MainWindow, ConnectButtons) {
    CVXNL48Dlg dlg;
    runWindow(
        dlg, [](CDialog& p) { click(p, framework::IDOK); },
        [&] {
            click(dlg, res::IDC_CONNECT_TCP);  // rows present, none selected
            EXPECT_EQ(messages, std::vector<int>{res::IDS_SELECT_DEVICE});
            EXPECT_TRUE(terminals.empty());
            dlg.deviceList().setSelected(0, true);
            click(dlg, res::IDC_CONNECT_TCP);
            click(dlg, res::IDC_CONNECT_SERIAL);
            // One entry per connecting click, in order. The first click, with no row selected,
            // brought the message and added nothing here.
            EXPECT_EQ(terminals, (std::vector<int>{0, 1}));
            EXPECT_EQ(messages.size(), 1u);
            dlg.EndDialog(framework::IDCANCEL);
        });
}

TEST_F(MainWindow, EnterEscapeAndExitEndTheWindow) {
    struct Case {
        const char* name;
        std::function<void(CVXNL48Dlg&)> act;
        int code;
    } cases[] = {
        {"Enter on the list", [](CVXNL48Dlg& d) { pressKey(d, res::IDC_DEVICE_LIST, Key::Return); }, framework::IDOK},
        {"Enter on the selected-device box", [](CVXNL48Dlg& d) { pressKey(d, res::IDC_SELECTED_DEVICE, Key::Return); },
         framework::IDOK},
        {"Enter on the closed port box", [](CVXNL48Dlg& d) { pressKey(d, res::IDC_PORT_BOX, Key::Return); },
         framework::IDOK},
        {"Escape", [](CVXNL48Dlg& d) { pressKey(d, 0, Key::Escape); }, framework::IDCANCEL},
        {"exit button", [](CVXNL48Dlg& d) { click(d, framework::IDCANCEL); }, framework::IDCANCEL},
    };
    for (auto& c : cases) {
        // runWindow waits for a prompt of the new window only if the count starts from 0 again.
        // The network is not reset, as only the end code is checked here.
        prompts = 0;
        CVXNL48Dlg dlg;
        const int code = runWindow(
            dlg, [](CDialog& p) { click(p, framework::IDOK); }, [&] { c.act(dlg); });
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST_F(MainWindow, ClosingTheProgressEarlyLetsTheSearchFinishAndRescanWaits) {
    // Each of the search's twenty idle polls really takes 20 ms, which leaves time to close the
    // progress and press the button while the worker is busy.
    net.realSleepMs = 20;  // about 0.4 s of search
    CVXNL48Dlg dlg;
    bool rescannedDuringSearch = false;
    whenShown(res::IDD_SCAN, [&](CDialog& progress) {
        pressKey(progress, 0, Key::Escape);
        // The main window becomes the active modal dialog again once the progress has gone; only
        // then is its rescan button pressed.
        when([&] { return framework::testing::activeModal() == &dlg; },
             [&] {
                 EXPECT_TRUE(dlg.searchRunning());
                 click(dlg, res::IDC_RESCAN);  // a second press while the first sequence runs
                 rescannedDuringSearch = true;
             });
    });
    runWindow(
        dlg, [](CDialog& p) { click(p, framework::IDOK); },
        [&] {
            // Set in the nested action, so a run in which that action was skipped fails here and
            // does not pass unnoticed.
            EXPECT_TRUE(rescannedDuringSearch);
            EXPECT_EQ(rows(dlg).size(), 3u);
            EXPECT_TRUE(dlg.IsItemEnabled(res::IDC_CONNECT_TCP));
            dlg.EndDialog(framework::IDCANCEL);
        });
    EXPECT_EQ(prompts, 1);
    // After the sequence has ended a rescan starts a new one at once.
}

TEST_F(MainWindow, RescanAfterTheSequenceStartsANewOneAndCancelKeepsTheRows) {
    CVXNL48Dlg dlg;
    int stage = 0;
    runWindow(
        dlg, [](CDialog& p) { click(p, framework::IDOK); },
        [&] {
            // The counter limits the body to the first call, since the body itself starts a second
            // sequence.
            if (stage++ == 0) {
                dlg.deviceList().setSelected(1, true);
                // The prompt action from runWindow has been used for the first sequence, so the
                // second prompt needs its own, queued before the click that brings it up.
                whenShown(res::IDD_PASSWORD, [](CDialog& p) { click(p, framework::IDCANCEL); });
                click(dlg, res::IDC_RESCAN);
                // Cleared by the press itself, before the second sequence has ended, although row
                // 1 stays selected in the list.
                EXPECT_TRUE(dlg.selectedDevice.empty());
                when([&] { return !dlg.searchRunning(); },
                     [&] {
                         EXPECT_EQ(rows(dlg).size(), 3u);  // a cancelled prompt keeps the rows
                         EXPECT_TRUE(dlg.deviceList().isSelected(1));
                         EXPECT_TRUE(framework::EditBox(dlg, res::IDC_SELECTED_DEVICE).text().empty());
                         EXPECT_EQ(dlg.serialPortBox().count(), 2);  // the ports are listed once
                         // The connection goes by the selected row, not by the box, which is empty
                         // at this point.
                         click(dlg, res::IDC_CONNECT_TCP);
                         EXPECT_EQ(terminals, std::vector<int>{0});
                         dlg.EndDialog(framework::IDCANCEL);
                     });
            }
        });
}

// runWindow would wait for the sequence to end before acting, and this window has to close sooner,
// so the test queues the prompt action and calls DoModal itself.
TEST_F(MainWindow, ClosingTheWindowWhileTheSearchRunsNeitherCrashesNorHangs) {
    net.realSleepMs = 25;  // about half a second of search
    bool closedDuringSearch = false;
    {
        CVXNL48Dlg dlg;
        whenShown(res::IDD_SCAN, [&](CDialog& progress) {
            pressKey(progress, 0, Key::Escape);
            when([&] { return framework::testing::activeModal() == &dlg; },
                 [&] {
                     // Read just before Escape, to show that the worker was still running when the
                     // window was told to close.
                     closedDuringSearch = dlg.search().workerAlive();
                     pressKey(dlg, 0, Key::Escape);
                 });
        });
        whenShown(res::IDD_PASSWORD, [](CDialog& p) { click(p, framework::IDOK); });
        EXPECT_EQ(dlg.DoModal(), framework::IDCANCEL);
    }  // the window object goes only after its worker has returned
    EXPECT_TRUE(closedDuringSearch);
}

// Each port shows with what the system calls it; the port still opens by its name, and an
// adapter plugged in after the search shows when the list is opened, without a rescan.
TEST_F(MainWindow, ThePortBoxNamesEachPortAndOpeningItsListRefreshesIt) {
    // Only ttyUSB0 has a description, so ttyS0 shows under its bare name.
    descriptions = {{"ttyUSB0", "FTDI FT232R USB UART"}};
    CVXNL48Dlg dlg;
    std::vector<std::u16string> before, after;
    std::u16string chosenBefore, chosenAfter;
    auto entries = [&dlg] {
        std::vector<std::u16string> e;
        for (int i = 0; i < dlg.serialPortBox().count(); ++i) e.push_back(dlg.serialPortBox().text(i));
        return e;
    };
    runWindow(
        dlg, [](CDialog& p) { click(p, framework::IDOK); },
        [&] {
            before = entries();
            dlg.serialPortBox().setCurrentIndex(1);
            chosenBefore = dlg.selectedSerialPort();
            // The hooks read these members on each call, so the change takes effect when the list
            // is next asked for.
            ports = {"ttyS0", "ttyUSB0", "ttyACM0"};  // plugged in after the search
            descriptions["ttyACM0"] = "Arduino Uno";
            framework::testing::openDropDown(dlg, res::IDC_PORT_BOX);
            after = entries();
            // The choice follows the port's name and not its index: where the box sorts, ttyACM0
            // goes to the front and ttyUSB0 moves from index 1 to 2, yet it stays chosen.
            chosenAfter = dlg.selectedSerialPort();
            dlg.EndDialog(framework::IDCANCEL);
        });
    EXPECT_EQ(before, (std::vector<std::u16string>{u"ttyS0", u"ttyUSB0 (FTDI FT232R USB UART)"}));
    EXPECT_EQ(chosenBefore, u"ttyUSB0") << "the port is chosen by its name";
#ifdef _WIN32
    // The box sorts its entries itself.
    EXPECT_EQ(after,
              (std::vector<std::u16string>{u"ttyACM0 (Arduino Uno)", u"ttyS0", u"ttyUSB0 (FTDI FT232R USB UART)"}));
#else
    EXPECT_EQ(after,
              (std::vector<std::u16string>{u"ttyS0", u"ttyUSB0 (FTDI FT232R USB UART)", u"ttyACM0 (Arduino Uno)"}));
#endif
    EXPECT_EQ(chosenAfter, u"ttyUSB0") << "the port chosen stays chosen";
}

// The terminals' places when tiled: the number of columns that gives each window the most
// room for its smallest size, the last row's windows sharing its width, never below the
// smallest size (overlapping where they cannot fit).
TEST(TiledPlaces, GiveEachWindowTheMostRoomAndNeverLessThanItsSmallestSize) {
    using Rect = framework::CDialog::Rect;
    // A Rect is left, top, width and height: in the case of two side by side, the second starts at
    // 800, where the first one's width of 800 ends.
    const Rect smallest{0, 0, 480, 320};
    // Three windows on 1600 by 900 show the choice. Two columns give 800 by 450, at least 1.4
    // times the smallest size each way; three give 533 by 900, only 1.1 times its width; one gives
    // a height of 300, below 320. So two columns win, and the third window takes the whole lower
    // row.
    struct Case {
        const char* name;
        int n;
        // Its left edge need not be 0: an area starting at 330 and 1270 wide gives columns of 635,
        // at 330 and 965.
        Rect area;
        // Listed row by row from the left. Rounding goes to the last row: 1000 in three gives
        // heights 333, 333 and 334. On 600 by 400 one column and two both reach 0.625 of the
        // smallest size, and one is expected; rows start 200 apart but are 320 high, so they
        // overlap by 120 and the second reaches below the area.
        std::vector<Rect> places;
    } cases[] = {
        {"none", 0, {0, 0, 1600, 900}, {}},
        {"one takes the whole area", 1, {0, 0, 1600, 900}, {{0, 0, 1600, 900}}},
        {"two side by side", 2, {0, 0, 1600, 900}, {{0, 0, 800, 900}, {800, 0, 800, 900}}},
        {"three: two above, one the whole width below",
         3,
         {0, 0, 1600, 900},
         {{0, 0, 800, 450}, {800, 0, 800, 450}, {0, 450, 1600, 450}}},
        {"four in two rows, beside a main window",
         4,
         {330, 0, 1270, 900},
         {{330, 0, 635, 450}, {965, 0, 635, 450}, {330, 450, 635, 450}, {965, 450, 635, 450}}},
        {"three on a narrow screen: one above another",
         3,
         {0, 0, 700, 1000},
         {{0, 0, 700, 333}, {0, 333, 700, 333}, {0, 666, 700, 334}}},
        {"two where they cannot fit: the smallest size, overlapping",
         2,
         {0, 0, 600, 400},
         {{0, 0, 600, 320}, {0, 200, 600, 320}}},
    };
    // Compares whole lists, so the number and order of the places count as well as their sizes; no
    // windows must give an empty list.
    for (const Case& c : cases) EXPECT_EQ(ui::tiledPlaces(c.n, c.area, smallest), c.places) << c.name;
}
