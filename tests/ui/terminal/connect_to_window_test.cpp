// 接続先を指定… in the main window's device list menu: an address and port the user gives,
// and what it speaks, open a terminal like the others. Over telnet the options are agreed
// and the data's IACs are the link's; over RFC 2217 the window has the remote port's line.
#include "terminal_fixture.h"

#include <thread>

#include "ui/terminal_windows.h"

namespace terminal_tests {
namespace {

using namespace std::string_literals;

class ConnectTo : public TerminalWindow {
  protected:
    ConnectTo() { CVXNL48Dlg::runTerminal = nullptr; }  // the program's own way

    // The main window, its prompt confirmed; once the device is listed, 接続先を指定… from
    // the list's menu with `protocol` (its row in the window) to the peer on loopback; the
    // terminal that opens goes to `inTerminal`, which ends it.
    void connectTo(int protocol, std::function<void(CVXNL48Dlg&, CDialog&)> inTerminal) {
        CVXNL48Dlg dlg;
        whenShown(res::IDD_PASSWORD, [](CDialog& p) { click(p, framework::IDOK); });
        whenShown(res::IDD_CONNECT_TO, [protocol](CDialog& d) {
            EditBox(d, res::IDC_CONNECT_HOST).setText(u" 127.0.0.1 ");
            EditBox(d, res::IDC_CONNECT_PORT).setText(u"5000");
            framework::ComboBox(d, res::IDC_CONNECT_PROTOCOL).setCurrentIndex(protocol);
            click(d, framework::IDOK);
        });
        runSteps({{[&] { return dlg.IsWindowVisible() && !dlg.searchRunning() && dlg.deviceList().count() > 0; },
                   [&] { framework::testing::openContextMenu(dlg, res::IDC_DEVICE_LIST, true); }},
                  {[] { return !framework::testing::openMenuItems().empty(); },
                   [&] {
                       menu.clear();
                       for (const auto& i : framework::testing::openMenuItems()) menu.push_back(i.text);
                       framework::testing::chooseFromOpenMenu(CVXNL48Dlg::ID_CONNECT_TO);
                   }},
                  {[&] { return !dlg.terminals().windows().empty() && !dlg.terminals().windows()[0]->connecting(); },
                   [&] { inTerminal(dlg, *dlg.terminals().windows()[0]); }}});
        const framework::testing::ModalWatchdog watchdog([] { ADD_FAILURE() << "timed out"; });
        dlg.DoModal();
    }
    std::vector<std::u16string> menu;
};

}  // namespace

TEST_F(ConnectTo, ATelnetPeerHasItsOptionsAnsweredAndItsDataUndoubled) {
    testing_support::LoopbackPeer peer(links::kTcpPort);
    std::string greeting, answer;
    std::atomic<bool> done{false};
    std::thread device([&] {
        if (peer.accept()) {
            greeting = peer.readFor(300);
            peer.send("\xff\xfd\x99hi \xff\xff!\r\n"s);  // DO an unknown option, then data with an IAC
            for (int i = 0; i < 40 && answer.find("AT") == std::string::npos; ++i) answer += peer.readFor(50);
        }
        done = true;
    });
    std::u16string title;
    std::string history;
    connectTo(1, [&](CVXNL48Dlg& dlg, CDialog& t) {
        title = t.GetWindowText();
        runSteps({{[&t] { return terminal(t).receivedHistory().size() >= 6; },
                   [&] {
                       EditBox(t, res::IDC_SEND_BOX).setText(u"AT");
                       click(t, res::IDC_SEND);
                   }},
                  {[&] { return done.load(); },
                   [&] {
                       const auto& h = terminal(t).receivedHistory();
                       history = h.bytes(0, h.size());
                       click(t, res::IDC_DISCONNECT);
                       dlg.EndDialog(framework::IDCANCEL);
                   }}});
    });
    device.join();
    EXPECT_EQ(menu.front(), u"接続先を指定…");
    EXPECT_EQ(title, ui::text(res::IDS_TITLE_TCP) + u" 127.0.0.1:5000");
    EXPECT_NE(greeting.find("\xff\xfb\x00"s), std::string::npos) << "WILL BINARY";
    EXPECT_EQ(answer, "\xff\xfc\x99"s + "AT") << "WONT for the unknown option, then what was sent";
    EXPECT_EQ(history, "hi \xff!\r\n"s);
}

TEST_F(ConnectTo, AComPortPeerGivesTheWindowTheRemoteLineAndModemLines) {
    testing_support::LoopbackPeer peer(links::kTcpPort);
    std::string asked;
    std::thread device([&] {
        if (!peer.accept()) return;
        asked = peer.readFor(300);
        // The server agrees, tells CTS and DCD, and answers the speed of a line at 9600.
        peer.send("\xff\xfd\x2c\xff\xfa\x2c\x6b\x90\xff\xf0\xff\xfa\x2c\x65\x00\x00\x25\x80\xff\xf0"s);
        asked += peer.readFor(1500);
    });
    bool hasLine = false;
    std::optional<platform::SerialSettings> held;
    connectTo(2, [&](CVXNL48Dlg& dlg, CDialog& t) {
        runSteps({{[&t] { return terminal(t).lineHeld().has_value(); },
                   [&] {
                       held = terminal(t).lineHeld();
                       t.command(terminalDialog::ID_MODEM_LINES);  // the strip, with its lamps
                       hasLine = t.IsItemVisible(res::IDC_CTS_LAMP);
                   }},
                  {[&t] { return t.GetItemText(res::IDC_CTS_LAMP) == u"● CTS"; },
                   [&] {
                       click(t, res::IDC_DTR);  // DTR goes to the remote port
                       click(t, res::IDC_DISCONNECT);
                       dlg.EndDialog(framework::IDCANCEL);
                   }}});
    });
    device.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->baud, 9600u);
    EXPECT_TRUE(hasLine);
    EXPECT_NE(asked.find("\xff\xfb\x2c"s), std::string::npos) << "WILL COM-PORT-OPTION";
    // DTR toggled from as the port had it: SET-CONTROL 8 or 9.
    EXPECT_TRUE(asked.find("\xff\xfa\x2c\x05\x08\xff\xf0"s) != std::string::npos ||
                asked.find("\xff\xfa\x2c\x05\x09\xff\xf0"s) != std::string::npos)
        << ::testing::PrintToString(asked);
}

}  // namespace terminal_tests
