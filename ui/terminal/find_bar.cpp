#include "ui/terminal/find_bar.h"

#include "platform/locale_codec.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/terminal/send_text.h"
#include "ui/text.h"

namespace ui {

namespace {

constexpr int kBar[] = {res::IDC_FIND_TEXT, res::IDC_FIND_PREVIOUS, res::IDC_FIND_NEXT,  res::IDC_FIND_COUNT,
                        res::IDC_FIND_CASE, res::IDC_FIND_HEX,      res::IDC_FIND_FILTER};

std::u16string asText(std::uint64_t n) { return platform::utf8ToUtf16(std::to_string(n)); }

// Whether every character of the text has a form in the encoding (one without becomes
// '?', which would then be found in place of it).
bool encodable(platform::TextEncoding encoding, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t n = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
        const std::u16string_view c = text.substr(i, n);
        i += n - 1;
        if (c != u"?" && platform::encodeText(encoding, c) == "?") return false;
    }
    return true;
}

}  // namespace

bool FindBar::isOpen() const { return window_.IsItemVisible(res::IDC_FIND_TEXT); }

void FindBar::open() {
    for (int id : kBar) window_.ShowItem(id, true);
    window_.GotoDlgCtrl(res::IDC_FIND_TEXT);
    pane_.setMarked(pattern());
}

bool FindBar::close() {
    if (!isOpen()) return false;
    finder_.stop();
    if (pane_.filtering()) {
        // Cleared first, because toggleFilter() reads the check box to decide whether to filter.
        window_.CheckDlgButton(res::IDC_FIND_FILTER, false);
        toggleFilter();
    }
    // The keyboard moves to the receive box before the control that may hold it is hidden.
    window_.GotoDlgCtrl(res::IDC_RECEIVE_BOX);
    for (int id : kBar) window_.ShowItem(id, false);
    pane_.setMarked(std::nullopt);
    return true;
}

std::optional<history::FindPattern> FindBar::pattern() const {
    const std::u16string text = framework::EditBox(window_, res::IDC_FIND_TEXT).text();
    if (text.empty()) return std::nullopt;
    history::FindPattern p;
    p.caseSensitive = window_.IsDlgButtonChecked(res::IDC_FIND_CASE);
    if (window_.IsDlgButtonChecked(res::IDC_FIND_HEX)) {
        const std::optional<std::string> bytes = bytesFromHex(text);
        if (!bytes || bytes->empty()) return std::nullopt;
        p.bytes = *bytes;
        p.caseSensitive = true;  // bytes are bytes
    } else {
        // Reading escapes, the text is found as it reads, with the sequences skipped.
        p.skipSequences = pane_.view().escapes && pane_.view().kind == ReceiveViewKind::Text;
        p.encoding = pane_.view().encoding;
        // A text the view's encoding cannot hold is in no history: empty bytes match nothing.
        if (!encodable(pane_.view().encoding, text)) return p;
        p.bytes = platform::encodeText(pane_.view().encoding, text);
        if (p.bytes.empty()) return std::nullopt;
    }
    return p;
}

void FindBar::showCount(std::u16string text) {
    if (window_.GetItemText(res::IDC_FIND_COUNT) != text) window_.SetItemText(res::IDC_FIND_COUNT, text);
}

void FindBar::start(std::uint64_t from, bool forward) {
    const std::optional<history::FindPattern> p = pattern();
    pane_.setMarked(p);
    if (window_.IsDlgButtonChecked(res::IDC_FIND_FILTER)) pane_.setFilter(p);
    if (!p) {
        finder_.stop();
        match_.reset();
        const bool notHex = window_.IsDlgButtonChecked(res::IDC_FIND_HEX) &&
                            !framework::EditBox(window_, res::IDC_FIND_TEXT).text().empty();
        showCount(notHex ? ui::text(res::IDS_FIND_NOT_HEX) : std::u16string());
        return;
    }
    if (p->bytes.empty()) {  // nothing can match
        finder_.stop();
        match_.reset();
        showCount(ui::text(res::IDS_NOT_FOUND));
        return;
    }
    // The finder reads a snapshot: bytes go on arriving meanwhile.
    auto snapshot = pane_.history().snapshot();
    history::AcceptMatch starts = pane_.matchStarts(*snapshot);
    history::AcceptMatch accept;
    if (starts) accept = [snapshot, starts = std::move(starts)](std::uint64_t o) { return starts(o); };
    searched_ = *p;
    matchLength_ = p->bytes.size();
    toSelect_ = true;
    finder_.start(std::move(snapshot), {*p, from, forward}, std::move(accept));
}

void FindBar::find(bool forward) {
    if (!isOpen() || !pattern()) {
        open();
        if (!pattern()) return;
    }
    std::uint64_t from = pane_.topByte();
    if (match_) from = forward ? *match_ + matchLength_ : *match_;  // the next match counted
    start(from, forward);
}

void FindBar::changed() {
    if (!isOpen()) return;
    // Starts at the shown match and not after it, so a text typed further stays on that match
    // while it still fits.
    start(match_ ? *match_ : pane_.topByte(), true);
}

void FindBar::toggleFilter() {
    pane_.setFilter(window_.IsDlgButtonChecked(res::IDC_FIND_FILTER) ? pattern() : std::nullopt);
    if (match_) pane_.selectBytes(*match_, matchLength_);
}

void FindBar::found() {
    const std::optional<HistoryFinder::Result> r = finder_.take();
    if (!r) return;
    if (!r->match) {
        match_.reset();
        showCount(ui::text(res::IDS_NOT_FOUND));
        return;
    }
    // Once a find (the user may select elsewhere while it counts), and again when the
    // count moves the find to the match it counts.
    matchLength_ = static_cast<std::size_t>(history::matchLength(pane_.history(), searched_, *r->match));
    if (toSelect_ || (r->counted && r->match != match_)) {
        toSelect_ = false;
        pane_.selectBytes(*r->match, matchLength_);
    }
    match_ = r->match;
    showCount(r->counted ? asText(r->index) + u" / " + asText(r->count) : ui::text(res::IDS_FINDING));
}

void FindBar::historyCleared() {
    finder_.stop();
    // The offset pointed into the cleared history, so the next find must not go on from it.
    match_.reset();
    if (isOpen()) showCount({});
}

}  // namespace ui
