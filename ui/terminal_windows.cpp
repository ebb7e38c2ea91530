/*
 * Keeps the open terminals in one list, in the order they were opened, keyed by the kind of link
 * and the device. Opening either fronts the listed window or adds an entry; the entry leaves the
 * list through ended, which a window's end calls back. Placing and tiling read the windows from
 * that list, and the two questions before the program ends look there for one that is busy. The
 * grid itself comes from tiledPlaces, which knows nothing of windows.
 */
#include "ui/terminal_windows.h"

#include <algorithm>

#include "res/strings.h"
#include "ui/end_question.h"
#include "ui/terminal/terminal_dialog.h"

namespace ui {

using Rect = framework::CDialog::Rect;

// Tries each column count and keeps the one whose tighter direction has the most room. For 3
// windows in 1000x600 with a smallest size of 400x250, one column scores 0.8, two score 1.2 and
// three 0.83, so two are used: 500 wide above, and the third window 1000 wide below.
std::vector<Rect> tiledPlaces(int n, Rect area, Rect smallest) {
    if (n <= 0) return {};
    const int leastWidth = std::max(1, smallest.width), leastHeight = std::max(1, smallest.height);
    int columns = 1;
    double bestRoom = -1;
    for (int c = 1; c <= n; ++c) {
        const int rows = (n + c - 1) / c;
        const double room = std::min(double(area.width) / c / leastWidth, double(area.height) / rows / leastHeight);
        // Strictly greater, so that a tie keeps the fewer columns.
        if (room > bestRoom) bestRoom = room, columns = c;
    }
    const int rows = (n + columns - 1) / columns;
    std::vector<Rect> places;
    for (int i = 0; i < n; ++i) {
        const int row = i / columns, column = i % columns;
        // The last row's windows share its whole width.
        const int inRow = row == rows - 1 ? n - row * columns : columns;
        // Multiplying before dividing gives neighbours the same edge and loses no pixel to
        // rounding: 1000 in three has its edges at 0, 333, 666 and 1000.
        const int left = area.x + column * area.width / inRow, right = area.x + (column + 1) * area.width / inRow;
        const int top = area.y + row * area.height / rows, bottom = area.y + (row + 1) * area.height / rows;
        places.push_back({left, top, std::max(right - left, smallest.width), std::max(bottom - top, smallest.height)});
    }
    return places;
}

TerminalWindows::TerminalWindows(framework::CDialog& mainWindow) : main_(mainWindow) {}

TerminalWindows::~TerminalWindows() { endAll(); }

void TerminalWindows::open(int linkMode, const LinkTarget& target) {
    const std::u16string device = deviceOf(target);
    for (const Open& o : open_)
        if (o.kind == target.index() && o.device == device) {
            o.window->BringToFront();
            return;
        }
    // Listed before it opens: while it connects or says why it cannot, the same device
    // chosen again finds it.
    open_.push_back({target.index(), device, std::make_unique<terminalDialog>(&main_, target)});
    // The plain pointer stays good if the list grows and moves its entries, since the terminal
    // itself is on the heap.
    terminalDialog* window = open_.back().window.get();
    // Set before Create, because the window opens its link while it initialises.
    window->linkMode = linkMode;
    if (window->Create([this, window](int) { ended(window); }))
        placeBesideTheLast(*window);
    else
        ended(window);
}

std::vector<terminalDialog*> TerminalWindows::windows() const {
    std::vector<terminalDialog*> out;
    for (const Open& o : open_) out.push_back(o.window.get());
    return out;
}

// The object is taken out before its entry is erased, so it is destroyed on return, when the list
// no longer names it. A window that is not listed is ignored, as happens while endAll runs.
void TerminalWindows::ended(terminalDialog* window) {
    auto it = std::find_if(open_.begin(), open_.end(), [window](const Open& o) { return o.window.get() == window; });
    if (it == open_.end()) return;
    const std::unique_ptr<terminalDialog> gone = std::move(it->window);
    open_.erase(it);
}

void TerminalWindows::placeBesideTheLast(terminalDialog& window) {
    // With one window there is none to step from, and size() - 2 would wrap round.
    if (open_.size() < 2) return;
    constexpr int kStep = 24;
    const Rect last = open_[open_.size() - 2].window->GetWindowRect(), here = window.GetWindowRect(),
               area = window.workArea();
    const Rect next{last.x + kStep, last.y + kStep, here.width, here.height};
    if (next.x + next.width <= area.x + area.width && next.y + next.height <= area.y + area.height)
        window.MoveWindow(next);
}

bool TerminalWindows::mayEnd() {
    // Checked over all windows before the question is put, so that the user first finishes the
    // dialog already open.
    for (const Open& o : open_)
        if (o.window->IsWaitingOnDialog()) {
            o.window->BringToFront();
            return false;
        }
    const bool working = std::any_of(open_.begin(), open_.end(),
                                     [](const Open& o) { return o.window->saving() || o.window->sendingFile(); });
    if (!working) return true;
    framework::CDialog question(res::IDD_END_QUESTION, &main_);
    return question.DoModal() == framework::IDOK;
}

bool TerminalWindows::mayEndByKey() {
    if (open_.empty()) return true;
    const bool askedByMayEnd = std::any_of(open_.begin(), open_.end(), [](const Open& o) {
        return o.window->IsWaitingOnDialog() || o.window->saving() || o.window->sendingFile();
    });
    // When a window is busy this answers true without asking, and mayEnd must still be called;
    // that keeps the user from being asked twice.
    return askedByMayEnd || askToEnd(main_, res::IDS_END_WITH_TERMINALS);
}

void TerminalWindows::endAll() {
    // Each window ends as its 切断 ends it; the objects go with their windows.
    std::vector<Open> ending = std::move(open_);
    // With the member list empty, a window that reports its end finds no entry to erase, and the
    // loop below runs over a list that nobody changes.
    open_.clear();
    for (Open& o : ending) o.window->command(res::IDC_DISCONNECT);
}

void TerminalWindows::tile() {
    // The front entry is read below, so there must be one.
    if (open_.empty()) return;
    const Rect area = main_.workArea(), mainPlace = main_.GetWindowRect(),
               smallest = open_.front().window->smallestWindowSize();
    // The main window goes to the left edge and the terminals share the rest, when a
    // terminal fits there; else they share the whole area.
    Rect rest = area;
    // Only the width is compared. In an area 1920 wide, a main window of 600 leaves 1320, enough
    // for a terminal of at least 700.
    if (area.width - mainPlace.width >= smallest.width) {
        main_.MoveWindow({area.x, area.y, mainPlace.width, mainPlace.height});
        rest = {area.x + mainPlace.width, area.y, area.width - mainPlace.width, area.height};
    }
    const std::vector<Rect> places = tiledPlaces(static_cast<int>(open_.size()), rest, smallest);
    for (std::size_t i = 0; i < open_.size(); ++i) {
        open_[i].window->MoveWindow(places[i]);
        open_[i].window->BringToFront();  // restored if minimised, and in sight
    }
}

}  // namespace ui
