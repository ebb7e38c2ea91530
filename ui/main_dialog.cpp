/*
 * Runs the main window, which lists network devices and serial ports and opens terminals on them.
 * onRescan starts search_; its started and finished messages open and close the progress window,
 * while searchDevices and listSerialPorts fill the controls through a WindowSearchView. The
 * connect buttons go through openTerminal, which gets its target from targetFor. Closing the
 * window first asks terminals_ and then ends them. UpdateData copies between controls and members
 * in both directions, so the order of its calls decides which side wins.
 */
#include "main_dialog.h"

#include "discovery/serial_ports.h"
#include "link/tcp_link.h"
#include "framework/message_box.h"
#include "framework/ui_thread.h"
#include "connect_to_dialog.h"
#include "line_settings_dialog.h"
#include "platform/serial_port_names.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/terminal/terminal_dialog.h"
#include "text.h"

CVXNL48Dlg* mainDialog = nullptr;

namespace {

// What the search and the port list do to the window, carried out on the user-interface
// thread while the worker waits.

class WindowSearchView final : public discovery::SearchView, public discovery::SerialPortView {
  public:
    // Keeps a reference only, so the window must outlive the view.
    explicit WindowSearchView(CVXNL48Dlg& w) : w_(w) {}

    std::u16string searchPassword() override {
        // The lambda returns a copy, so the worker does not read a string that a change of
        // selection may be clearing.
        return framework::runOnUiThread([this] { return w_.searchPassword; });
    }
    void clearSerialPorts() override {
        framework::runOnUiThread([this] { w_.serialPortBox().clear(); });
    }
    void clearDeviceRows() override {
        framework::runOnUiThread([this] { w_.deviceList().clear(); });
    }
    void clearSelectedDevice() override {
        framework::runOnUiThread([this] { w_.selectedDevice.clear(); });
    }
    void insertDeviceRow(int row, const std::string& ip) override {
        framework::runOnUiThread([&] { w_.deviceList().insertRow(row, platform::utf8ToUtf16(ip)); });
    }
    void setDeviceRowMac(int row, const std::string& mac) override {
        framework::runOnUiThread([&] {
            framework::ListView list = w_.deviceList();
            // The list may have been cleared since the row was inserted; a MAC that comes too late
            // is dropped.
            if (row >= list.count()) return;
            list.setText(row, 1, platform::utf8ToUtf16(mac));
            // The columns open 100 and 110 pixels wide, and widen when this face needs it.
            list.fitColumn(0);
            list.fitColumn(1);
        });
    }
    void showMessage(int id) override { framework::AfxMessageBox(id); }

    void appendSerialPort(const std::string& name) override {
        framework::runOnUiThread([&] { w_.serialPortBox().addString(platform::utf8ToUtf16(name)); });
    }
    int serialPortCount() override {
        return framework::runOnUiThread([this] { return w_.serialPortBox().count(); });
    }
    void selectSerialPort(int index) override {
        framework::runOnUiThread([&] { w_.serialPortBox().setCurrentIndex(index); });
    }

  private:
    CVXNL48Dlg& w_;
};

}  // namespace

// Null means the system's own network, as network() decides.
discovery::SearchNetwork* CVXNL48Dlg::searchNetwork = nullptr;
std::function<std::vector<std::string>()> CVXNL48Dlg::serialPortNames = [] { return platform::listSerialPortNames(); };
std::function<std::map<std::string, std::string>()> CVXNL48Dlg::serialPortDescriptions = [] {
    return platform::serialPortDescriptions();
};

std::vector<std::string> CVXNL48Dlg::serialPortLabels() {
    const std::map<std::string, std::string> descriptions = serialPortDescriptions();
    std::vector<std::string> labels;
    for (const std::string& name : serialPortNames()) {
        // A port without a description still gets a label, made with an empty one.
        const auto d = descriptions.find(name);
        labels.push_back(platform::serialPortLabel(name, d == descriptions.end() ? std::string() : d->second));
    }
    return labels;
}

// When set, it gets the target in place of terminals_, and openTerminal opens no window itself.
std::function<void(CVXNL48Dlg&, int, const ui::LinkTarget&)> CVXNL48Dlg::runTerminal;

