/*
 * Runs one device search from the command line: a view without a window collects what the search
 * reports, and the rows are printed together once the search returns.
 */
#include "headless_search.h"

#include <cstdio>
#include <map>

#include "discovery/device_search.h"
#include "discovery/search_request.h"
#include "platform/console.h"
#include "res/strings.h"

namespace app {
namespace {

class ConsoleSearchView final : public discovery::SearchView {
  public:
    explicit ConsoleSearchView(std::u16string password) : password_(std::move(password)) {}

    std::u16string searchPassword() override { return password_; }
    void clearSerialPorts() override {}
    void clearDeviceRows() override { rows_.clear(); }
    void clearSelectedDevice() override {}
    // Rows are keyed by number and nothing shifts: a second insert at row 0 replaces its address
    // and keeps the MAC already stored there.
    void insertDeviceRow(int row, const std::string& ipText) override { rows_[row].first = ipText; }
    void setDeviceRowMac(int row, const std::string& macText) override { rows_[row].second = macText; }
    // Any message counts as a failure, and clearing the rows does not reset that.
    void showMessage(int stringId) override {
        failed_ = true;
        const char* text = res::loadString(stringId);
        platform::printLine(text ? text : "", true);
    }

    void print() const {
        // The map yields rows in ascending number, whatever order they came in; one without a MAC
        // still prints its tab.
        for (const auto& [row, texts] : rows_) std::printf("%s\t%s\n", texts.first.c_str(), texts.second.c_str());
        std::fflush(stdout);
    }
    bool failed() const { return failed_; }
    bool empty() const { return rows_.empty(); }

  private:
    std::u16string password_;
    std::map<int, std::pair<std::string, std::string>> rows_;
    bool failed_ = false;
};

}  // namespace

int runHeadlessSearch(const std::u16string& password) {
    // Such a search would send nothing and list nothing, which a script could not tell
    // from a search that found no device.
    if (discovery::SearchRequest request; !discovery::buildSearchRequest(password, request)) {
        std::fprintf(stderr,
                     "vxnl48: the search password can only hold characters from U+0001 to "
                     "U+00FF in its first eight; nothing was sent\n");
        return 2;
    }
    ConsoleSearchView view(password);
    discovery::searchDevices(view, discovery::systemSearchNetwork());
    // Printed before the failure check, so rows found ahead of a failure still reach standard
    // output.
    view.print();
    // Tested before emptiness, so a failed search does not also report that no device was found.
    if (view.failed()) return 1;
    if (view.empty()) {  // as grep does when nothing matches: said, and status 1
        platform::printLine(res::loadString(res::IDS_NO_DEVICE_FOUND), true);
        return 1;
    }
    return 0;
}

}  // namespace app
