#include "main_dialog.h"

#include <QHeaderView>
#include <QPixmap>

#include "framework/message_box.h"
#include "platform/serial_port_names.h"
#include "res/strings.h"
#include "res/vxnl48_icon.xpm"
#include "search_dialogs.h"
#include "terminal_dialog.h"

CVXNL48Dlg* mainDialog = nullptr;

discovery::SearchNetwork* CVXNL48Dlg::searchNetwork = nullptr;
std::function<std::vector<std::string>()> CVXNL48Dlg::serialPortNames = [] {
    return platform::listSerialPortNames();
};
std::function<void(CVXNL48Dlg&, int)> CVXNL48Dlg::runTerminal = [](CVXNL48Dlg& window, int mode) {
    terminalDialog terminal(&window);
    terminal.linkMode = mode;
    terminal.DoModal();
};

namespace {

QString text(int id) { return QString::fromUtf8(res::loadString(id)); }

}  // namespace

CVXNL48Dlg::CVXNL48Dlg()
    : CDialog(res::IDD_MAIN), windowIcon(QPixmap(vxnl48_icon)), search_(*this) {
    onMessage(WM_SEARCH_STARTED, [this] { return onSearchStarted(); });
    onMessage(WM_SEARCH_FINISHED, [this] { return onSearchFinished(); });
    onCommand(res::IDC_RESCAN, [this] { onRescan(); });
    onCommand(res::IDC_CONNECT_TCP, [this] { onConnectTcp(); });
    onCommand(res::IDC_CONNECT_SERIAL, [this] { onConnectSerial(); });
}

CVXNL48Dlg::~CVXNL48Dlg() = default;

void CVXNL48Dlg::DoDataExchange(framework::DataExchange& dx) {
    serialPortBox = item<QComboBox>(res::IDC_PORT_BOX);
    deviceList = item<QTreeWidget>(res::IDC_DEVICE_LIST);
    dx.text(res::IDC_SELECTED_DEVICE, selectedDevice);
}

bool CVXNL48Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setWindowIcon(windowIcon);
    setWindowTitle(text(res::IDS_APP_TITLE));

    deviceList->setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row selection
    deviceList->setHeaderLabels({text(res::IDS_COLUMN_IP), text(res::IDS_COLUMN_MAC)});
    deviceList->header()->setSectionResizeMode(QHeaderView::Interactive);
    deviceList->setColumnWidth(0, 100);
    deviceList->setColumnWidth(1, 110);
    connect(deviceList, &QTreeWidget::itemSelectionChanged, this,
            [this] { onDeviceListItemChanged(); });

    mainDialog = this;
    onRescan();
    UpdateData(false);
    return true;
}

QString CVXNL48Dlg::selectedItemText(int column) {
    UpdateData(true);
    for (int row = 0; row < deviceList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* it = deviceList->topLevelItem(row);
        if (it->isSelected()) return it->text(column);
    }
    return {};
}

void CVXNL48Dlg::onDeviceListItemChanged() {
    UpdateData(true);
    searchPassword.clear();
    selectedDevice = selectedItemText(1);
    UpdateData(false);
}

void CVXNL48Dlg::updateControlStates() {
    UpdateData(true);
    const bool rows = deviceList->topLevelItemCount() != 0;
    EnableItem(res::IDC_DEVICE_LIST, rows);
    EnableItem(res::IDC_CONNECT_TCP, rows);
    const bool ports = serialPortBox->count() != 0;
    EnableItem(res::IDC_CONNECT_SERIAL, ports);
    EnableItem(res::IDC_PORT_BOX, ports);
    EnableItem(res::IDC_PORT_LABEL, ports);
    UpdateData(false);
}

void CVXNL48Dlg::onConnectTcp() {
    if (deviceList->selectedItems().isEmpty()) {
        framework::AfxMessageBox(res::IDS_SELECT_DEVICE);
        return;
    }
    if (runTerminal) runTerminal(*this, 0);
}

void CVXNL48Dlg::onConnectSerial() {
    UpdateData(true);
    if (runTerminal) runTerminal(*this, 1);
}

void CVXNL48Dlg::onRescan() {
    selectedDevice.clear();
    UpdateData(false);
    updateControlStates();
    search_.start();
}

void CVXNL48Dlg::searchDevices() { search_.searchDevices(); }
void CVXNL48Dlg::listSerialPorts() { search_.listSerialPorts(); }

long CVXNL48Dlg::onSearchStarted() {
    searchProgressDialog().DoModal();
    return 0;
}

long CVXNL48Dlg::onSearchFinished() {
    search_.finished();
    searchProgressDialog().EndDialog(0);
    updateControlStates();
    UpdateData(false);
    return 0;
}