// Only ties messages, commands and keys to their handlers; the first search waits for
// OnInitDialog, when the controls are there to fill.
CVXNL48Dlg::CVXNL48Dlg() : CDialog(res::IDD_MAIN), search_(*this) {
    onMessage(WM_SEARCH_STARTED, [this] { onSearchStarted(); });
    onMessage(WM_SEARCH_FINISHED, [this] { onSearchFinished(); });
    onCommand(res::IDC_RESCAN, [this] { onRescan(); });
    onCommand(res::IDC_CONNECT_TCP, [this] { onConnectTcp(); });
    onCommand(res::IDC_CONNECT_SERIAL, [this] { onConnectSerial(); });
    onSelectionChange(res::IDC_DEVICE_LIST, [this] { onDeviceListItemChanged(); });
    // A device's row double-clicked opens its terminal, as the TCP button does for it.
    onRowActivate(res::IDC_DEVICE_LIST, [this](int row) {
        // onConnectTcp goes by the selection and not by a row number, and selectedItemText takes
        // the first selected row. Selecting this row alone makes sure that it is the one opened.
        framework::ListView list = deviceList();
        for (int i = 0; i < list.count(); ++i) list.setSelected(i, i == row);
        onConnectTcp();
    });
    // The serial line can be set before a port is opened.
    onContextMenu(res::IDC_PORT_BOX, [this] {
        return std::vector<framework::MenuItem>{
            framework::MenuItem::command(ID_LINE_SETTINGS, ui::text(res::IDS_LINE_SETTINGS))};
    });
    onCommand(ID_LINE_SETTINGS, [this] { onLineSettings(); });
    // The terminals side by side: from the list's menu or by Ctrl+T.
    onContextMenu(res::IDC_DEVICE_LIST, [this] {
        return std::vector<framework::MenuItem>{
            framework::MenuItem::command(ID_CONNECT_TO, ui::text(res::IDS_CONNECT_TO)),
            framework::MenuItem::command(ID_TILE_TERMINALS, ui::text(res::IDS_TILE_TERMINALS), false,
                                         !terminals_.windows().empty())
                .withKey(u"Ctrl+T")};
    });
    // Any address and port, raw, telnet or RFC 2217: a terminal like the others.
    onCommand(ID_CONNECT_TO, [this] {
        connectToDialog dialog(this);
        // Opens with the last address accepted; a cancel returns before lastAddress_ changes.
        dialog.target = lastAddress_;
        if (dialog.DoModal() != framework::IDOK) return;
        lastAddress_ = dialog.target;
        terminals_.open(0, dialog.target);
    });
    onCommand(ID_TILE_TERMINALS, [this] { terminals_.tile(); });
    onKey(framework::Key::T, framework::kCtrl, [this] { return terminals_.tile(), true; });
    // Escape ends the window as 終了 does, asking first while terminals are open.
    onKey(framework::Key::Escape, 0, [this] {
        // With no terminal open the key is not taken here. Otherwise it counts as handled even
        // when the user decides to stay, and OnCancel still asks mayEnd after mayEndByKey has
        // agreed.
        if (terminals_.windows().empty()) return false;
        if (terminals_.mayEndByKey()) OnCancel();
        return true;
    });
    // A port plugged in after the search shows when the list opens.
    onDropDown(res::IDC_PORT_BOX, [this] { refreshSerialPorts(); });
}

// The port box anew, with the port chosen before still chosen if it is still there.
void CVXNL48Dlg::refreshSerialPorts() {
    // Read before clear(), which would lose the choice. Names are compared, not indexes, because a
    // new port can shift the rows: with B chosen in a list of B alone, a new list of A and B moves
    // the index from 0 to 1. If the chosen port is gone the first one is taken, and an empty box
    // gets -1.
    const std::u16string chosen = selectedSerialPort();
    framework::ComboBox box = serialPortBox();
    box.clear();
    for (const std::string& label : serialPortLabels()) box.addString(platform::utf8ToUtf16(label));
    int index = box.count() > 0 ? 0 : -1;
    for (int i = 0; i < box.count(); ++i)
        if (portNameAt(i) == chosen) index = i;
    box.setCurrentIndex(index);
    updateControlStates();
}

void CVXNL48Dlg::onLineSettings() {
    lineSettingsDialog dialog(this);
    dialog.settings = serialSettings;
    if (dialog.DoModal() == framework::IDOK) serialSettings = dialog.settings;
}

CVXNL48Dlg::~CVXNL48Dlg() = default;

void CVXNL48Dlg::DoDataExchange(framework::DataExchange& dx) { dx.text(res::IDC_SELECTED_DEVICE, selectedDevice); }

bool CVXNL48Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetProgramIcon();
    SetWindowText(ui::text(res::IDS_APP_TITLE));

    deviceList().insertColumn(0, ui::text(res::IDS_COLUMN_IP), 100);
    deviceList().insertColumn(1, ui::text(res::IDS_COLUMN_MAC), 110);

    mainDialog = this;
    // Comes after the columns are in place, because the search puts its rows into them.
    onRescan();
    UpdateData(false);
    return true;
}

// Gives the first selected row's text, or an empty one when no row is selected. The
// UpdateData(true) overwrites selectedDevice with what the control shows, so a caller should
// assign that member after this call, as onDeviceListItemChanged does.
std::u16string CVXNL48Dlg::selectedItemText(int column) {
    UpdateData(true);
    const framework::ListView list = deviceList();
    for (int row = 0; row < list.count(); ++row)
        if (list.isSelected(row)) return list.text(row, column);
    return {};
}

bool CVXNL48Dlg::anyRowSelected() const {
    const framework::ListView list = deviceList();
    for (int row = 0; row < list.count(); ++row)
        if (list.isSelected(row)) return true;
    return false;
}

