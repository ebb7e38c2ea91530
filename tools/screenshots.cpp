// vxnl48-screenshots DIR [PORT]: runs the real main window through a search sequence and the
// terminal over both links, and saves a picture of each window as the user sees it: the
// password prompt, the search progress, the main window before and after selecting a
// row, and the terminal over TCP and over the serial port (PORT, or the one the window
// chose) after an exchange; over TCP also the receive box's menu (a picture of the
// screen), the hex view, the time stamps, the window made larger, and a hex send; last,
// the serial window's modem lines and its row of macro buttons (a repeat running), the
// macro window; last, the screen with three terminals tiled beside the main window (the
// serial and the TCP side of one adapter, and another device).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/application.h"
#include "framework/testing.h"
#include "platform/serial_port_names.h"
#include "platform/tcp_socket.h"
#include "platform/utf.h"
#include "ui/main_dialog.h"
#include "ui/terminal/macro_sender.h"
#include "ui/terminal/macros.h"
#include "ui/terminal/sharing.h"
#include "ui/terminal/terminal_dialog.h"

namespace {

using framework::CDialog;
namespace drive = framework::testing;

CDialog* modalWith(int templateId) {
    CDialog* m = drive::activeModal();
    return m && m->templateId() == templateId ? m : nullptr;
}

// The terminal window opened last, if one is open.
terminalDialog* newestTerminal(CVXNL48Dlg& main) {
    const auto windows = main.terminals().windows();
    return windows.empty() ? nullptr : windows.back();
}

// The demo's serial port is a pseudo-terminal, which has no modem lines: the pictures
// show the strip as it is with an adapter that holds CTS and DSR on.
unsigned demoLines = platform::kDtr | platform::kCts | platform::kDsr;
std::optional<unsigned> demoModemLines(std::intptr_t) { return demoLines; }
bool demoSetModemLine(std::intptr_t, platform::ModemLine line, bool on) {
    demoLines = on ? demoLines | line : demoLines & ~unsigned(line);
    return true;
}
bool demoSetBreak(std::intptr_t, bool) { return true; }

ui::Macros demoMacros() {
    ui::Macros m;
    m[0] = {u"Reset", u"ATZ", false, true, 0};
    m[1] = {u"Version", u"AT+VER?", false, true, 0};
    m[2] = {u"Status", u"AT+STAT?", false, true, 0};
    m[3] = {u"Poll", u"AT+STAT?", false, true, 1000};
    m[4] = {u"Ping", u"01 02 FF", true, false, 0};
    m[8] = {u"Boot", u"\\x1B", false, false, 0};
    m.replies.push_back({u"login:", false, {u"", u"root", false, true, 0}, true});
    m.replies.push_back({u"15", true, {u"", u"06", true, false, 0}, false});
    return m;
}

// Chooses the device list's row of the address alone.
void selectRow(CVXNL48Dlg& main, std::u16string_view address) {
    framework::ListView list = main.deviceList();
    for (int row = 0; row < list.count(); ++row) list.setSelected(row, list.text(row, 0) == address);
}

}  // namespace

