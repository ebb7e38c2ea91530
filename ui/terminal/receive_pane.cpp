#include "ui/terminal/receive_pane.h"

#include "ui/terminal/arrival_budget.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include "framework/message_box.h"
#include "history/byte_scan.h"
#include "res/strings.h"
#include "ui/terminal/terminal_ids.h"
#include "ui/text.h"
#include "vt/pen.h"
#include "platform/utf.h"
#include "vt/utf16.h"

namespace ui {

namespace {

constexpr int kShowIntervalMs = 20;
constexpr int kLongestShowIntervalMs = 250;
constexpr std::uint64_t kFilterPiece = 64u << 10;  // bytes looked at between clocks
constexpr std::size_t kMostMarksInSight = 1000;

history::Millis nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

framework::RowView ReceivePane::box() const { return {window_, res::IDC_RECEIVE_BOX}; }

void ReceivePane::attach(int copyCommand, int resizeCommand) {
    box().setSource(this);
    box().setCopyCommand(copyCommand);
    box().setResizeCommand(resizeCommand);
    box().setArrivalNote(ui::text(res::IDS_MORE_ARRIVED));
}

std::u16string ReceivePane::shownText() const {
    std::u16string out;
    const auto all = rows(0, static_cast<std::size_t>(rowCount()));
    for (const std::u16string& row : all) out += row + u"\r\n";
    if (!all.empty() && !filter_) {
        RowStart last = rows_.startOf(history_, rows_.count() - 1);
        if (rows_.next(history_, last, nullptr) != ReceiveRows::Step::Complete) out.erase(out.size() - 2);
    }
    return out;
}

std::uint64_t ReceivePane::rowCount() const {
    if (screenShown_) return static_cast<std::uint64_t>(screen_->rows());
    return filter_ ? filter_->rows.size() : rows_.count();
}

std::uint64_t ReceivePane::rowOfView(std::uint64_t shown) const {
    if (!filter_) return shown;
    return shown < filter_->rows.size() ? filter_->rows[shown] : rows_.count();
}

std::optional<std::uint64_t> ReceivePane::viewRow(std::uint64_t row) const {
    if (!filter_) return row;
    const auto& r = filter_->rows;
    auto it = std::lower_bound(r.begin(), r.end(), row);
    if (it == r.end() || *it != row) return std::nullopt;
    return static_cast<std::uint64_t>(it - r.begin());
}

namespace {

std::uint32_t colourOf(const vt::Color& c, std::uint32_t otherwise) {
    switch (c.kind()) {
        case vt::Color::Kind::Indexed:
            return vt::paletteRgb(c.index());
        case vt::Color::Kind::Rgb:
            return c.value & 0xFFFFFF;
        default:
            return otherwise;
    }
}

// How the view draws a run of a row read with escape sequences (none for the plain pen).
std::optional<framework::RowStyle> styleOf(std::uint64_t row, const vt::Run& run) {
    using framework::RowStyle;
    const vt::Pen& pen = run.pen;
    if (pen.plain() || run.length == 0) return std::nullopt;
    RowStyle style{row, run.start, run.start + run.length};
    style.foreground = colourOf(pen.foreground, RowStyle::kText);
    style.background = colourOf(pen.background, RowStyle::kBackground);
    if (pen.attributes & vt::kInverse) {
        style.foreground = colourOf(pen.background, RowStyle::kBackground);
        style.background = colourOf(pen.foreground, RowStyle::kText);
    }
    if (pen.attributes & vt::kHidden) style.foreground = style.background;
    const std::pair<std::uint8_t, std::uint8_t> looks[] = {{vt::kBold, RowStyle::Bold},
                                                           {vt::kFaint, RowStyle::Faint},
                                                           {vt::kItalic, RowStyle::Italic},
                                                           {vt::kUnderline, RowStyle::Underline},
                                                           {vt::kStrike, RowStyle::Strike}};
    for (auto [attribute, look] : looks)
        if (pen.attributes & attribute) style.look |= look;
    if (style == RowStyle{row, run.start, run.start + run.length}) return std::nullopt;  // blink alone
    return style;
}

}  // namespace

std::vector<std::u16string> ReceivePane::screenRows(std::uint64_t first, std::size_t count) const {
    std::vector<std::u16string> out;
    styles_ = {first, count, {}};
    const vt::Screen& s = *screen_;
    const vt::Screen::Cursor cursor = s.cursor();
    for (std::uint64_t r = first; r < static_cast<std::uint64_t>(s.rows()) && out.size() < count; ++r) {
        const int row = static_cast<int>(r);
        std::u16string text = s.rowText(row);
        std::vector<vt::Run> runs = s.rowRuns(row);
        if (cursor.visible && row == cursor.row) {
            // The cursor: its cell drawn inverse (a blank where the row's text has ended).
            const std::size_t at = s.textColumn(row, cursor.column), end = s.textColumn(row, cursor.column + 1);
            if (text.size() < std::max(end, at + 1)) text.resize(std::max(end, at + 1), u' ');
            std::vector<vt::Run> split;
            for (const vt::Run& run : runs) {
                const std::size_t a = run.start, b = run.start + run.length;
                if (b <= at || a >= at + 1) {
                    split.push_back(run);
                    continue;
                }
                if (a < at) split.push_back({a, at - a, run.pen});
                if (b > at + 1) split.push_back({at + 1, b - at - 1, run.pen});
            }
            vt::Pen pen;
            for (const vt::Run& run : runs)
                if (run.start <= at && at < run.start + run.length) pen = run.pen;
            pen.attributes ^= vt::kInverse;
            split.push_back({at, std::max<std::size_t>(end, at + 1) - at, pen});
            std::sort(split.begin(), split.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
            runs = std::move(split);
        }
        for (const vt::Run& run : runs)
            if (auto style = styleOf(r, run)) styles_.styles.push_back(*style);
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::u16string> ReceivePane::rows(std::uint64_t first, std::size_t count) const {
    if (screenShown_) return screenRows(first, count);
    // Reading escapes, the rows' styles are made with their text, for the view to ask next.
    std::vector<ReceiveRows::Runs> runs;
    std::vector<ReceiveRows::Runs>* withRuns = rows_.settings().escapes ? &runs : nullptr;
    std::vector<std::u16string> out;
    if (!filter_) {
        out = rows_.text(history_, first, count, withRuns);
    } else {
        for (std::uint64_t i = first; i < filter_->rows.size() && out.size() < count; ++i) {
            std::vector<ReceiveRows::Runs> one;
            auto text = rows_.text(history_, filter_->rows[i], 1, withRuns ? &one : nullptr);
            out.push_back(text.empty() ? std::u16string() : std::move(text[0]));
            if (withRuns) runs.push_back(one.empty() ? ReceiveRows::Runs{} : std::move(one[0]));
        }
    }
    styles_ = {first, count, {}};
    for (std::size_t i = 0; i < runs.size(); ++i)
        for (const vt::Run& run : runs[i])
            if (auto style = styleOf(first + i, run)) styles_.styles.push_back(*style);
    return out;
}

std::vector<framework::RowStyle> ReceivePane::styles(std::uint64_t first, std::size_t count) const {
    if (!rows_.settings().escapes && !screenShown_) return {};
    if (styles_.first != first || styles_.count != count) rows(first, count);
    return styles_.styles;
}

std::vector<framework::RowMark> ReceivePane::marks(std::uint64_t first, std::size_t count) const {
    std::vector<framework::RowMark> out;
    if (!marked_ || marked_->bytes.empty() || count == 0 || screenShown_)
        return out;  // (the screen has no bytes' rows)
    // The bytes of the rows in sight (each filtered row on its own: they may lie far
    // apart), never beyond what the rows have taken in, and the matches that start there.
    const history::AcceptMatch accept = matchStartsInView();
    std::vector<std::uint64_t> found;
    auto bytesOfRows = [&](std::uint64_t row, std::uint64_t rows) {
        const std::uint64_t from = rows_.startOf(history_, row).offset;
        const std::uint64_t end =
            row + rows < rows_.count() ? rows_.startOf(history_, row + rows).offset : rows_.reach();
        for (std::uint64_t m : history::matchesIn(history_, *marked_, from, std::min(end, rows_.reach()), accept))
            found.push_back(m);
    };
    if (filter_) {
        for (std::uint64_t shown = first; shown < first + count && shown < filter_->rows.size(); ++shown)
            bytesOfRows(filter_->rows[shown], 1);
    } else {
        bytesOfRows(first, count);
    }
    if (found.size() > kMostMarksInSight) found.resize(kMostMarksInSight);
    // Where each match starts and ends, found in one walk over the rows.
    std::vector<std::uint64_t> ends;
    ends.reserve(found.size() * 2);
    std::vector<std::uint64_t> lengths;
    for (std::uint64_t m : found) {
        lengths.push_back(history::matchLength(history_, *marked_, m));
        ends.push_back(m), ends.push_back(m + lengths.back());
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    const std::vector<ReceiveRows::Point> points = rows_.pointsOf(history_, ends);
    auto pointAt = [&](std::uint64_t o) {
        return points[static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), o) - ends.begin())];
    };
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (out.size() >= kMostMarksInSight) break;
        const std::uint64_t m = found[i];
        const ReceiveRows::Point a = pointAt(m), b = pointAt(m + lengths[i]);
        // A match across rows is marked on each, to the end of one and from the start of the next.
        for (std::uint64_t row = a.row; row <= b.row; ++row) {
            const std::optional<std::uint64_t> shown = viewRow(row);
            if (!shown || *shown < first || *shown >= first + count) continue;
            const std::size_t left = row == a.row ? a.column : 0;
            const std::size_t right = row == b.row ? b.column : std::size_t(-1);
            if (right > left) out.push_back({*shown, left, right});
        }
    }
    // Marks that touch are one (each costs the view a measure of its row's text).
    std::sort(out.begin(), out.end(), [](const framework::RowMark& a, const framework::RowMark& b) {
        return std::tie(a.row, a.from) < std::tie(b.row, b.from);
    });
    std::vector<framework::RowMark> merged;
    for (const framework::RowMark& m : out) {
        if (!merged.empty() && merged.back().row == m.row && m.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, m.to);
        else
            merged.push_back(m);
    }
    return merged;
}

std::u16string ReceivePane::textInSight() const {
    const framework::RowView b = box();
    std::u16string out;
    for (const std::u16string& row : rows(b.topRow(), static_cast<std::size_t>(b.rowsInSight()))) {
        if (!out.empty()) out += u"\r\n";
        out += row;
    }
    return out;
}

void ReceivePane::append(std::string_view bytes, std::int64_t arrived) {
    history_.append(bytes, arrived);
    if (!showScheduled_) {
        showScheduled_ = true;
        window_.SetTimer(kShowTimer, showIntervalMs_);
    }
}

void ReceivePane::mark(history::ReceiveHistory::Event event) {
    history_.mark(event, nowMs());
    showPending();
}

void ReceivePane::markSent(std::string bytes) {
    // What went out shows in the receive view, where it went out among the bytes received.
    history_.markSent(std::move(bytes), nowMs());
    showPending();
}

void ReceivePane::note(const std::u16string& text) {
    history_.note(platform::utf16ToUtf8(text), nowMs());
    showPending();
}

void ReceivePane::showPending() {
    window_.KillTimer(kShowTimer);
    showScheduled_ = false;
    const auto start = std::chrono::steady_clock::now();
    // Rows are counted for a slice of time at most; the rest on the next turns, so that
    // the window never waits on a flood of short lines or a whole history in a new view.
    const auto deadline = start + std::min<std::chrono::steady_clock::duration>(workSlice, ArrivalBudget::left());
    const bool all = rows_.update(history_, deadline) & feedScreen(deadline);
    if (filter_) filterMore();
    box().rowsChanged();
    if (pendingTop_ && (all || *pendingTop_ < rows_.reach())) {  // a new view, at the same byte
        const std::optional<std::uint64_t> shown = viewRow(rows_.rowOf(history_, *pendingTop_));
        box().scrollTo(shown ? *shown : 0);
        pendingTop_.reset();
    }
    ArrivalBudget::spentSince(start, &window_);
    showProgress();
    if (!all) {
        showScheduled_ = true;
        window_.SetTimer(kShowTimer, 1);
        return;
    }
    // Where showing costs much (a flood), the window shows less often, so that it spends
    // no more than about a quarter of its time on it.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    showIntervalMs_ = std::clamp(static_cast<int>(spent.count()) * 3, kShowIntervalMs, kLongestShowIntervalMs);
}

void ReceivePane::setView(ReceiveViewSettings view) { rebuild(view, hexBytesForWidth(view)); }

void ReceivePane::fitToView() {
    if (screen_) {
        screen_->resize(box().columnsInSight(), box().rowsInSight());
        if (screenShown_) box().rowsChanged(true);
    }
    const std::size_t n = hexBytesForWidth(rows_.settings());
    if (rows_.settings().kind == ReceiveViewKind::Hex && n != rows_.hexBytes()) rebuild(rows_.settings(), n);
}

void ReceivePane::showScreen(bool on) {
    if (on == screenShown_) return;
    stopCopying();
    framework::RowView b = box();
    if (on) {
        if (!screen_) {
            screen_.emplace(b.columnsInSight(), b.rowsInSight());
            screenFed_ = replayFrom();
            replayEnd_ = history_.size();
        }
        screenShown_ = true;
        fitToView();
        feedScreen(std::chrono::steady_clock::now() + workSlice);
        b.select({}, {});
        b.rowsChanged(true);
        b.scrollTo(0);
        showPending();
    } else {
        screenShown_ = false;
        b.select({}, {});
        b.rowsChanged(true);
        b.scrollToEnd();
    }
}

// Where the screen shown first takes up the history: at the last time the device cleared
// its screen (a full-screen program starting) in the last MiB, else 64 KiB back, so that it
// shows what a terminal open all along would.
std::uint64_t ReceivePane::replayFrom() const {
    constexpr std::uint64_t kLookBack = 1 << 20, kReplay = 64 << 10;
    const std::uint64_t size = history_.size(), floor = size > kLookBack ? size - kLookBack : 0;
    std::optional<std::uint64_t> cleared;
    for (const char* clear : {"\x1b[2J", "\x1b[?1049h",
                              "\x1b"
                              "c"}) {
        const std::vector<std::uint64_t> at = history::matchesIn(history_, {clear, true}, floor, size);
        if (!at.empty()) cleared = std::max(cleared.value_or(0), at.back());
    }
    return cleared ? *cleared : (size > kReplay ? size - kReplay : 0);
}

bool ReceivePane::feedScreen(std::chrono::steady_clock::time_point deadline) {
    if (!screenShown_) return true;
    const platform::TextEncoding encoding = rows_.settings().encoding;
    if (!screenDecoder_ || screenDecoder_->encoding() != encoding)
        screenDecoder_ = std::make_unique<platform::LocaleDecoder>(encoding);
    std::u16string text;
    while (screenFed_ < history_.size()) {
        auto [p, n] = history_.spanAt(screenFed_);
        const std::uint64_t to = screenFed_ < replayEnd_ ? replayEnd_ : history_.size();
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, to - screenFed_));
        text.clear();
        screenDecoder_->decode(p, n, text);
        vt::forEachCharacter(text, [this](char32_t c) { screen_->feed(c); });
        screenFed_ += n;
        // What the device asked before the screen was shown was answered then, or never: not now.
        if (screenFed_ <= replayEnd_) screen_->takeReplies();
        if (std::chrono::steady_clock::now() >= deadline) return screenFed_ >= history_.size();
    }
    return true;
}

