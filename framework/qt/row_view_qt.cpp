/*
 * Shows rows of text that a RowSource hands over as they are needed, so the number of rows may be
 * far larger than what is drawn. top_ is the first row in sight, follow_ keeps the view at the end
 * as rows come, and anchor_ and caret_ bound the selection. Changes to the rows, the size or the
 * font go through rowsChanged, which settles top_ and then the scroll bars. Keys go to the zoom
 * first, then to the key sink if there is one, then to the caret. The RowView methods towards the
 * end find the widget by its id and pass each call on, beside helpers for the clipboard and the
 * choice of a font.
 */
#include "row_view_widget.h"

#include <QClipboard>
#include <QFontInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QWheelEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "dialog_window.h"

namespace framework {

namespace {

// QScrollBar counts in int while rows are counted in 64 bits; this limit fits an int with room to
// spare.
constexpr std::uint64_t kLongestBar = 1u << 30;  // the scroll bar's steps, at most

// Columns in this view count UTF-16 units, so a character outside the basic plane takes two.
QString qrow(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Kana and kanji are letters to Qt, so a double click takes an unbroken run of Japanese as one
// word.
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Two values stand for the palette's text and base colours, so such rows follow the system's
// theme; others are read as RGB.
QColor colourOf(std::uint32_t c, const QPalette& p) {
    if (c == RowStyle::kText) return p.color(QPalette::Text);
    if (c == RowStyle::kBackground) return p.color(QPalette::Base);
    return QColor::fromRgb(static_cast<QRgb>(c));
}

// Halfway between the two, channel by channel: 0 towards 255 gives 127.
QColor faded(const QColor& c, const QColor& towards) {
    return QColor((c.red() + towards.red()) / 2, (c.green() + towards.green()) / 2, (c.blue() + towards.blue()) / 2);
}

}  // namespace

RowViewWidget::RowViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    applyFont();
    // Shown even when there is nothing to scroll, so the width for text does not change as rows
    // arrive.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
}

// The view's own face: one of one width whose 0 and O, 1, l and I, and . and , differ at
// every size, with Japanese at exactly two cells, drawn from its outlines; IPAGothic where
// that is not installed.
QString RowViewWidget::defaultFamily() {
    static const QString family = [] {
        for (const char* name : {"Noto Sans Mono CJK JP", "IPAGothic"}) {
            const QFont f(QString::fromUtf8(name));
            // QFontInfo tells the font the system really picked; a different family name means
            // that the one asked for is not installed.
            if (QFontInfo(f).family() == f.family()) return f.family();
        }
        return QStringLiteral("IPAGothic");
    }();
    return family;
}

// Works out the font from chosen_ and zoom_ and refreshes what depends on it. Rows in sight, bars
// and columns are not updated here, so setRowFont calls rowsChanged after it.
void RowViewWidget::applyFont() {
    const QString family = chosen_.family.empty() ? defaultFamily() : QString::fromStdU16String(chosen_.family);
    // An even number of pixels: a face of one width whose Latin is half its size (as the
    // view's own) then has whole pixels a cell and Japanese at exactly two. A step of the
    // zoom is two pixels.
    const int points = chosen_.points > 0 ? chosen_.points : font().pointSize();
    // At 96 dots per inch, 9 points are 12 pixels, and one zoom step makes 14. 10 points are 13.3
    // pixels, halved, rounded and doubled to 14. The limits keep the zoom between 6 and 128
    // pixels.
    const int pixels =
        std::clamp(static_cast<int>(std::lround(points * logicalDpiY() / 72.0 / 2)) * 2 + 2 * zoom_, 6, 128);
    // The size in use rather than the one asked for: 14 pixels at 96 dots per inch are 10.5
    // points, reported as 11.
    points_ = static_cast<int>(std::lround(pixels * 72.0 / logicalDpiY()));
    font_ = QFont(family);
    font_.setPixelSize(pixels);
    font_.setStyleHint(QFont::Monospace);
    font_.setFixedPitch(true);
    // A character the font lacks is drawn as the font's own box for a missing glyph, not
    // looked for in the system's other fonts: random bytes would otherwise ask for a fallback
    // font character by character while they are drawn and measured. Only where the font is
    // there, since without it the stand-in has no Japanese of its own.
    if (QFontInfo(font_).family() == font_.family()) font_.setStyleStrategy(QFont::NoFontMerging);
    viewport()->setFont(font_);
    // At least 1, because heights are divided by it.
    lineHeight_ = std::max(1, QFontMetrics(font_).lineSpacing());
    // The old width was measured in the previous font.
    widest_ = 0;
}

void RowViewWidget::setRowFont(const RowFont& font, int zoom) {
    chosen_ = font;
    zoom_ = zoom;
    applyFont();
    rowsChanged(true);
    viewport()->update();
    // A new font changes how many rows and columns fit, just as a new window size does.
    if (resized_) resized_();
}

// The size includes the zoom, so a font read here and set again with zoom 0 keeps about the size
// on screen.
RowFont RowViewWidget::rowFont() const { return {font_.family().toStdU16String(), points_}; }

void RowViewWidget::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        // A wheel notch is 120 units. Smaller movements give 0 steps and no zoom, but are still
        // accepted so that the view does not scroll instead.
        if (const int steps = e->angleDelta().y() / 120; steps != 0) setRowFont(chosen_, zoom_ + steps);
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

// The source is not owned and must stay alive until another is set. A new one starts without a
// selection and at its end, since follow_ makes rowsChanged move top_ there.
void RowViewWidget::setSource(const RowSource* source) {
    source_ = source;
    top_ = 0;
    anchor_ = caret_ = {};
    follow_ = true;
    rowsChanged(true);
}

// Whole rows only: a height of 100 with rows of 16 gives 6. Never 0, even in a view lower than one
// row.
int RowViewWidget::rowsInSight() const { return std::max(1, viewport()->height() / lineHeight_); }

// The top row that puts the last row at the bottom: 100 rows with 6 in sight give 94. The test
// keeps the unsigned difference from wrapping when all rows fit.
std::uint64_t RowViewWidget::lastTop() const {
    const std::uint64_t n = count();
    const std::uint64_t sight = static_cast<std::uint64_t>(rowsInSight());
    return n > sight ? n - sight : 0;
}

// To be called whenever the source gains or loses rows. A view at its end moves along; otherwise
// top_ stays, pulled back only if too few rows are left below it. A smaller count is treated as
// new rows, so the widest width is measured again.
void RowViewWidget::rowsChanged(bool anew) {
    if (anew || count() < counted_) widest_ = 0;
    counted_ = count();
    if (follow_)
        top_ = lastTop(), seen_ = count();
    else
        top_ = std::min(top_, lastTop());
    updateBars();
    viewport()->update();
}

// Reaching the end turns following on again and any other place turns it off, so rows that arrive
// do not pull a reader away.
void RowViewWidget::scrollTo(std::uint64_t row) {
    top_ = std::min(row, lastTop());
    follow_ = top_ == lastTop();
    updateBars();
    viewport()->update();
}

void RowViewWidget::scrollToEnd() {
    // rowsChanged does the move itself once the view follows.
    follow_ = true;
    rowsChanged();
}

void RowViewWidget::updateBars() {
    // Setting a bar's range or value calls scrollContentsBy at once, which would take top_ from
    // the half-set, rounded bar. The flag holds it off.
    settingBars_ = true;
    const std::uint64_t last = lastTop();
    // Rows for each step of the bar, rounded up so that the range stays within the limit. Up to
    // 2^30 rows it is 1; a last top of 3,000,000,001 gives 3.
    barScale_ = std::max<std::uint64_t>(1, (last + kLongestBar - 1) / kLongestBar);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(last / barScale_));
    bar->setPageStep(
        static_cast<int>(std::max<std::uint64_t>(1, static_cast<std::uint64_t>(rowsInSight()) / barScale_)));
    bar->setSingleStep(1);
    bar->setValue(static_cast<int>(top_ / barScale_));
    // As wide as the widest row shown since the rows were last all anew. Kept, not found
    // from the rows in sight alone: the bar takes a row, and a wide row that left sight
    // as the bar showed would hide it again, and so on for ever.
    if (source_)
        for (const std::u16string& row : source_->rows(top_, static_cast<std::size_t>(rowsInSight())))
            widest_ = std::max(widest_, QFontMetrics(font_).horizontalAdvance(qrow(row)));
    QScrollBar* across = horizontalScrollBar();
    // Adds the same 4 pixels beside the text that columnsInSight takes off. When the widest row
    // fits, the range is 0 and the bar hides.
    across->setRange(0, std::max(0, widest_ + 4 - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(QFontMetrics(font_).averageCharWidth());
    settingBars_ = false;
}

// Qt calls this when a bar moves. The distances are not used, as the position is read from the bar
// itself.
void RowViewWidget::scrollContentsBy(int, int) {
    if (settingBars_) return;
    const int value = verticalScrollBar()->value();
    // The bar's maximum stands for the exact end, because the division drops a remainder: with 3
    // rows a step and a last top of 3,000,000,001 the maximum is 1,000,000,000, and times 3 that
    // falls one row short.
    top_ = value >= verticalScrollBar()->maximum() ? lastTop() : std::min(lastTop(), std::uint64_t(value) * barScale_);
    follow_ = top_ == lastTop();
    viewport()->update();
}

void RowViewWidget::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The new height changes how many rows fit and so the last top row; a view at its end stays
    // there.
    rowsChanged();
    if (resized_) resized_();
}

// At least 1, as columnsInSight divides by it.
int RowViewWidget::characterWidth() const {
    return std::max(1, QFontMetrics(font_).horizontalAdvance(QLatin1Char('0')));
}

// A viewport 484 pixels wide with cells of 8 gives (484 - 4) / 8 = 60 columns.
int RowViewWidget::columnsInSight() const { return std::max(1, (viewport()->width() - 4) / characterWidth()); }

// Does not repaint by itself; the text shows when the view is next painted with the note due.
void RowViewWidget::setArrivalNote(std::u16string note) { note_ = qrow(note); }

void RowViewWidget::setProgressNote(std::u16string note) {
    const QString n = qrow(note);
    // Progress may be reported often with the same text, which then costs no repaint.
    if (n == progress_) return;
    progress_ = n;
    viewport()->update();
}

// Pixels from the row's start, without margin or scrolling. A column past the end gives the full
// width of the row.
int RowViewWidget::columnX(const QString& row, std::size_t column) const {
    return QFontMetrics(font_).horizontalAdvance(row.left(static_cast<qsizetype>(column)));
}

// Paints in layers, each over the one before: styled backgrounds, marks, the selection, the text,
// and after all rows the caret and the two notes.
void RowViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font_);
    const QFontMetrics metrics(font_);
    const int x0 = RowView::kLeftMargin - horizontalScrollBar()->value();
    const auto [from, to] = selection();
    const QPalette& p = palette();
    if (!source_) return;
    // One row more than fits whole, for the part of a row at the bottom edge. The source may
    // return fewer, so the loops go by what came back.
    const auto rows = source_->rows(top_, static_cast<std::size_t>(rowsInSight() + 1));
    const auto marks = source_->marks(top_, rows.size());
    const auto styles = source_->styles(top_, rows.size());
    // Moves only forward while the rows are painted, so the source has to give the styles in row
    // order.
    auto style = styles.begin();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint64_t row = top_ + i;
        const int y = static_cast<int>(i) * lineHeight_;
        const QString text = qrow(rows[i]);
        // The row's marks left to right, each edge measured on from the one before, so that a
        // row of many marks costs about one measure of the row.
        std::size_t measuredTo = 0;
        int measuredX = 0;
        // After column 5, asking for column 9 measures just the four characters between. A column
        // to the left starts again from 0, which is right but slower. Columns past the row's end
        // count as its end.
        auto xOf = [&](std::size_t column) {
            column = std::min(column, static_cast<std::size_t>(text.size()));
            if (column < measuredTo) measuredTo = 0, measuredX = 0;
            measuredX += metrics.horizontalAdvance(
                text.mid(static_cast<qsizetype>(measuredTo), static_cast<qsizetype>(column - measuredTo)));
            measuredTo = column;
            return measuredX;
        };
        while (style != styles.end() && style->row < row) ++style;
        // From here up to style are the parts of this row; the two are equal when it has none.
        const auto rowStyles = style;
        while (style != styles.end() && style->row == row) ++style;
        for (auto st = rowStyles; st != style; ++st)
            if (st->background != RowStyle::kBackground) {
                const int left = xOf(st->from), right = xOf(st->to);
                painter.fillRect(QRect(x0 + left, y, right - left, lineHeight_), colourOf(st->background, p));
            }
        for (const RowMark& m : marks)
            if (m.row == row) {
                const int left = xOf(m.from), right = xOf(m.to);
                // At least 2 pixels, so that a mark of no width can still be seen.
                painter.fillRect(QRect(x0 + left, y, std::max(right - left, 2), lineHeight_), QColor(255, 225, 80));
            }
        QRect selected;  // the part selected, in the system's colours for a selection
        if (from < to && row >= from.row && row <= to.row) {
            const int left = row == from.row ? columnX(text, from.column) : 0;
            // On rows before the last selected one, the band runs one character past the text.
            // That shows the line break as selected and makes an empty row visible.
            const int right =
                row == to.row ? columnX(text, to.column) : metrics.horizontalAdvance(text) + metrics.averageCharWidth();
            selected = QRect(x0 + left, y, right - left, lineHeight_);
            painter.fillRect(selected, p.brush(QPalette::Highlight));
        }
        // Draws the selected part again over the finished row. The whole text is drawn from the
        // row's start and clipped, not cut out, so each glyph stays where it was and one at the
        // edge can show both colours. Styled parts appear in the plain face here.
        auto selectedText = [&] {
            if (selected.isEmpty()) return;
            painter.save();
            painter.setClipRect(selected);
            painter.fillRect(selected, p.brush(QPalette::Highlight));
            painter.setPen(p.color(QPalette::HighlightedText));
            painter.drawText(x0, y + metrics.ascent(), text);
            painter.restore();
        };
        painter.setPen(p.color(QPalette::Text));
        if (rowStyles == style) {
            painter.drawText(x0, y + metrics.ascent(), text);
            selectedText();
            continue;
        }
        // Styled: the plain parts and each styled part, where the plain face puts them.
        std::size_t at = 0;
        auto plain = [&](std::size_t to) {
            if (to > at)
                painter.drawText(x0 + xOf(at), y + metrics.ascent(), text.mid(qsizetype(at), qsizetype(to - at)));
        };
        // For a row of 10 with one style from 3 to 5, this draws 0 to 3 plain and 3 to 5 styled;
        // the call after the loop draws 5 to 10.
        for (auto st = rowStyles; st != style; ++st) {
            plain(std::min<std::size_t>(st->from, text.size()));
            const std::size_t to = std::min<std::size_t>(st->to, text.size());
            if (st->from < to) {
                QFont face = font_;
                face.setBold(st->look & RowStyle::Bold);
                face.setItalic(st->look & RowStyle::Italic);
                face.setUnderline(st->look & RowStyle::Underline);
                face.setStrikeOut(st->look & RowStyle::Strike);
                painter.setFont(face);
                QColor colour = colourOf(st->foreground, p);
                // Blended with the part's own background, so faint text stays faint on a coloured
                // one.
                if (st->look & RowStyle::Faint) colour = faded(colour, colourOf(st->background, p));
                painter.setPen(colour);
                painter.drawText(x0 + xOf(st->from), y + metrics.ascent(),
                                 text.mid(qsizetype(st->from), qsizetype(to - st->from)));
                painter.setFont(font_);
                painter.setPen(p.color(QPalette::Text));
            }
            // Does not go back when styles overlap: after one from 2 to 6, another from 4 to 5
            // leaves this at 6, and no text is drawn again as plain.
            at = std::max(at, to);
        }
        plain(static_cast<std::size_t>(text.size()));
        selectedText();
    }
    // The first row test also keeps the unsigned difference below from wrapping when the caret is
    // above the view.
    if (hasFocus() && caret_.row >= top_ && caret_.row < top_ + rows.size()) {
        const int x = x0 + columnX(qrow(rows[caret_.row - top_]), caret_.column);
        painter.fillRect(QRect(x, static_cast<int>(caret_.row - top_) * lineHeight_, 1, lineHeight_),
                         p.brush(QPalette::Text));
    }
    if (showsArrivalNote()) {  // over the bottom right corner
        // The 8 pixels leave 4 on either side of the centred text.
        const int w = metrics.horizontalAdvance(note_) + 8;
        const QRect r(viewport()->width() - w, viewport()->height() - lineHeight_ - 2, w, lineHeight_ + 2);
        painter.fillRect(r, p.brush(QPalette::Highlight));
        painter.setPen(p.color(QPalette::HighlightedText));
        painter.drawText(r, Qt::AlignCenter, note_);
    }
    if (!progress_.isEmpty()) {  // over the top right corner
        const int w = metrics.horizontalAdvance(progress_) + 8;
        const QRect r(viewport()->width() - w, 0, w, lineHeight_ + 2);
        painter.fillRect(r, p.brush(QPalette::ToolTipBase));
        painter.setPen(p.color(QPalette::ToolTipText));
        painter.drawText(r, Qt::AlignCenter, progress_);
    }
}