int main(int argc, char** argv) {
    framework::UiApplication application(argc, argv, "vxnl48");
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: vxnl48-screenshots DIR [PORT]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::u16string port = argc == 3 ? platform::utf8ToUtf16(argv[2]) : std::u16string();
    auto report = [](const std::string& path) {
        std::printf("%s\n", path.empty() ? "(a picture could not be saved)" : path.c_str());
        std::fflush(stdout);
    };
    auto save = [&](CDialog& w, const char* name) { report(drive::savePicture(w, dir + "/" + name)); };

    CVXNL48Dlg dialog;
    CDialog* terminal = nullptr;
    // Each step runs when its condition holds, then the next one is armed.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // The receive box's menu over the terminal, and the views it offers.
    std::vector<Step> viewSteps = {
        {[] { return true; }, [&] { drive::openContextMenu(*terminal, res::IDC_RECEIVE_BOX, true); }},
        {[] { return !drive::openMenuItems().empty(); },
         [&] {
             report(drive::saveScreenPicture(dir + "/terminal-menu"));
             drive::chooseFromOpenMenu(terminalDialog::ID_VIEW_HEX);
         }},
        {[] { return drive::openMenuItems().empty(); },
         [&] {
             save(*terminal, "terminal-hex");
             terminal->command(terminalDialog::ID_VIEW_TEXT);
             terminal->command(terminalDialog::ID_VIEW_TIMES);
         }},
        {[] { return true; },
         [&] {
             save(*terminal, "terminal-times");
             const CDialog::Rect client = drive::clientRect(*terminal);
             drive::resizeWindow(*terminal, client.width + 240, client.height + 160);
         }},
        {[] { return true; },
         [&] {
             save(*terminal, "terminal-resized");
             terminal->command(terminalDialog::ID_HEX_SEND);
             framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(u"48 65 6C 6C 6F 0D 0A");
         }},
        {[] { return true; },
         [&] {
             save(*terminal, "terminal-hex-send");
             drive::clickLater(*terminal, res::IDC_SEND);
         }},
        {[&] { return static_cast<terminalDialog*>(terminal)->textInSight().find(u"Hello") != std::u16string::npos; },
         [&] {
             save(*terminal, "terminal-hex-sent");
             // A longer history: 400 lines the device sends back, some of them errors.
             terminal->command(terminalDialog::ID_HEX_SEND);
             terminal->command(terminalDialog::ID_VIEW_TEXT);
             std::u16string lines;
             for (int i = 1; i <= 400; ++i)
                 lines += platform::utf8ToUtf16("line " + std::to_string(i) +
                                                (i % 37 == 0 ? " ERROR E42 温度が高すぎます" : " status OK") + "\r\n");
             framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(lines);
             drive::clickLater(*terminal, res::IDC_SEND);
         }},
        {[&] {
             return static_cast<terminalDialog*>(terminal)->textInSight().find(u"line 400 status OK") !=
                    std::u16string::npos;
         },
         [&] {
             // Sent, then scrolled back before the device's answer arrives.
             framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(u"more\r\n");
             drive::click(*terminal, res::IDC_SEND);
             framework::RowView(*terminal, res::IDC_RECEIVE_BOX).scrollTo(60);
         }},
        {[&] { return framework::RowView(*terminal, res::IDC_RECEIVE_BOX).showsArrivalNote(); },
         [&] {
             save(*terminal, "terminal-scrolled-back");
             drive::pressKey(*terminal, res::IDC_RECEIVE_BOX, framework::Key::F, framework::kCtrl);
         }},
        {[&] { return terminal->IsItemVisible(res::IDC_FIND_TEXT); },
         [&] { framework::EditBox(*terminal, res::IDC_FIND_TEXT).setText(u"ERROR"); }},
        {[&] { return terminal->GetItemText(res::IDC_FIND_COUNT).find(u" / ") != std::u16string::npos; },
         [&] { drive::pressKey(*terminal, res::IDC_FIND_TEXT, framework::Key::Return); }},
        {[&] { return terminal->GetItemText(res::IDC_FIND_COUNT).starts_with(u"3 / "); },
         [&] {
             save(*terminal, "terminal-find");
             drive::click(*terminal, res::IDC_FIND_FILTER);
         }},
        {[&] { return static_cast<terminalDialog*>(terminal)->pane().rowCount() < 20; },
         [&] {
             save(*terminal, "terminal-filter");
             drive::click(*terminal, res::IDC_FIND_FILTER);
             drive::pressKey(*terminal, res::IDC_FIND_TEXT, framework::Key::Escape);
         }},
        {[&] { return !terminal->IsItemVisible(res::IDC_FIND_TEXT); },
         [&] {
             terminal->command(terminalDialog::ID_VIEW_HEX);
             framework::RowView view(*terminal, res::IDC_RECEIVE_BOX);
             view.scrollTo(300);
             view.select({302, 16}, {305, 40});
         }},
        {[] { return true; },
         [&] {
             save(*terminal, "terminal-hex-selection");
             // A device's console in colour, read with its escape sequences: sent in hex,
             // echoed back by the device.
             terminal->command(terminalDialog::ID_VIEW_TEXT);
             terminal->command(terminalDialog::ID_VIEW_ESCAPES);
             terminal->command(terminalDialog::ID_HEX_SEND);
             const std::string console =
                 "\x1b[32m[  OK  ]\x1b[0m Started \x1b[1mNetwork\x1b[0m.\r\n"
                 "\x1b[1;31mERROR\x1b[0m E42 \x1b[33mtemperature high\x1b[0m \x1b[38;5;208m85 C\x1b[0m\r\n"
                 "download  10%\rdownload 100% \x1b[7m done \x1b[0m\r\n"
                 "\x1b[4munderlined\x1b[24m \x1b[3mitalic\x1b[23m \x1b[48;2;0;0;128m\x1b[97m white on blue \x1b[0m\r\n";
             std::u16string hex;
             for (unsigned char c : console) {
                 char two[4];
                 std::snprintf(two, sizeof two, "%02X ", c);
                 hex += platform::utf8ToUtf16(two);
             }
             framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(hex);
             drive::clickLater(*terminal, res::IDC_SEND);
         }},
        {[&] {
             return static_cast<terminalDialog*>(terminal)->textInSight().find(u"white on blue") !=
                    std::u16string::npos;
         },
         [&] {
             terminal->command(terminalDialog::ID_HEX_SEND);
             framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(u"");
             save(*terminal, "terminal-escapes");
         }},
    };
    auto terminalSteps = [&](int button, const char* picture, const char16_t* text) {
        return std::vector<Step>{
            {[&] { return dialog.terminals().windows().empty(); }, [&, button] { drive::clickLater(dialog, button); }},
            // A TCP window shows while it connects: what is typed is sent once it has.
            {[&] {
                 return (terminal = newestTerminal(dialog)) != nullptr && terminal->IsWindowVisible() &&
                        !static_cast<terminalDialog*>(terminal)->connecting();
             },
             [&, text] {
                 framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(text);
                 drive::clickLater(*terminal, res::IDC_SEND);
             }},
            {[&] { return !static_cast<terminalDialog*>(terminal)->textInSight().empty(); },
             [&, picture] {
                 framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(u"...");
                 save(*terminal, picture);
             }},
        };
    };
    Step disconnect{[] { return true; }, [&] { drive::clickLater(*terminal, res::IDC_DISCONNECT); }};
    std::vector<Step> steps = {
        {[] { return modalWith(res::IDD_PASSWORD) != nullptr; },
         [&] {
             save(*drive::activeModal(), "password-prompt");
             drive::clickLater(*drive::activeModal(), framework::IDOK);
         }},
        {[] { return modalWith(res::IDD_SCAN) != nullptr; }, [&] { save(*drive::activeModal(), "search-progress"); }},
        {[&] { return modalWith(res::IDD_MAIN) && !dialog.searchRunning(); },
         [&] {
             save(dialog, "main-window");
             selectRow(dialog, u"192.0.2.10");
             framework::ComboBox ports = dialog.serialPortBox();
             for (int i = 0; i < ports.count(); ++i)
                 if (platform::serialPortNameOfLabel(platform::utf16ToUtf8(ports.text(i))) ==
                     platform::utf16ToUtf8(port))
                     ports.setCurrentIndex(i);
         }},
        {[] { return true; }, [&] { save(dialog, "main-window-selected"); }},
    };
    for (auto& s : terminalSteps(res::IDC_CONNECT_TCP, "terminal-tcp", u"こんにちは VX-NL48\r\n")) steps.push_back(s);
    steps.insert(steps.end(), viewSteps.begin(), viewSteps.end());
    steps.push_back(disconnect);
    for (auto& s : terminalSteps(res::IDC_CONNECT_SERIAL, "terminal-serial", u"hello over the serial port\r\n"))
        steps.push_back(s);
    // The serial line's settings, from the terminal's menu.
    const std::vector<Step> lineSteps = {
        {[] { return true; }, [&] { drive::openContextMenu(*terminal, res::IDC_RECEIVE_BOX, true); }},
        {[] { return !drive::openMenuItems().empty(); },
         [&] { drive::chooseFromOpenMenu(terminalDialog::ID_LINE_SETTINGS); }},
        {[] { return modalWith(res::IDD_LINE_SETTINGS) != nullptr; },
         [&] {
             CDialog& settings = *modalWith(res::IDD_LINE_SETTINGS);
             framework::ComboBox(settings, res::IDC_SPEED_BOX).setEditText(u"9600");
             framework::ComboBox(settings, res::IDC_FLOW_BOX).setCurrentIndex(2);
             save(settings, "line-settings");
             drive::clickLater(settings, framework::IDOK);
         }},
        // The local echo, with time stamps: what was sent, marked, among what came back.
        {[] { return modalWith(res::IDD_LINE_SETTINGS) == nullptr; },
         [&] {
             terminal->command(terminalDialog::ID_LOCAL_ECHO);
             terminal->command(terminalDialog::ID_VIEW_TIMES);
             framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(u"echo me\r\n");
             drive::clickLater(*terminal, res::IDC_SEND);
         }},
        {[&] {
             const std::u16string shown = static_cast<terminalDialog*>(terminal)->textInSight();
             return shown.find(u"送信> echo me") != std::u16string::npos &&
                    shown.find(u"] echo me") != std::u16string::npos;  // and the device's echo
         },
         [&] { save(*terminal, "terminal-echo"); }},
        // The port served on the network, raw: another program's line, shown as sent,
        // and the device's answer to it.
        {[] { return true; },
         [&] {
             ui::Sharing::chooseNetwork = [](CDialog&) {
                 return std::optional<ui::Sharing::NetworkChoice>({0, "127.0.0.1", false});
             };
             terminal->command(terminalDialog::ID_SHARE_ON_NETWORK);
             const std::string name = static_cast<terminalDialog*>(terminal)->sharing().name();
             const auto port = static_cast<std::uint16_t>(std::stoi(name.substr(name.rfind(':') + 1)));
             std::thread([port] {
                 platform::SocketHandle s = platform::kNoSocket;
                 if (platform::tcpConnect({127, 0, 0, 1}, port, 3000, s) != platform::kTcpConnected) return;
                 const std::string line = "from another program\r\n";
                 platform::tcpSendAll(s, line.data(), line.size());
                 std::this_thread::sleep_for(std::chrono::seconds(2));
                 platform::tcpClose(s);
             }).detach();
         }},
        {[&] {
             const std::u16string shown = static_cast<terminalDialog*>(terminal)->textInSight();
             return shown.find(u"] from another program") != std::u16string::npos &&
                    shown.find(u"送信> from another program") != std::u16string::npos;
         },
         [&] {
             save(*terminal, "terminal-shared");
             terminal->command(terminalDialog::ID_SHARE_END);
         }},
    };
    steps.insert(steps.end(), lineSteps.begin(), lineSteps.end());
    // The modem lines' strip, the row of macro buttons with a repeat running, and the
    // macro window.
    platform::modemCalls = {demoModemLines, demoSetModemLine, demoSetBreak};
    const std::vector<Step> macroSteps = {
        {[] { return true; },
         [&] {
             terminal->command(terminalDialog::ID_VIEW_TIMES);
             terminal->command(terminalDialog::ID_MODEM_LINES);
         }},
        {[&] { return terminal->GetItemText(res::IDC_CTS_LAMP) == u"● CTS"; },
         [&] {
             save(*terminal, "terminal-modem-lines");
             ui::setMacros(demoMacros());
             terminal->command(terminalDialog::ID_MACRO_BUTTONS);
             drive::clickLater(*terminal, ui::MacroSender::kButtons[3]);  // Poll repeats
         }},
        {[&] { return static_cast<terminalDialog*>(terminal)->repeating(); },
         [&] {
             framework::EditBox(*terminal, res::IDC_SEND_BOX).setText(u"");
             save(*terminal, "terminal-macro-buttons");
             drive::clickLater(*terminal, ui::MacroSender::kButtons[3]);  // stops
             drive::openContextMenu(*terminal, res::IDC_SEND_BOX, true);
         }},
        {[] { return !drive::openMenuItems().empty(); },
         [&] { drive::chooseFromOpenMenu(terminalDialog::ID_MACRO_WINDOW); }},
        {[] { return modalWith(res::IDD_MACROS) != nullptr; },
         [&] {
             CDialog& window = *modalWith(res::IDD_MACROS);
             save(window, "macro-window");
             drive::clickLater(window, framework::IDCANCEL);
         }},
        {[] { return modalWith(res::IDD_MACROS) == nullptr; },
         [&] {
             terminal->command(terminalDialog::ID_MACRO_BUTTONS);
             terminal->command(terminalDialog::ID_MODEM_LINES);
             terminal->command(terminalDialog::ID_VIEW_TIMES);
         }},
    };
    steps.insert(steps.end(), macroSteps.begin(), macroSteps.end());
    // Three terminals at once beside the main window, tiled: the serial window stays open,
    // the TCP side of the same adapter and the other device open beside it, and what is
    // typed on the adapter's one side comes out of its other.
    CDialog* serialSide = nullptr;
    CDialog* tcpSide = nullptr;
    const std::vector<Step> severalSteps = {
        {[] { return true; },
         [&] {
             serialSide = terminal;
             terminal->command(terminalDialog::ID_VIEW_TIMES);
             selectRow(dialog, u"192.0.2.10");
             drive::click(dialog, res::IDC_CONNECT_TCP);
             tcpSide = newestTerminal(dialog);
             selectRow(dialog, u"198.51.100.20");
             drive::click(dialog, res::IDC_CONNECT_TCP);
             drive::pressKey(dialog, res::IDC_DEVICE_LIST, framework::Key::T, framework::kCtrl);
         }},
        {[&] {
             const auto windows = dialog.terminals().windows();
             return windows.size() == 3 &&
                    std::none_of(windows.begin(), windows.end(), [](terminalDialog* w) { return w->connecting(); });
         },
         [&] {
             framework::EditBox(*tcpSide, res::IDC_SEND_BOX).setText(u"AT+VER?\r\n");
             drive::clickLater(*tcpSide, res::IDC_SEND);
             framework::EditBox(*newestTerminal(dialog), res::IDC_SEND_BOX).setText(u"ping\r\n");
             drive::clickLater(*newestTerminal(dialog), res::IDC_SEND);
         }},
        {[&] {
             return !static_cast<terminalDialog*>(newestTerminal(dialog))->textInSight().empty() &&
                    static_cast<terminalDialog*>(serialSide)->textInSight().find(u"AT+VER?") != std::u16string::npos;
         },
         [&] {
             framework::EditBox(*serialSide, res::IDC_SEND_BOX).setText(u"VX-NL48 2.0\r\nOK\r\n");
             drive::clickLater(*serialSide, res::IDC_SEND);
         }},
        {[&] { return static_cast<terminalDialog*>(tcpSide)->textInSight().find(u"OK") != std::u16string::npos; },
         [&] {
             for (CDialog* t : dialog.terminals().windows()) framework::EditBox(*t, res::IDC_SEND_BOX).setText(u"");
             report(drive::saveScreenPicture(dir + "/terminals-tiled"));
             if (!std::getenv("VX_SCREEN_PORT"))
                 drive::clickLater(dialog, framework::IDCANCEL);  // the program ends, and every terminal
         }},
    };
    steps.insert(steps.end(), severalSteps.begin(), severalSteps.end());
    // With VX_SCREEN_PORT, a serial port whose other side runs a full-screen program (top,
    // redrawing): a terminal on it shows the program in its terminal screen.
    platform::SerialSettings screenLine, screenLineThatWorked;
    terminalDialog* screenWindow = nullptr;
    auto screenShownAt = std::chrono::steady_clock::now();
    const std::vector<Step> screenSteps = {
        {[] { return true; },
         [&] {
             for (terminalDialog* t : dialog.terminals().windows()) drive::clickLater(*t, res::IDC_DISCONNECT);
         }},
        {[&] { return dialog.terminals().windows().empty(); },
         [&] {
             std::string port = std::getenv("VX_SCREEN_PORT"), folder;
             if (const auto slash = port.rfind('/'); slash != std::string::npos)
                 folder = port.substr(0, slash), port = port.substr(slash + 1);
             dialog.terminals().open(1, ui::SerialTarget{port, folder, &screenLine, &screenLineThatWorked});
         }},
        {[&] { return (screenWindow = newestTerminal(dialog)) != nullptr && screenWindow->IsWindowVisible(); },
         [&] {
             // Large enough for the program's 78 columns and 18 rows.
             const CDialog::Rect client = drive::clientRect(*screenWindow);
             drive::resizeWindow(*screenWindow, client.width + 180, client.height + 260);
             screenWindow->command(terminalDialog::ID_SCREEN);
             screenShownAt = std::chrono::steady_clock::now();
         }},
        {[&] { return std::chrono::steady_clock::now() - screenShownAt > std::chrono::milliseconds(2500); },
         [&] {
             save(*screenWindow, "terminal-screen");
             drive::clickLater(dialog, framework::IDCANCEL);
         }},
    };
    if (std::getenv("VX_SCREEN_PORT")) steps.insert(steps.end(), screenSteps.begin(), screenSteps.end());

    std::size_t next = 0;
    const auto started = std::chrono::steady_clock::now();
    drive::every(100, [&] {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) {
            std::fprintf(stderr, "vxnl48-screenshots: a window did not appear in time (step %zu)\n", next);
            if (CDialog* front = drive::activeModal()) save(*front, "timed-out");
            std::exit(1);
        }
        if (next < steps.size() && steps[next].ready()) steps[next++].act();
    });
    dialog.DoModal();
    return 0;
}