// The most bytes of 16, 8, 4, 2 and 1 whose row shows whole in the view's width.
std::size_t ReceivePane::hexBytesForWidth(const ReceiveViewSettings& view) const {
    const int columns = box().columnsInSight();
    const std::size_t stamp = view.timeStamps ? timeStamp(0).size() : 0;
    std::size_t n = ReceiveRows::kHexBytes;
    // A row: the stamp, the offset (eight digits) and two spaces, the hex row.
    while (n > 1 && stamp + 10 + hexRowLength(n) > static_cast<std::size_t>(columns)) n /= 2;
    return n;
}

std::uint64_t ReceivePane::topByte() const {
    return rows_.count() > 0 ? rows_.startOf(history_, rowOfView(box().topRow())).offset : 0;
}

void ReceivePane::rebuild(ReceiveViewSettings view, std::size_t hexBytes) {
    framework::RowView b = box();
    const bool following = b.followsEnd();
    const std::uint64_t top = topByte();
    stopCopying();  // its rows are others now
    // The view before keeps its rows: switching back only adds what arrived meanwhile.
    std::swap(rows_, previous_);
    if (!(rows_.settings() == view) || (view.kind == ReceiveViewKind::Hex && rows_.hexBytes() != hexBytes))
        rows_ = ReceiveRows(view, hexBytes);
    pendingTop_.reset();
    if (filter_) setFilter(filter_->pattern);  // the rows are others now
    b.rowsChanged(true);
    if (!following) pendingTop_ = top;  // once the rows reach it
    showPending();                      // the rows of the new view, a slice at a time
}

