#include "search_sequence.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "discovery/device_search.h"
#include "discovery/serial_ports.h"
#include "framework/message_box.h"
#include "framework/ui_thread.h"
#include "main_dialog.h"
#include "platform/utf.h"
#include "search_dialogs.h"

// What the search and the port list do to the window, carried out on the user-interface
// thread while the worker waits.
namespace {

class WindowSearchView final : public discovery::SearchView, public discovery::SerialPortView {
  public:
    explicit WindowSearchView(CVXNL48Dlg& w) : w_(w) {}

    std::u16string searchPassword() override {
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

SearchSequence::~SearchSequence() {
    // The worker uses the window until it returns; serve its calls until then.
    while (workerAlive()) {
        framework::serveUiThreadCalls(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (thread_ && thread_->joinable()) thread_->join();
}

void SearchSequence::start() {
    if (thread_) return;  // a sequence runs already
    done_ = false;
    thread_ = std::make_unique<std::thread>([this] { run(); });
}

void SearchSequence::run() {
    CVXNL48Dlg* window = &window_;
    framework::runOnUiThread([window] { window->searchPassword.clear(); });
    // Windows belong to the user-interface thread: it runs the prompt while this thread
    // waits for the end code.
    const int code = framework::runOnUiThread([window] {
        passwordDialog prompt(window);
        return prompt.DoModal();
    });
    window->PostMessage(WM_SEARCH_STARTED);
    if (code == framework::IDOK) window->searchDevices();
    window->listSerialPorts();
    // A cancelled prompt still shows the progress dialog for a moment.
    if (code == framework::IDCANCEL) network().sleepMs(500);
    window->PostMessage(WM_SEARCH_FINISHED);
    done_ = true;
}

void SearchSequence::finished() {
    if (!thread_) return;
    thread_->join();  // it has posted the message as its last step
    thread_.reset();
}

discovery::SearchNetwork& SearchSequence::network() {
    return CVXNL48Dlg::searchNetwork ? *CVXNL48Dlg::searchNetwork
                                     : discovery::systemSearchNetwork();
}

void SearchSequence::searchDevices() {
    WindowSearchView view(window_);
    discovery::searchDevices(view, network());
}

void SearchSequence::listSerialPorts() {
    WindowSearchView view(window_);
    discovery::listSerialPorts(view, CVXNL48Dlg::serialPortLabels());
}

void SearchSequence::endProgramIfWorkerRuns() const {
    if (!workerAlive()) return;
    std::fflush(nullptr);
    std::_Exit(0);
}
