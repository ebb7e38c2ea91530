// The main window: the found devices, the selected device, the serial ports and the two
// connect buttons. It starts a search sequence when it opens and on every rescan.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/device_search.h"
#include "framework/cdialog.h"
#include "platform/serial_settings.h"
#include "private_messages.h"
#include "search_dialogs.h"
#include "search_sequence.h"
#include "terminal_windows.h"

class CVXNL48Dlg : public framework::CDialog {
  public:
    CVXNL48Dlg();
    ~CVXNL48Dlg() override;

    // What the device search and the serial-port list use of the window.
    std::u16string searchPassword;
    std::u16string selectedDevice;
    // The serial line the terminal opens its port with; set from the port box's menu or
    // the terminal's, and kept until the program ends.
    platform::SerialSettings serialSettings;
    // The line a port last opened with (or took while open): where a refused choice returns.
    platform::SerialSettings lineThatWorked;
    enum MenuCommand { ID_LINE_SETTINGS = 40101, ID_TILE_TERMINALS = 40102, ID_CONNECT_TO = 40103 };
    framework::ListView deviceList() const { return {*this, res::IDC_DEVICE_LIST}; }
    framework::ComboBox serialPortBox() const { return {*this, res::IDC_PORT_BOX}; }

    std::u16string selectedItemText(int column);
    bool anyRowSelected() const;
    // The name of the port chosen in the port box (which shows it with what the system
    // calls it).
    std::u16string selectedSerialPort() const;
    // What a terminal of the link's kind talks to: the selected row's address over TCP
    // (linkMode 0; none when no row is selected), or the chosen port with the line kept for
    // every window (1); none for any other number.
    std::optional<ui::LinkTarget> targetFor(int linkMode);
    // Where serial ports live and which TCP port a device serves; tests point them elsewhere.
    static std::string serialDeviceDir;
    static std::uint16_t tcpPort;
    void updateControlStates();
    void onRescan();

    // The device search and the serial-port list, run on the search worker; they reach the
    // controls through the user-interface thread.
    void searchDevices();
    void listSerialPorts();

    // The search sequence of this window (its worker and the rule for closing first).
    SearchSequence& search() { return search_; }
    bool searchRunning() const { return search_.running(); }

    // Where the search and the port list look, and the clock of the sequence; tests point
    // them elsewhere.
    static discovery::SearchNetwork* searchNetwork;
    // The network the search uses: searchNetwork when set, else the system's.
    static discovery::SearchNetwork& network();
    static std::function<std::vector<std::string>()> serialPortNames;
    static std::function<std::map<std::string, std::string>()> serialPortDescriptions;
    // The port box's entries: each port's name with what the system calls it, in order.
    static std::vector<std::string> serialPortLabels();
    // The terminal windows open beside this one.
    ui::TerminalWindows& terminals() { return terminals_; }
    // Tests run the terminal window their own way when set, with the main window's choice
    // (linkMode 0 is TCP, 1 is serial) and its target; unset, the window opens beside the
    // others, one per device and port.
    static std::function<void(CVXNL48Dlg&, int linkMode, const ui::LinkTarget&)> runTerminal;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(framework::DataExchange& dx) override;
    // The program ends with this window: first every terminal, if they may end now.
    void OnOK() override;
    void OnCancel() override;

  private:
    void onDeviceListItemChanged();
    void onConnectTcp();
    void onConnectSerial();
    void onSearchStarted();
    void onSearchFinished();
    void onLineSettings();
    void refreshSerialPorts();
    // The name of the port at a row of the port box (which shows its label).
    std::u16string portNameAt(int index) const;

    // The progress dialog of this window, made on first use (on the user-interface thread).
    scanDialog& progressDialog();

    void openTerminal(int linkMode);

    std::unique_ptr<scanDialog> progress_;
    // After the line settings they open with: they end before those go.
    ui::TerminalWindows terminals_{*this};
    ui::NetworkTarget lastAddress_{"", 2217, links::Telnet::ComPort};  // 接続先を指定…, kept for the next
    SearchSequence search_;                                            // last: it ends before the rest of the window
};

// The one main window, set when it initialises and never cleared.
extern CVXNL48Dlg* mainDialog;