void ReceivePane::clear() {
    stopCopying();
    history_.clear();
    screenFed_ = replayEnd_ = 0;
    if (screen_) screen_.emplace(screen_->columns(), screen_->rows());
    rows_.reset();
    previous_.reset();
    pendingTop_.reset();
    if (filter_) *filter_ = Filter{filter_->pattern, {}, 0};
    box().scrollToEnd();
    showProgress();
}

history::AcceptMatch ReceivePane::matchStarts(const history::ReceiveHistory& h) const {
    return rows_.settings().kind == ReceiveViewKind::Hex ? history::AcceptMatch{}
                                                         : characterStarts(h, rows_.settings().encoding);
}

history::AcceptMatch ReceivePane::matchStartsInView() const {
    VX_ASSERT_UI_THREAD();
    if (rows_.settings().kind == ReceiveViewKind::Hex) return {};
    const platform::ByteForm form = platform::byteFormOf(rows_.settings().encoding);
    if (form == platform::ByteForm::Single || form == platform::ByteForm::Utf8)
        return characterStarts(history_, rows_.settings().encoding);
    // A row starts at a character: where the bytes alone do not tell, the row does.
    return doubleByteStarts(history_, form, [this](std::uint64_t o) -> std::uint64_t {
        if (rows_.count() == 0) return 0;
        return rows_.startOf(history_, std::min(rows_.rowOf(history_, o), rows_.count() - 1)).offset;
    });
}