// The box holds labels, which may carry a description, so the bare name is taken out of the label
// before it is compared or opened.
std::u16string CVXNL48Dlg::portNameAt(int index) const {
    const std::string label = platform::utf16ToUtf8(serialPortBox().text(index));
    return platform::utf8ToUtf16(platform::serialPortNameOfLabel(label));
}

std::u16string CVXNL48Dlg::selectedSerialPort() const { return portNameAt(serialPortBox().currentIndex()); }

std::string CVXNL48Dlg::serialDeviceDir = platform::kSerialPortDirectory;
std::uint16_t CVXNL48Dlg::tcpPort = links::kTcpPort;

// Mode 0 is the selected network device and 1 the serial port, as onConnectTcp and onConnectSerial
// pass them. No selected row or another mode gives none, which openTerminal answers with a
// message.
std::optional<ui::LinkTarget> CVXNL48Dlg::targetFor(int linkMode) {
    switch (linkMode) {
        case 0:
            if (!anyRowSelected()) return std::nullopt;
            return ui::TcpTarget{selectedItemText(0), tcpPort};
        case 1:
            // Passes pointers to this window's own members, not copies: the window must outlive
            // their use, and a change made in onLineSettings can be seen through them.
            return ui::SerialTarget{platform::utf16ToUtf8(selectedSerialPort()), serialDeviceDir, &serialSettings,
                                    &lineThatWorked};
        default:
            return std::nullopt;
    }
}

void CVXNL48Dlg::onDeviceListItemChanged() {
    UpdateData(true);
    // The password does not carry over from one selected device to the next.
    searchPassword.clear();
    selectedDevice = selectedItemText(1);
    UpdateData(false);
}

void CVXNL48Dlg::updateControlStates() {
    UpdateData(true);
    // A list or box with nothing in it is disabled together with its connect button, so neither
    // button can be pressed without something to choose from.
    const bool rows = deviceList().count() != 0;
    EnableItem(res::IDC_DEVICE_LIST, rows);
    EnableItem(res::IDC_CONNECT_TCP, rows);
    const bool ports = serialPortBox().count() != 0;
    EnableItem(res::IDC_CONNECT_SERIAL, ports);
    EnableItem(res::IDC_PORT_BOX, ports);
    EnableItem(res::IDC_PORT_LABEL, ports);
    UpdateData(false);
}

void CVXNL48Dlg::onConnectTcp() {
    if (!anyRowSelected()) {
        framework::AfxMessageBox(res::IDS_SELECT_DEVICE);
        return;
    }
    openTerminal(0);
}

void CVXNL48Dlg::onConnectSerial() {
    UpdateData(true);
    openTerminal(1);
}

void CVXNL48Dlg::openTerminal(int linkMode) {
    const std::optional<ui::LinkTarget> target = targetFor(linkMode);
    if (!target) {
        framework::AfxMessageBox(res::IDS_SELECT_DEVICE);
        return;
    }
    if (runTerminal)
        runTerminal(*this, linkMode, *target);
    else
        terminals_.open(linkMode, *target);
}

// Only Enter reaches it (the window has no OK button).
void CVXNL48Dlg::OnOK() {
    // Enter has to pass both questions; a no to the first skips the second. endAll comes only
    // after the consent and before the window closes.
    if (!terminals_.mayEndByKey() || !terminals_.mayEnd()) return;
    terminals_.endAll();
    CDialog::OnOK();
}

void CVXNL48Dlg::OnCancel() {
    if (!terminals_.mayEnd()) return;
    terminals_.endAll();
    CDialog::OnCancel();
}

void CVXNL48Dlg::onRescan() {
    // The emptied text must reach the control before updateControlStates, which begins with
    // UpdateData(true) and would read the old text back into the member.
    selectedDevice.clear();
    UpdateData(false);
    updateControlStates();
    search_.start();
}

discovery::SearchNetwork& CVXNL48Dlg::network() {
    return searchNetwork ? *searchNetwork : discovery::systemSearchNetwork();
}

void CVXNL48Dlg::searchDevices() {
    // The view lives on this stack frame, so it serves only for the length of the call.
    WindowSearchView view(*this);
    discovery::searchDevices(view, network());
}

void CVXNL48Dlg::listSerialPorts() {
    WindowSearchView view(*this);
    discovery::listSerialPorts(view, serialPortLabels());
}

scanDialog& CVXNL48Dlg::progressDialog() {
    // Made on first use and then kept, so that onSearchFinished ends the same window that
    // onSearchStarted shows.
    if (!progress_) progress_ = std::make_unique<scanDialog>(this);
    return *progress_;
}

// DoModal does not return until the window ends, which onSearchFinished brings about from a
// message handled in the meantime; code placed after it would wait for the whole search.
void CVXNL48Dlg::onSearchStarted() { progressDialog().DoModal(); }

void CVXNL48Dlg::onSearchFinished() {
    search_.finished();
    progressDialog().EndDialog(0);
    // Run once the search is over, since the lists may have gone from empty to filled, or the
    // reverse, and the controls are enabled by their counts.
    updateControlStates();
    UpdateData(false);
}
