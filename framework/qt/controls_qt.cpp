// The controls on Qt: a list view is a QTreeWidget, a drop-down list a QComboBox, an edit
// box a QLineEdit (one line) or a QPlainTextEdit (many lines, shown with LF breaks and
// handed over with CR LF ones).
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextCursor>
#include <QTreeWidget>

#include "dialog_window.h"

namespace framework {

namespace {

// Runs f on the control as the edit it is, of one line or of many.
template <class F>
void onEdit(QWidget* w, F f) {
    // The two casts exclude each other, so f runs at most once, and not at all when w is neither
    // kind of edit. Both calls are compiled whichever control it is, so f must be generic and use
    // only what both classes have.
    if (auto* line = qobject_cast<QLineEdit*>(w)) f(line);
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) f(box);
}

// Expects text broken by LF alone: a CR LF already in it would come out as CR CR LF.
QString fromBox(QString s) { return s.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
// Only the pair CR LF is turned into LF; a CR or LF standing alone passes unchanged.
QString toBox(std::u16string_view s) { return qtext(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

// ListView

void ListView::insertColumn(int column, std::u16string_view title, int widthPixels) {
    auto* t = window_->item<QTreeWidget>(id_);
    QStringList labels;
    for (int i = 0; i < t->columnCount(); ++i) labels << t->headerItem()->text(i);
    // The whole row of titles is rebuilt, because setHeaderLabels fills it from column 0: with A
    // and C there, B at column 1 gives A, B, C. The width is set last, since a new column exists
    // only once its label does.
    labels.insert(column, qtext(title));
    t->setHeaderLabels(labels);
    t->setColumnWidth(column, widthPixels);
}

void ListView::fitColumn(int column) {
    auto* t = window_->item<QTreeWidget>(id_);
    const QFontMetrics metrics(t->font());
    for (int row = 0; row < t->topLevelItemCount(); ++row) {
        // A text 90 pixels wide needs 106, so a column of 100 widens to 106 and one of 120 stays
        // as it is. The title is not measured.
        const int needed = metrics.horizontalAdvance(t->topLevelItem(row)->text(column)) + 16;
        if (needed > t->columnWidth(column)) t->setColumnWidth(column, needed);
    }
}

int ListView::count() const { return window_->item<QTreeWidget>(id_)->topLevelItemCount(); }
void ListView::clear() { window_->item<QTreeWidget>(id_)->clear(); }

void ListView::insertRow(int row, std::u16string_view firstColumn) {
    // The row runs from 0 to count(), where count() adds at the end. The tree owns the new item,
    // whose other columns stay empty until setText fills them.
    window_->item<QTreeWidget>(id_)->insertTopLevelItem(row, new QTreeWidgetItem({qtext(firstColumn)}));
}

void ListView::setText(int row, int column, std::u16string_view text) {
    // topLevelItem gives null for a row that does not exist, and the text is then dropped.
    if (auto* it = window_->item<QTreeWidget>(id_)->topLevelItem(row)) it->setText(column, qtext(text));
}

std::u16string ListView::text(int row, int column) const {
    auto* it = window_->item<QTreeWidget>(id_)->topLevelItem(row);
    return it ? it->text(column).toStdU16String() : std::u16string();
}

bool ListView::isSelected(int row) const {
    auto* it = window_->item<QTreeWidget>(id_)->topLevelItem(row);
    return it && it->isSelected();
}

void ListView::setSelected(int row, bool selected) {
    if (auto* it = window_->item<QTreeWidget>(id_)->topLevelItem(row)) it->setSelected(selected);
}

// ComboBox

int ComboBox::count() const { return window_->item<QComboBox>(id_)->count(); }
void ComboBox::clear() { window_->item<QComboBox>(id_)->clear(); }
void ComboBox::addString(std::u16string_view text) { window_->item<QComboBox>(id_)->addItem(qtext(text)); }
int ComboBox::currentIndex() const { return window_->item<QComboBox>(id_)->currentIndex(); }
void ComboBox::setCurrentIndex(int index) { window_->item<QComboBox>(id_)->setCurrentIndex(index); }
std::u16string ComboBox::editText() const { return window_->item<QComboBox>(id_)->currentText().toStdU16String(); }
// In a box that takes no typing this changes nothing, as there is no line edit to hold the text.
void ComboBox::setEditText(std::u16string_view text) { window_->item<QComboBox>(id_)->setEditText(qtext(text)); }

std::u16string ComboBox::text(int index) const {
    return window_->item<QComboBox>(id_)->itemText(index).toStdU16String();
}

// EditBox

std::u16string EditBox::text() const {
    QWidget* w = window_->control(id_);
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text().toStdU16String();
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) return fromBox(box->toPlainText()).toStdU16String();
    return {};
}

void EditBox::setText(std::u16string_view text) {
    QWidget* w = window_->control(id_);
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->setText(qtext(text));
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) box->setPlainText(toBox(text));
}

void EditBox::append(std::u16string_view text) {
    auto* box = window_->item<QPlainTextEdit>(id_);
    box->setUndoRedoEnabled(false);  // appended text is not the user's typing
    QTextCursor cursor(box->document());
    // This cursor is separate from the box's own, so the text goes to the end wherever the user's
    // caret or selection is.
    cursor.movePosition(QTextCursor::End);
    if (!text.empty()) {
        cursor.beginEditBlock();  // one layout update for the whole text
        cursor.insertText(toBox(text));
        cursor.endEditBlock();
    }
    // Replaces the box's caret and selection; until here the visible caret was not sent to the
    // end.
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
}

// With no text nothing is inserted, but the box's undo is turned off as by any append.
void EditBox::moveCaretToEnd() { append({}); }

void EditBox::copy() {
    onEdit(window_->control(id_), [](auto* e) { e->copy(); });
}

void EditBox::cut() {
    onEdit(window_->control(id_), [](auto* e) { e->cut(); });
}

void EditBox::paste() {
    onEdit(window_->control(id_), [](auto* e) { e->paste(); });
}

void EditBox::setReturnCommand(int id) { window_->setReturnCommand(window_->control(id_), id); }

void EditBox::selectAll() {
    onEdit(window_->control(id_), [](auto* e) { e->selectAll(); });
}

int EditBox::caret() const {
    QWidget* w = window_->control(id_);
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->cursorPosition();
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
        // Counted as the CR LF form of the text counts it.
        const QTextCursor c = box->textCursor();
        // Each line break before the caret counts one more than in the box. In "ab", break, "cd",
        // a caret after c is at 4 in block 1, which gives 5.
        return c.position() + c.blockNumber();
    }
    return 0;
}

void EditBox::setCaret(int position) {
    QWidget* w = window_->control(id_);
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->setCursorPosition(position);
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c(box->document());
        const QString text = box->toPlainText();
        int shown = 0;
        // The reverse of caret(): i counts in the CR LF form, shown in the box's. For position 5
        // in "ab", break, "cd", i goes 1, 2, 4, 5 and shown ends at 4. A position between CR and
        // LF lands after the break, and one past the end stops at the end.
        for (int i = 0; i < position && shown < text.size(); ++shown) i += text[shown] == QLatin1Char('\n') ? 2 : 1;
        c.setPosition(shown);
        box->setTextCursor(c);
    }
}

void EditBox::setInputMethodEnabled(bool enabled) {
    window_->control(id_)->setAttribute(Qt::WA_InputMethodEnabled, enabled);
}

bool EditBox::inputMethodEnabled() const { return window_->control(id_)->testAttribute(Qt::WA_InputMethodEnabled); }

void EditBox::acceptOnlyUpTo(char16_t highest) {
    auto* edit = window_->item<QLineEdit>(id_);
    // The pattern must match the whole text, and its star lets the box be empty. A highest of 0x7e
    // is written as 007e; it must be at least 1 for the range to be valid. The edit is the
    // validator's parent and deletes it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{0001}-\\x{%1}]*").arg(int(highest), 4, 16, QLatin1Char('0'))), edit));
}

}  // namespace framework