// In order whichever way the user dragged; two equal points mean that nothing is selected.
std::pair<RowPoint, RowPoint> RowViewWidget::selection() const { return std::minmax(anchor_, caret_); }

// The caret goes to the second point. The view does not scroll to it.
void RowViewWidget::select(RowPoint from, RowPoint to) {
    anchor_ = from;
    caret_ = to;
    viewport()->update();
}

void RowViewWidget::selectAll() {
    const std::uint64_t n = count();
    if (n == 0) return;
    // Only the last row is fetched, for its length.
    const auto last = source_->rows(n - 1, 1);
    select({0, 0}, {n - 1, last.empty() ? 0 : last[0].size()});
}

bool RowViewWidget::selectedText(std::u16string& out, std::size_t limit) const {
    return rowsText(source_, selection(), out, limit);
}

// Gives the nearest place in the text for a point of the viewport, even one outside it: above the
// view it is the top row, below the last row that row, past a line's end the end.
RowPoint RowViewWidget::pointAt(QPoint at) const {
    const std::uint64_t n = count();
    if (n == 0) return {};
    const int line = std::max(0, at.y()) / lineHeight_;
    const std::uint64_t row = std::min(n - 1, top_ + static_cast<std::uint64_t>(line));
    const auto rows = source_->rows(row, 1);
    const QString text = rows.empty() ? QString() : qrow(rows[0]);
    const int x = at.x() - RowView::kLeftMargin + horizontalScrollBar()->value();
    // The first column whose character's middle lies right of x, found by halving (the
    // middles only grow along the row): a few measures, not one for every column.
    const QFontMetrics metrics(font_);
    // With cells of 8 pixels the middles are 4, 12 and 20. x = 11 gives column 1 and x = 13 column
    // 2, so a click on the right half of a character lands after it.
    auto middle = [&](std::size_t c) {
        return (metrics.horizontalAdvance(text.left(static_cast<qsizetype>(c))) +
                metrics.horizontalAdvance(text.left(static_cast<qsizetype>(c + 1)))) /
               2;
    };
    std::size_t lo = 0, hi = static_cast<std::size_t>(text.size());
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (x < middle(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return {row, lo};
}

// Scrolls no further than needed: with 6 rows in sight and the caret moved down to row 20, the top
// becomes 15. scrollTo also settles whether the view still follows its end.
void RowViewWidget::keepCaretInSight() {
    const auto sight = static_cast<std::uint64_t>(rowsInSight());
    if (caret_.row < top_)
        scrollTo(caret_.row);
    else if (caret_.row >= top_ + sight)
        scrollTo(caret_.row - sight + 1);
}

// Without extend the anchor comes along, which drops the selection.
void RowViewWidget::moveCaret(RowPoint to, bool extend) {
    caret_ = to;
    if (!extend) anchor_ = to;
    keepCaretInSight();
    viewport()->update();
}

namespace {

// A Qt key as the program's sink takes it.
KeyPress keyPressOf(const QKeyEvent* e) {
    using Named = KeyPress::Named;
    // Ends up with either a named key or text. A key that gives neither, such as Shift alone,
    // leaves both empty, and keyPressEvent then does not send it.
    KeyPress k;
    k.shift = e->modifiers() & Qt::ShiftModifier;
    k.ctrl = e->modifiers() & Qt::ControlModifier;
    k.alt = e->modifiers() & Qt::AltModifier;
    static const std::pair<int, Named> kNamed[] = {
        {Qt::Key_Up, Named::Up},         {Qt::Key_Down, Named::Down},
        {Qt::Key_Right, Named::Right},   {Qt::Key_Left, Named::Left},
        {Qt::Key_Home, Named::Home},     {Qt::Key_End, Named::End},
        {Qt::Key_Insert, Named::Insert}, {Qt::Key_Delete, Named::Delete},
        {Qt::Key_PageUp, Named::PageUp}, {Qt::Key_PageDown, Named::PageDown},
        {Qt::Key_Tab, Named::Tab},       {Qt::Key_Backtab, Named::Tab},
        {Qt::Key_Return, Named::Enter},  {Qt::Key_Enter, Named::Enter},
        {Qt::Key_Escape, Named::Escape}, {Qt::Key_Backspace, Named::Backspace},
    };
    // The keypad's keys are its own only where they type (with Num Lock on); else they are
    // the cursor keys they bear, below.
    if (e->modifiers() & Qt::KeypadModifier) {
        static const std::pair<int, Named> kPad[] = {
            {Qt::Key_0, Named::Keypad0},
            {Qt::Key_1, Named::Keypad1},
            {Qt::Key_2, Named::Keypad2},
            {Qt::Key_3, Named::Keypad3},
            {Qt::Key_4, Named::Keypad4},
            {Qt::Key_5, Named::Keypad5},
            {Qt::Key_6, Named::Keypad6},
            {Qt::Key_7, Named::Keypad7},
            {Qt::Key_8, Named::Keypad8},
            {Qt::Key_9, Named::Keypad9},
            {Qt::Key_Period, Named::KeypadDecimal},
            {Qt::Key_Comma, Named::KeypadDecimal},
            {Qt::Key_Plus, Named::KeypadPlus},
            {Qt::Key_Minus, Named::KeypadMinus},
            {Qt::Key_Asterisk, Named::KeypadMultiply},
            {Qt::Key_Slash, Named::KeypadDivide},
            {Qt::Key_Enter, Named::KeypadEnter},
        };
        // Searched before the general table because Enter is in both: with the keypad flag it is
        // KeypadEnter, without it Enter.
        for (auto [key, named] : kPad)
            if (e->key() == key) {
                k.named = named;
                return k;
            }
    }
    for (auto [key, named] : kNamed)
        if (e->key() == key) {
            k.named = named;
            // Qt reports Shift+Tab as a key of its own; the sink sees Tab with shift set.
            if (key == Qt::Key_Backtab) k.shift = true;
            return k;
        }
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) {
        // Counts on F1 to F12 following one another in Named as they do in Qt: F5 is F1 plus 4.
        k.named = static_cast<Named>(static_cast<int>(Named::F1) + (e->key() - Qt::Key_F1));
        return k;
    }
    // With Ctrl, the character the key bears (Qt gives the control it makes).
    if (k.ctrl && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        // Lower case even with Shift held, which the shift flag tells: Ctrl+C gives c.
        k.text = std::u16string(1, static_cast<char16_t>(u'a' + (e->key() - Qt::Key_A)));
    } else if (k.ctrl && e->key() >= Qt::Key_Space && e->key() <= Qt::Key_AsciiTilde &&
               (e->text().isEmpty() || e->text()[0].unicode() < 0x20)) {
        // Ctrl+[ makes the control character 0x1B in Qt's text; the sink gets [ instead. Where Qt
        // gives a printable character, the branch below keeps it.
        k.text = std::u16string(1, static_cast<char16_t>(e->key()));
    } else {
        k.text = e->text().toStdU16String();
    }
    return k;
}

}  // namespace

// An empty function gives the keys back to the view. Input methods are enabled only with a sink,
// since without one the view takes no text.
void RowViewWidget::setKeySink(std::function<bool(const KeyPress&)> sink) {
    keySink_ = std::move(sink);
    setAttribute(Qt::WA_InputMethodEnabled, static_cast<bool>(keySink_));
}

bool RowViewWidget::event(QEvent* e) {
    if (keySink_) {
        // Every key is the program's: no shortcut of the dialog's, no move of the focus by Tab.
        if (e->type() == QEvent::ShortcutOverride) {
            // Accepting this makes Qt deliver the key as an ordinary key press instead of running
            // a shortcut.
            e->accept();
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            // The base class would use Tab to move the focus before keyPressEvent saw it.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keyPressEvent(key);
                return true;
            }
        }
    }
    return QAbstractScrollArea::event(e);
}