void ReceivePane::setMarked(std::optional<history::FindPattern> pattern) {
    marked_ = std::move(pattern);
    box().rowsChanged();
}

void ReceivePane::setFilter(std::optional<history::FindPattern> pattern) {
    framework::RowView b = box();
    const bool following = b.followsEnd();
    const std::uint64_t top = rowOfView(b.topRow());
    window_.KillTimer(kFilterTimer);
    stopCopying();  // the view's rows are others now
    if (pattern)    // with no bytes, a pattern that nothing matches: no rows
        filter_ = Filter{std::move(*pattern), {}, 0};
    else
        filter_.reset();
    if (filter_)
        filterMore();
    else
        showProgress();
    b.rowsChanged(true);
    if (following) return;
    // The same row at the top, or the first shown after it.
    std::uint64_t shown = top;
    if (filter_) {
        const auto& r = filter_->rows;
        shown = static_cast<std::uint64_t>(std::lower_bound(r.begin(), r.end(), top) - r.begin());
    }
    b.scrollTo(shown);
}

void ReceivePane::filterMore() {
    if (!filter_) return;
    Filter& f = *filter_;
    const std::size_t length = f.pattern.bytes.size();
    if (length == 0) {  // matches nothing
        box().rowsChanged();
        return;
    }
    const history::AcceptMatch accept = matchStartsInView();
    const auto start = std::chrono::steady_clock::now();
    // Matches may start up to the last bytes that could begin one (what arrives later may
    // complete a match there), and only in bytes the rows have taken in.
    const std::uint64_t reach = rows_.reach();
    const std::uint64_t end = reach >= length ? reach - length + 1 : 0;
    RowStart pos{}, after{};  // the row of the last match, and the one after it (when `known`)
    std::uint64_t row = 0;
    bool walking = false, known = false;
    while (f.scanned < end && std::chrono::steady_clock::now() - start < workSlice) {
        const std::uint64_t to = std::min(end, f.scanned + kFilterPiece);
        for (std::uint64_t m : history::matchesIn(history_, f.pattern, f.scanned, to, accept)) {
            // The match's row: walked to from the row before when near (each row's end
            // found once, however many matches it holds), else looked up.
            if (walking && m - pos.offset < 64 * 1024) {
                for (;;) {
                    if (!known) {
                        after = pos;
                        known = rows_.next(history_, after, nullptr) == ReceiveRows::Step::Complete;
                        if (!known) break;
                    }
                    if (after.offset > m) break;
                    pos = after;
                    ++row;
                    known = false;
                }
            } else {
                row = rows_.rowOf(history_, m);
                pos = rows_.startOf(history_, row);
                walking = true;
                known = false;
            }
            if (f.rows.empty() || f.rows.back() < row) f.rows.push_back(row);
        }
        f.scanned = to;
    }
    if (f.scanned < end)
        window_.SetTimer(kFilterTimer, 1);
    else
        window_.KillTimer(kFilterTimer);
    box().rowsChanged();
    showProgress();
}

