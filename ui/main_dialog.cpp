#include "main_dialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPixmap>

#include "discovery/serial_ports.h"
#include "framework/message_box.h"
#include "framework/ui_thread.h"
#include "platform/serial_port_names.h"
#include "res/strings.h"
#include "res/vxnl48_icon.xpm"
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

CVXNL48Dlg::CVXNL48Dlg() : CDialog(res::IDD_MAIN), windowIcon(QPixmap(vxnl48_icon)) {
    onMessage(WM_SEARCH_STARTED, [this] { return onSearchStarted(); });
    onMessage(WM_SEARCH_FINISHED, [this] { return onSearchFinished(); });
    onCommand(res::IDC_RESCAN, [this] { onRescan(); });
    onCommand(res::IDC_CONNECT_TCP, [this] { onConnectTcp(); });
    onCommand(res::IDC_CONNECT_SERIAL, [this] { onConnectSerial(); });
}

CVXNL48Dlg::~CVXNL48Dlg() {
    // The worker uses this window until it returns; serve its calls until then.
    while (searchWorkerAlive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (searchThread && searchThread->joinable()) searchThread->join();
}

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

// What the search and the port list do to the window, carried out on the user-interface
// thread while the worker waits.
namespace {

class WindowSearchView final : public discovery::SearchView, public discovery::SerialPortView {
  public:
    explicit WindowSearchView(CVXNL48Dlg& w) : w_(w) {}

    std::u16string searchPassword() override {
        return framework::runOnUiThread([this] { return w_.searchPassword.toStdU16String(); });
    }
    void clearSerialPorts() override {
        framework::runOnUiThread([this] { w_.serialPortBox->clear(); });
    }
    void clearDeviceRows() override {
        framework::runOnUiThread([this] { w_.deviceList->clear(); });
    }
    void clearSelectedDevice() override {
        framework::runOnUiThread([this] { w_.selectedDevice.clear(); });
    }
    void insertDeviceRow(int row, const std::string& ip) override {
        framework::runOnUiThread([&] {
            w_.deviceList->insertTopLevelItem(row,
                                              new QTreeWidgetItem({QString::fromStdString(ip)}));
        });
    }
    void setDeviceRowMac(int row, const std::string& mac) override {
        framework::runOnUiThread([&] {
            auto* it = w_.deviceList->topLevelItem(row);
            if (!it) return;
            it->setText(1, QString::fromStdString(mac));
            // The columns open 100 and 110 pixels wide, and widen when this face needs it.
            const QFontMetrics metrics(w_.deviceList->font());
            for (int column : {0, 1}) {
                const int needed = metrics.horizontalAdvance(it->text(column)) + 16;
                if (needed > w_.deviceList->columnWidth(column))
                    w_.deviceList->setColumnWidth(column, needed);
            }
        });
    }
    void showMessage(int id) override { framework::AfxMessageBox(id); }

    void appendSerialPort(const std::string& name) override {
        framework::runOnUiThread([&] { w_.serialPortBox->addItem(QString::fromStdString(name)); });
    }
    int serialPortCount() override {
        return framework::runOnUiThread([this] { return w_.serialPortBox->count(); });
    }
    void selectSerialPort(int index) override {
        framework::runOnUiThread([&] { w_.serialPortBox->setCurrentIndex(index); });
    }

  private:
    CVXNL48Dlg& w_;
};

}  // namespace

void CVXNL48Dlg::searchDevices() {
    WindowSearchView view(*this);
    discovery::searchDevices(view,
                             searchNetwork ? *searchNetwork : discovery::systemSearchNetwork());
}

void CVXNL48Dlg::listSerialPorts() {
    WindowSearchView view(*this);
    discovery::listSerialPorts(view, serialPortNames());
}