// Passes on only finished text, as one key press without a name. Text still being composed is not
// shown or sent.
void RowViewWidget::inputMethodEvent(QInputMethodEvent* e) {
    if (keySink_ && !e->commitString().isEmpty()) {
        KeyPress k;
        k.text = e->commitString().toStdU16String();
        keySink_(k);
    }
    e->accept();
}

void RowViewWidget::keyPressEvent(QKeyEvent* e) {
    // The zoom: the view's, whoever has its other keys.
    if (e->modifiers() & Qt::ControlModifier) {
        const int key = e->key();
        // Plus shares its key with = on many keyboards, so both zoom in without regard to Shift.
        if (key == Qt::Key_Plus || key == Qt::Key_Equal) return setRowFont(chosen_, zoom_ + 1);
        if (key == Qt::Key_Minus) return setRowFont(chosen_, zoom_ - 1);
        if (key == Qt::Key_0) return setRowFont(chosen_, 0);
    }
    if (keySink_) {
        const KeyPress k = keyPressOf(e);
        // A sink that returns false declines the key, and the view then uses it to move the caret,
        // select or copy.
        if ((k.named != KeyPress::Named::None || !k.text.empty()) && keySink_(k)) {
            e->accept();
            return;
        }
    }
    const std::uint64_t n = count();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool control = e->modifiers() & Qt::ControlModifier;
    const auto sight = static_cast<std::uint64_t>(rowsInSight());
    auto rowLength = [this](std::uint64_t row) {
        const auto rows = source_->rows(row, 1);
        return rows.empty() ? std::size_t(0) : rows[0].size();
    };
    if (control && e->key() == Qt::Key_A) return selectAll();
    if (control && e->key() == Qt::Key_C) {
        // The view copies nothing by itself; this runs the command given by setCopyCommand.
        if (copy_) copy_();
        return;
    }
    // From here on there is at least one row, so n - 1 below cannot wrap.
    if (n == 0) return QAbstractScrollArea::keyPressEvent(e);
    RowPoint to = caret_;
    switch (e->key()) {
        case Qt::Key_Up:
            to.row = to.row > 0 ? to.row - 1 : 0;
            break;
        case Qt::Key_Down:
            to.row = std::min(n - 1, to.row + 1);
            break;
        case Qt::Key_PageUp:
            // The test comes before the subtraction because rows are unsigned: from row 3 with 6
            // in sight the caret goes to 0.
            to.row = to.row > sight ? to.row - sight : 0;
            break;
        case Qt::Key_PageDown:
            to.row = std::min(n - 1, to.row + sight);
            break;
        case Qt::Key_Left:
            if (to.column > 0) --to.column;
            break;
        case Qt::Key_Right:
            to.column = std::min(rowLength(to.row), to.column + 1);
            break;
        case Qt::Key_Home:
            to = control ? RowPoint{0, 0} : RowPoint{to.row, 0};
            break;
        case Qt::Key_End:
            if (control) {
                to = {n - 1, rowLength(n - 1)};
                moveCaret(to, shift);
                // Needed even when the last row is already in sight, where moveCaret does not
                // scroll: it makes the view follow new rows again.
                scrollToEnd();
                return;
            }
            to.column = rowLength(to.row);
            break;
        default:
            return QAbstractScrollArea::keyPressEvent(e);
    }
    // Moving to a shorter row pulls the column in, and it is not remembered: from column 40 over a
    // row of 10 the caret stays at 10 on longer rows after it.
    to.column = std::min(to.column, rowLength(to.row));
    moveCaret(to, shift);
}

void RowViewWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    caret_ = pointAt(e->position().toPoint());
    // With Shift the old anchor stays, so the click extends the selection.
    if (!(e->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
    viewport()->update();
}

void RowViewWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    const QPoint at = e->position().toPoint();
    // Beyond the top or the bottom, the view scrolls as the selection goes on.
    if (at.y() < 0 && top_ > 0) scrollTo(top_ - 1);
    // One row for each mouse move; scrollTo stops at the end.
    if (at.y() > viewport()->height()) scrollTo(top_ + 1);
    // Taken after the scrolling, because pointAt counts from top_.
    caret_ = pointAt(at);
    viewport()->update();
}

// Selects the word at the point: in "ab cd", column 4 gives 3 to 5. Away from any word character
// both ends stay put and the selection is empty.
void RowViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    const RowPoint at = pointAt(e->position().toPoint());
    const auto rows = source_ ? source_->rows(at.row, 1) : std::vector<std::u16string>{};
    if (rows.empty()) return;
    const QString text = qrow(rows[0]);
    std::size_t a = std::min(at.column, static_cast<std::size_t>(text.size())), b = a;
    while (a > 0 && isWordCharacter(text[static_cast<qsizetype>(a - 1)])) --a;
    while (b < static_cast<std::size_t>(text.size()) && isWordCharacter(text[static_cast<qsizetype>(b)])) ++b;
    select({at.row, a}, {at.row, b});
}

}  // namespace framework