void ReceivePane::showProgress() {
    const std::uint64_t size = history_.size(), reach = rows_.reach();
    const std::size_t length = filter_ ? filter_->pattern.bytes.size() : 0;
    const std::uint64_t filterEnd = reach >= length ? reach - length + 1 : 0;
    std::u16string note;
    if (copying_ || reach < size || (filter_ && length > 0 && filter_->scanned < filterEnd)) {
        const auto now = std::chrono::steady_clock::now();
        if (!behindSince_) behindSince_ = now;
        if (now - *behindSince_ >= progressAfter) {
            if (copying_) {
                const auto& [from, to] = copying_->range;
                note = percentText(res::IDS_COPYING, double(copying_->next - from.row) / double(to.row - from.row + 1));
            } else {
                note = reach < size ? percentText(res::IDS_COUNTING_ROWS, double(reach) / double(size))
                                    : percentText(res::IDS_FILTERING, double(filter_->scanned) / double(filterEnd));
            }
        }
    } else {
        behindSince_.reset();
    }
    box().setProgressNote(std::move(note));
}

void ReceivePane::selectBytes(std::uint64_t offset, std::size_t length) {
    if (screenShown_) return;           // a match is in the history, which the screen hides
    if (showScheduled_) showPending();  // the match may be among bytes not shown yet
    framework::RowView b = box();
    const ReceiveRows::Point a = rows_.pointOf(history_, offset), z = rows_.pointOf(history_, offset + length);
    const std::optional<std::uint64_t> from = viewRow(a.row), to = viewRow(z.row);
    if (!from) return;  // the filter has not come to it yet
    b.select({*from, a.column}, to ? framework::RowPoint{*to, z.column} : framework::RowPoint{*from, std::size_t(-1)});
    const auto sight = static_cast<std::uint64_t>(b.rowsInSight());
    if (*from < b.topRow() || *from >= b.topRow() + sight) b.scrollTo(*from > sight / 2 ? *from - sight / 2 : 0);
}

