// What every toolkit shares: data exchange, the default OK and Cancel actions and the
// dispatch of commands, selection changes, messages and timers to their handlers.
#include "cdialog.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "message_box.h"

#include "application.h"
#include "toolkit.h"
#include "ui_thread.h"

namespace framework {

void DataExchange::text(int controlId, std::u16string& member) {
    EditBox box(dialog_, controlId);
    if (save_)
        member = box.text();
    else if (box.text() != member)  // an unchanged text keeps its caret and selection
        box.setText(member);
}

void CDialog::requireControl(int id) const {
    for (const auto& c : template_.controls)
        if (c.id == id) return;
    std::fprintf(stderr, "dialog %d has no control %d\n", template_.id, id);
    std::abort();
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool CDialog::UpdateData(bool save) {
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::startRun(bool& focusChosen) {
    // Marked as initialising before OnInitDialog runs, so that an EndDialog called from there is
    // recorded in endedInInit_; the flag is cleared first because an earlier run may have left it
    // set.
    run_ = Run::Initialising;
    endedInInit_ = false;
    focusChosen = OnInitDialog();
    if (endedInInit_) {
        run_ = Run::None;
        return false;  // a dialog that ends while it initialises is never shown
    }
    run_ = Run::Shown;
    noteShown(template_.id);
    return true;
}

void CDialog::EndDialog(int code) {
    // Stored before the window ends, because modelessEnded passes endCode_ on to the caller's
    // function.
    endCode_ = code;
    if (run_ == Run::Initialising) endedInInit_ = true;
    endWindow(code);
}

void CDialog::modelessEnded() {
    const bool shown = run_ == Run::Shown;  // not when it ended while initialising
    run_ = Run::None;
    modeless_ = false;
    if (!shown || !ended_) return;
    // Later, so that the dialog may be destroyed by it: its window's handler may still run.
    postToUiThread(this, [this, ended = std::move(ended_), code = endCode_] { ended(code); });
    ended_ = nullptr;
}

void CDialog::PostMessage(int message) {
    // A message for a window that has ended (or not begun) is dropped, and so are those
    // still queued when the dialog object goes (its destructor forgets them).
    postToUiThread(this, [this, message] {
        // The state is tested when the message is delivered, not when it is posted, so the check
        // runs on the user-interface thread.
        if (run_ != Run::None) this->message(message);
    });
}

void CDialog::command(int id) {
    const MessageOwner owner(this);
    auto it = commands_.find(id);
    if (it != commands_.end())
        it->second();
    else if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

bool CDialog::keyPressed(Key key, unsigned modifiers) {
    const MessageOwner owner(this);
    auto it = keys_.find({key, modifiers});
    return it != keys_.end() && it->second();
}

void CDialog::selectionChanged(int id) {
    const MessageOwner owner(this);
    auto it = selectionChanges_.find(id);
    if (it != selectionChanges_.end()) it->second();
}

void CDialog::rowActivated(int id, int row) {
    const MessageOwner owner(this);
    auto it = rowActivations_.find(id);
    if (it != rowActivations_.end() && row >= 0) it->second(row);
}

void CDialog::textChanged(int id) {
    const MessageOwner owner(this);
    auto it = textChanges_.find(id);
    if (it != textChanges_.end()) it->second();
}

void CDialog::dropDownOpening(int id) {
    const MessageOwner owner(this);
    auto it = dropDowns_.find(id);
    if (it != dropDowns_.end()) it->second();
}

// Takes the box around a band's controls and adds the gap above it. Controls from y 100 to 120
// under one that ends at 92 give top 100 and height 20 + 8 = 28.
void CDialog::measureBands(const std::map<int, Rect>& rects) {
    for (auto& [bandId, band] : bands_) {
        int top = INT_MAX, bottom = INT_MIN, left = INT_MAX, right = INT_MIN;
        for (int id : band.ids) {
            auto it = rects.find(id);
            if (it == rects.end()) continue;
            const Rect& r = it->second;
            top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.height);
            left = std::min(left, r.x), right = std::max(right, r.x + r.width);
        }
        // None of the band's controls has a rectangle, so the extremes are still the wrong way
        // round; top and height stay as they were.
        if (top > bottom) continue;
        // The gap to the nearest control above that shares the band's columns.
        int above = INT_MIN;
        for (const auto& [id, r] : rects) {
            const bool inBand = std::find(band.ids.begin(), band.ids.end(), id) != band.ids.end();
            if (!inBand && r.y + r.height <= top && r.x < right && r.x + r.width > left)
                above = std::max(above, r.y + r.height);
        }
        if (above == INT_MIN) above = top;
        band.top = top;
        band.height = bottom - top + (top - above);
    }
}

int CDialog::shownBandsHeight() const {
    int height = 0;
    for (const auto& [bandId, band] : bands_)
        if (band.shown) height += band.height;
    return height;
}

void CDialog::ShowBand(int bandId, bool show) {
    // at() throws std::out_of_range for a band never declared, whereas IsBandShown answers false.
    Band& band = bands_.at(bandId);
    // A repeated call must stop here, or the window would grow or shrink by the height twice.
    if (band.shown == show) return;
    // Set before bandsChanged, so that anchored and shownBandsHeight already count the new state
    // when the window lays out again.
    band.shown = show;
    for (int id : band.ids) ShowItem(id, show);
    bandsChanged(show ? band.height : -band.height);
}

bool CDialog::IsBandShown(int bandId) const {
    auto it = bands_.find(bandId);
    return it != bands_.end() && it->second.shown;
}

CDialog::Rect CDialog::anchored(int controlId, Rect r, int dx, int dy) const {
    // Below a band that shows: lower by its height.
    const int templateY = r.y;
    // Each band is compared with the unmoved y, since band tops are template places too. With y 50
    // and shown bands at top 40, height 30, and top 70, height 20, only the first applies and y
    // becomes 80; testing the moved y would add the second as well.
    for (const auto& [bandId, band] : bands_)
        if (band.shown && templateY >= band.top &&
            std::find(band.ids.begin(), band.ids.end(), controlId) == band.ids.end())
            r.y += band.height;
    auto it = anchors_.find(controlId);
    const unsigned edges = it == anchors_.end() ? (kLeft | kTop) : it->second;
    // Both edges stretch the control, the far edge alone moves it: with dx 40, kLeft | kRight adds
    // 40 to the width, kRight adds 40 to x, and kLeft leaves both.
    if (edges & kRight) {
        if (edges & kLeft)
            r.width += dx;
        else
            r.x += dx;
    }
    if (edges & kBottom) {
        if (edges & kTop)
            r.height += dy;
        else
            r.y += dy;
    }
    return r;
}

OpenMenu& openMenu() {
    static OpenMenu menu;
    return menu;
}

void CDialog::contextMenu(int id, const std::function<int(const std::vector<MenuItem>&)>& popUp) {
    const MessageOwner owner(this);
    auto it = contextMenus_.find(id);
    if (it == contextMenus_.end()) return;
    const std::vector<MenuItem> items = it->second();
    OpenMenu& open = openMenu();
    open = {&items, 0};
    int chosen = popUp(items);
    if (chosen == 0) chosen = open.pendingChoice;
    open = {};
    if (chosen != 0) command(chosen);
}

void CDialog::message(int message) {
    const MessageOwner owner(this);
    auto it = messages_.find(message);
    if (it != messages_.end()) it->second();
}

void CDialog::timer(int id) {
    const MessageOwner owner(this);
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second();
}

}  // namespace framework

namespace framework {

namespace {
std::vector<CDialog*>& modalStack() {
    static std::vector<CDialog*> stack;
    return stack;
}
}  // namespace

const std::vector<CDialog*>& modalDialogs() {
    VX_ASSERT_UI_THREAD();
    return modalStack();
}

namespace {
std::map<int, int>& shownCounts() {
    static std::map<int, int> counts;
    return counts;
}
}  // namespace

Span widenedStaticText(Span text, int needed, bool centred, int dialogWidth) {
    if (needed <= text.width) return text;
    // Capped at the dialog's width, which also keeps the upper bound of the clamp below from going
    // negative. Centred text at 50, width 40, needing 60 in a dialog of 200 becomes 40, width 60.
    const int width = std::min(needed, dialogWidth);
    int left = centred ? text.left - (width - text.width) / 2 : text.left;
    left = std::clamp(left, 0, dialogWidth - width);
    return {left, width};
}

void noteShown(int templateId) { ++shownCounts()[templateId]; }
int timesShown(int templateId) { return shownCounts()[templateId]; }

ModalRun::ModalRun(CDialog* dialog) : dialog_(dialog) { modalStack().push_back(dialog); }
// The entry is removed by value rather than popped, so it need not be the innermost.
ModalRun::~ModalRun() {
    dialog_->run_ = CDialog::Run::None;
    std::erase(modalStack(), dialog_);
}

}  // namespace framework

namespace framework {

namespace {
std::string& programNameStorage() {
    static std::string name = "vxnl48";
    return name;
}
}  // namespace

const std::string& programName() { return programNameStorage(); }
void setProgramName(std::string name) { programNameStorage() = std::move(name); }

}  // namespace framework