namespace framework {

// The handle.
namespace {
// Looked up anew at each call, so the handle needs nothing but the window and the id. It works
// once the window has built its controls, and the id has to be that of a row view.
RowViewWidget* widget(DialogWindow* window, int id) { return dynamic_cast<RowViewWidget*>(window->control(id)); }
}  // namespace

void RowView::setSource(const RowSource* source) { widget(window_, id_)->setSource(source); }
void RowView::rowsChanged(bool anew) { widget(window_, id_)->rowsChanged(anew); }
std::uint64_t RowView::topRow() const { return widget(window_, id_)->topRow(); }
int RowView::rowsInSight() const { return widget(window_, id_)->rowsInSight(); }
bool RowView::followsEnd() const { return widget(window_, id_)->followsEnd(); }
void RowView::scrollTo(std::uint64_t row) { widget(window_, id_)->scrollTo(row); }
void RowView::scrollToEnd() { widget(window_, id_)->scrollToEnd(); }
std::pair<RowPoint, RowPoint> RowView::selection() const { return widget(window_, id_)->selection(); }
void RowView::select(RowPoint from, RowPoint to) { widget(window_, id_)->select(from, to); }
void RowView::selectAll() { widget(window_, id_)->selectAll(); }
bool RowView::selectedText(std::u16string& out, std::size_t limit) const {
    return widget(window_, id_)->selectedText(out, limit);
}
struct ClipboardText::Text {
    QString text;  // LF is the clipboard's line break here
};
ClipboardText::ClipboardText() : text_(std::make_unique<Text>()) {}
// Defined here, where Text is complete, as unique_ptr needs for deleting it.
ClipboardText::~ClipboardText() = default;
// The object moved from has no text left and must not be appended to.
ClipboardText::ClipboardText(ClipboardText&&) noexcept = default;
ClipboardText& ClipboardText::operator=(ClipboardText&&) noexcept = default;

// Adds a piece with each CR LF made LF; a CR on its own stays. It looks ahead only within the
// piece, so a CR LF has to come whole and not split between two calls.
void ClipboardText::append(std::u16string_view piece) {
    QString& q = text_->text;
    const qsizetype start = q.size();
    q.resize(start + static_cast<qsizetype>(piece.size()));  // its room grows geometrically
    // Taken after the resize, which may move the buffer.
    QChar* out = q.data() + start;
    for (std::size_t i = 0; i < piece.size(); ++i)
        if (!(piece[i] == u'\r' && i + 1 < piece.size() && piece[i + 1] == u'\n')) *out++ = QChar(piece[i]);
    // Cuts off the places left over by dropped CRs.
    q.truncate(out - q.constData());
}

// The reverse of append: each LF becomes CR LF, so a, LF, b comes out as four units. The reserved
// size is a starting point, and the string grows with the added CRs.
std::u16string clipboardText() {
    const QString text = QGuiApplication::clipboard()->text();
    std::u16string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c == u'\n') out += u'\r';
        out += static_cast<char16_t>(c.unicode());
    }
    return out;
}