// The fewest characters the rows from `first` to `last` can show, found from their bytes
// alone: in the text view each byte that is not zero, CR or LF shows as at least a third of
// a character (three bytes make the longest character that is one UTF-16 unit), in the hex
// view each byte as three; rows are joined by CR LF. So a copy too large is refused before
// any text is made.
std::uint64_t ReceivePane::fewestCharacters(std::uint64_t first, std::uint64_t last) const {
    const std::uint64_t from = rows_.startOf(history_, first).offset;
    const std::uint64_t to =
        std::min(last + 1 < rows_.count() ? rows_.startOf(history_, last + 1).offset : rows_.reach(), rows_.reach());
    const std::uint64_t joins = 2 * (last - first);
    if (rows_.settings().kind == ReceiveViewKind::Hex) return 3 * (to > from ? to - from : 0) + joins;
    std::uint64_t shown = 0;
    history_.forEachSpan(from, to, [&shown, joins](const std::uint8_t* p, std::size_t n) {
        constexpr std::size_t piece = 1 << 20;
        for (std::size_t i = 0; i < n && shown / 3 + joins <= longestCopy; i += piece) {  // till enough is known
            const std::size_t m = std::min(piece, n - i);
            shown += m - history::countNulCrLf(p + i, m);
        }
    });
    return shown / 3 + joins;
}

void ReceivePane::copy() {
    stopCopying();
    const auto [from, to] = box().selection();
    if (!filter_ && from < to && fewestCharacters(from.row, to.row) > longestCopy) {
        framework::AfxMessageBox(res::IDS_SELECTION_TOO_LARGE);  // before any text is made
        return;
    }
    copying_ = Copying{{from, to}, from.row};
    copyMore();
}

void ReceivePane::copyMore() {
    window_.KillTimer(kCopyTimer);
    if (!copying_) return;
    Copying& c = *copying_;
    const auto start = std::chrono::steady_clock::now();
    const auto slice = std::min<std::chrono::steady_clock::duration>(workSlice, ArrivalBudget::left());
    bool fits = true;
    std::u16string piece;
    do {
        piece.clear();
        fits = framework::appendRowsText(this, c.range, c.next, 256, piece, longestCopy - c.characters);
        c.characters += piece.size();
        c.text.append(piece);
    } while (fits && c.next <= c.range.second.row && std::chrono::steady_clock::now() - start < slice);
    ArrivalBudget::spentSince(start, &window_);
    if (fits && c.next <= c.range.second.row) {
        window_.SetTimer(kCopyTimer, 1);
    } else {
        if (fits) box().putOnClipboard(std::move(c.text));
        copying_.reset();
        if (!fits) framework::AfxMessageBox(res::IDS_SELECTION_TOO_LARGE);
    }
    showProgress();
}

void ReceivePane::stopCopying() {
    window_.KillTimer(kCopyTimer);
    copying_.reset();
}

void ReceivePane::selectAll() { box().selectAll(); }
void ReceivePane::followEnd() { box().scrollToEnd(); }

}  // namespace ui