// Takes the text over instead of copying it, which matters for a large selection.
void RowView::putOnClipboard(ClipboardText text) { QGuiApplication::clipboard()->setText(std::move(text.text_->text)); }

void RowView::setCopyCommand(int id) {
    DialogWindow* window = window_;
    // Captures the window and the id, not this handle, which may be gone when the command runs.
    widget(window_, id_)->setCopyCommand([window, id] { window->command(id); });
}
// A font set by the program starts without zoom; the user's Ctrl steps count from there.
void RowView::setRowFont(const RowFont& font) { widget(window_, id_)->setRowFont(font, 0); }
RowFont RowView::rowFont() const { return widget(window_, id_)->rowFont(); }

// Only asks and does not apply the font; a cancelled dialog gives nullopt, which differs from
// choosing the current font again.
std::optional<RowFont> chooseRowFont(CDialog& owner, const RowFont& current) {
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, QFont(QString::fromStdU16String(current.family), current.points), &owner.window(),
                             QString::fromUtf8("フォント"), QFontDialog::MonospacedFonts);
    if (!ok) return std::nullopt;
    return RowFont{chosen.family().toStdU16String(), chosen.pointSize()};
}

void RowView::setKeySink(std::function<bool(const KeyPress&)> sink) {
    widget(window_, id_)->setKeySink(std::move(sink));
}

// The command runs after a change of the view's size and also after a new font or zoom, since both
// change how many rows and columns fit.
void RowView::setResizeCommand(int id) {
    DialogWindow* window = window_;
    widget(window_, id_)->setResizeCommand([window, id] { window->command(id); });
}
int RowView::columnsInSight() const { return widget(window_, id_)->columnsInSight(); }
int RowView::rowHeight() const { return widget(window_, id_)->rowHeight(); }
int RowView::characterWidth() const { return widget(window_, id_)->characterWidth(); }
void RowView::setArrivalNote(std::u16string note) { widget(window_, id_)->setArrivalNote(std::move(note)); }
bool RowView::showsArrivalNote() const { return widget(window_, id_)->showsArrivalNote(); }
void RowView::setProgressNote(std::u16string note) { widget(window_, id_)->setProgressNote(std::move(note)); }
std::u16string RowView::progressNote() const { return widget(window_, id_)->progressNote(); }

}  // namespace framework
