/*
 * Builds a dialog's window from its template and carries what the user does to the CDialog; the
 * CDialog methods further down go the other way, from dialog code to the widgets. The constructor
 * makes no controls: buildControls does, at the first runModal or showModeless, so looking up a
 * control by id has to wait until then. Clicks, edits, timers and keys end in calls on dialog_,
 * and the window goes away through endModal. controls_ maps ids to widgets for all lookups, while
 * templateRects_ and templateSize_ keep the starting layout from which a resizable dialog is laid
 * out again.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <limits>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "dialog_units.h"
#include "dialog_window.h"
#include "row_view_widget.h"
#include "framework/toolkit.h"
#include "framework/ui_thread.h"
#include "res/vxnl48_icon.xpm"

namespace framework {

QString controlName(int controlId) { return QStringLiteral("control%1").arg(controlId); }

// Called from CDialog's own constructor, so the dialog is only referred to here and nothing is
// asked of it yet. Both references must stay valid as long as the window.
DialogWindow::DialogWindow(CDialog& dialog, const res::DialogTemplate& t, QWidget* parent)
    : QDialog(parent), dialog_(dialog), template_(t) {
    setObjectName(QStringLiteral("dialog%1").arg(t.id));
    // A caption and no system menu: no close box, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

namespace {

// A drop-down list that tells its dialog before it opens.
class DropDownBox : public QComboBox {
  public:
    DropDownBox(QWidget* parent, std::function<void()> opening) : QComboBox(parent), opening_(std::move(opening)) {}
    // The callback runs first, so items it adds are in the list when the base class measures and
    // opens the popup.
    void showPopup() override {
        opening_();
        QComboBox::showPopup();
    }

  private:
    std::function<void()> opening_;
};

}  // namespace

// Makes the widget of one template entry and wires its signals to the dialog by id; place, focus
// policy and visibility are left to buildControls. The window is the parent and so owns the
// widget. Edits, lists and combo boxes ignore the text and start empty.
QWidget* DialogWindow::makeControl(const res::ControlTemplate& c, const QString& text) {
    QWidget* w = nullptr;
    const int id = c.id;
    switch (c.kind) {
        case res::ControlKind::PushButton: {
            auto* b = new QPushButton(text, this);
            // In a QDialog a push button is auto-default unless told otherwise and would take over
            // the default role as the focus reaches it.
            b->setAutoDefault(false);
            if (c.style & res::kDefaultButton) {
                b->setDefault(true);
                // keyPressEvent and eventFilter run this id for Enter. If a template marks two
                // buttons, the later one wins.
                defaultButton_ = c.id;
            }
            connect(b, &QPushButton::clicked, this, [this, id] { dialog_.command(id); });
            w = b;
            break;
        }
        case res::ControlKind::Edit:
            if (c.style & res::kMultiLine) {
                auto* e = new QPlainTextEdit(this);
                e->setReadOnly(c.style & res::kReadOnly);
                e->setLineWrapMode(QPlainTextEdit::NoWrap);
                // Otherwise Tab would type a tab character and the keyboard could not leave the
                // box.
                e->setTabChangesFocus(true);
                // Without "want return" the Enter key is the dialog's, not the box's.
                if (!(c.style & res::kWantReturn)) {
                    e->installEventFilter(this);
                    enterToDialog_.insert(e);
                }
                w = e;
            } else {
                auto* e = new QLineEdit(this);
                // textChanged fires for text set by code as well as for typing, so a handler that
                // writes a different text to the same box is called again.
                connect(e, &QLineEdit::textChanged, this, [this, id] { dialog_.textChanged(id); });
                e->setReadOnly(c.style & res::kReadOnly);
                // A password box keeps Qt's own length limit; the others have it lifted so that
                // long text is not cut.
                if (c.style & res::kPassword)
                    e->setEchoMode(QLineEdit::Password);
                else
                    e->setMaxLength(std::numeric_limits<int>::max());  // not the toolkit's 32,767
                if (c.style & res::kCenter) e->setAlignment(Qt::AlignCenter);
                w = e;
            }
            break;
        case res::ControlKind::Static: {
            auto* l = new QLabel(text, this);
            // QLabel centres its text vertically by default; AlignTop starts it at the template's
            // y whatever the height.
            l->setAlignment(((c.style & res::kCenter) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
            l->setWordWrap(true);
            w = l;
            break;
        }
        case res::ControlKind::GroupBox: {
            auto* g = new QGroupBox(text, this);
            // A frame drawn behind the controls it surrounds, never in their way.
            g->setAttribute(Qt::WA_TransparentForMouseEvents);
            w = g;
            break;
        }
        case res::ControlKind::ListView: {
            auto* t = new QTreeWidget(this);
            t->setRootIsDecorated(false);
            t->setSelectionMode(QAbstractItemView::ExtendedSelection);
            t->setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row selection
            // A new QTreeWidget comes with one column and a header for it. With both cleared, the
            // list is empty until columns are added.
            t->setColumnCount(0);
            t->setHeaderLabels({});
            t->header()->setStretchLastSection(false);
            t->header()->setSectionResizeMode(QHeaderView::Interactive);
            // Qt then measures one row and uses its height for the rest, which keeps long lists
            // quick but requires rows of equal height.
            t->setUniformRowHeights(true);
            connect(t, &QTreeWidget::itemSelectionChanged, this, [this, id] { dialog_.selectionChanged(id); });
            // The dialog is told a row number, not an item. indexOfTopLevelItem gives -1 for an
            // item nested under another, so rows have to be top-level items.
            connect(t, &QTreeWidget::itemDoubleClicked, this,
                    [this, id, t](QTreeWidgetItem* item) { dialog_.rowActivated(id, t->indexOfTopLevelItem(item)); });
            w = t;
            break;
        }
        case res::ControlKind::RowView:
            w = new RowViewWidget(this);
            break;
        case res::ControlKind::CheckBox: {
            auto* b = new QCheckBox(text, this);
            // clicked, not toggled: setChecked emits no clicked signal, so CheckDlgButton can set
            // the box without running its command.
            connect(b, &QCheckBox::clicked, this, [this, id] { dialog_.command(id); });
            w = b;
            break;
        }
        case res::ControlKind::ComboBox: {
            auto* cb = new DropDownBox(this, [this, id] { dialog_.dropDownOpening(id); });
            // Without this style the user can only pick from the list, not type.
            cb->setEditable(c.style & res::kDropDown);
            w = cb;
            break;
        }
    }
    return w;
}

// Works once: a dialog run a second time keeps its widgets and what they hold. The font comes
// before everything measured in it, and the window's size before the controls, since static texts
// are widened with regard to the window's width.
void DialogWindow::buildControls() {
    if (built_) return;
    built_ = true;
    setWindowTitle(QString::fromUtf8(template_.caption));
    const QFont font = dialogFont(template_.fontFace, template_.pointSize);
    setFont(font);
    const DialogUnits units(font);
    // With base units of 6 by 12, a template of 200 by 100 units gives 300 by 150 pixels. layOut
    // measures growth from this size, so it is set before any resize.
    templateSize_ = units.toPixels(template_.width, template_.height);
    if (dialog_.resizable()) {
        // Changing the flags hides a window that is on screen, so it is done before the first
        // show.
        setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
        setMinimumSize(templateSize_);
        resize(templateSize_);
    } else {
        setFixedSize(templateSize_);
    }

    // The last tab stop made so far. Linking each new stop to it makes Tab follow the template's
    // order, passing over controls that are no stops.
    QWidget* previous = nullptr;
    for (const auto& c : template_.controls) {
        const QString text = QString::fromUtf8(c.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QWidget* w = makeControl(c, text);
        QRect r = units.toPixels(c.x, c.y, c.width, c.height);
        // A drop-down list's template height is that of its opened list; closed, it is one
        // line high.
        if (c.kind == res::ControlKind::ComboBox) r.setHeight(w->sizeHint().height());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // The width of the widest line when nothing wraps, measured in a box far larger than a
            // text needs, plus 2 pixels of slack.
            const int needed = label->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), 0, text).width() + 2;
            const Span s = widenedStaticText({r.left(), r.width()}, needed, c.style & res::kCenter, width());
            // setLeft keeps the right edge and so changes the width: moving left from 10 to 5
            // makes a width of 50 into 55. The width therefore has to be set after it.
            r.setLeft(s.left);
            r.setWidth(s.width);
        }
        w->setGeometry(r);
        if (dialog_.hasContextMenu(c.id)) {
            w->setContextMenuPolicy(Qt::CustomContextMenu);
            // The signal's point is in the widget's coordinates, while a menu opens at a point of
            // the screen.
            connect(w, &QWidget::customContextMenuRequested, this,
                    [this, id = c.id, w](QPoint at) { popUpMenu(id, w->mapToGlobal(at)); });
            w->installEventFilter(this);  // Shift+F10
        }
        w->installEventFilter(this);  // the dialog's keys (onKey) come first
        // A control without the tab stop style does not take the focus by a click either. This
        // also replaces a policy the widget set in its own constructor, as RowViewWidget does.
        w->setFocusPolicy((c.style & res::kTabStop) ? Qt::StrongFocus : Qt::NoFocus);
        // Siblings stack in the order they are made, so a group box listed after its contents
        // would otherwise cover them.
        if (c.kind == res::ControlKind::GroupBox) w->lower();
        if (c.style & res::kHidden) w->hide();
        // Controls with id -1 share it and would overwrite one another in the map. They stay out,
        // so they cannot be looked up and do not move when the window is resized.
        if (c.id != -1) controls_[c.id] = w;
        // The rectangle as adjusted above, with the combo box's closed height and the widened
        // text, is what later layouts start from.
        if (c.id != -1 && dialog_.resizable()) templateRects_[c.id] = r;
        w->setObjectName(controlName(c.id));
        if (previous && (c.style & res::kTabStop)) setTabOrder(previous, w);
        if (c.style & res::kTabStop) previous = w;
    }
    // For a dialog of fixed size templateRects_ is empty, and measureBands gets an empty map.
    std::map<int, CDialog::Rect> rects;
    for (const auto& [id, r] : templateRects_) rects[id] = {r.x(), r.y(), r.width(), r.height()};
    dialog_.measureBands(rects);
}

// Returns the code that ended the dialog. If startRun says it ended while initialising, the window
// is not shown and the code comes from endCode; otherwise it is the one endModal gave to done.
int DialogWindow::runModal() {
    buildControls();
    // Covers the initialisation as well as exec, and ends on the early return too.
    ModalRun run(&dialog_);
    bool focusChosen = false;
    if (!dialog_.startRun(focusChosen)) return dialog_.endCode();
    // When startRun leaves this false, the focus stays where the initialisation put it.
    if (focusChosen) focusFirstControl();
    // The run holds its owner (and the owner's owners) only: the windows made by Create
    // and the other windows of the program go on taking input.
    setWindowModality(Qt::WindowModal);
    // exec makes a window application-modal unless a modality was chosen beforehand, hence the
    // order.
    return exec();
}

// The first control in tab order that takes the focus gets it.
void DialogWindow::focusFirstControl() {
    for (const auto& c : template_.controls) {
        QWidget* w = c.id != -1 ? controls_[c.id] : nullptr;
        // An id of -1 has no entry and is passed over like a disabled control. If none qualifies,
        // the focus stays as it is.
        if (w && (c.style & res::kTabStop) && w->isEnabled()) {
            w->setFocus();
            return;
        }
    }
}

bool DialogWindow::showModeless() {
    buildControls();
    bool focusChosen = false;
    if (!dialog_.startRun(focusChosen)) return false;
    // A window of its own, owned by no other: no modal run of another window holds it.
    setParent(nullptr, windowFlags());
    // An earlier runModal may have left the window modal. setParent above hides the window, so
    // show must come after both.
    setModal(false);
    show();
    if (focusChosen) focusFirstControl();
    return true;
}

// Ends the window in whichever state it is: shown by Create, inside exec, or merely visible. While
// the dialog initialises none of the three applies and nothing happens here; runModal and
// showModeless learn of the end from startRun.
void DialogWindow::endModal(int code) {
    if (dialog_.shownInRun() && dialog_.isModeless()) {
        hide();
        // Comes last, with the window already hidden: no member is touched after the dialog is
        // told of its end.
        dialog_.modelessEnded();
    } else if (dialog_.shownInRun()) {
        done(code);
    } else if (isVisible()) {  // not in a modal run; while it initialises it is not shown yet
        hide();
    }
}

// Does not return null: an unknown id goes to requireControl, and the dereference below relies on
// that call not coming back. item, by contrast, gives null when the control is of another class.
QWidget* DialogWindow::control(int id) const {
    auto it = controls_.find(id);
    if (it == controls_.end()) dialog_.requireControl(id);  // does not return
    return it->second;
}

// An id of 0 switches the command off again, since eventFilter skips entries of 0.
void DialogWindow::setReturnCommand(QWidget* box, int id) {
    returnCommands_[box] = id;
    box->installEventFilter(this);  // once: Qt filters an object once however often installed
}

// One timer for each id, made at first use. It repeats until disarmTimer; arming it again restarts
// it with the new interval.
void DialogWindow::armTimer(int id, int ms) {
    // A reference into the map: a new id gets a null pointer there, and the assignment below
    // stores the timer in it.
    QTimer*& t = timers_[id];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] { dialog_.timer(id); });
    }
    t->start(ms);
}

// The timer is stopped but kept for the next armTimer; an id that was never armed is ignored.
void DialogWindow::disarmTimer(int id) {
    if (auto it = timers_.find(id); it != timers_.end()) it->second->stop();
}

void DialogWindow::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    layOut();
}

// Places each control from its template rectangle, not from where it is now, so repeated resizing
// adds up no error.
void DialogWindow::layOut() {
    const int dx = std::max(0, width() - templateSize_.width());
    // The height of shown bands is not growth. With a template 200 high, a window of 260 and bands
    // of 30, dy is 30. A window smaller than the template counts as no growth.
    const int dy = std::max(0, height() - templateSize_.height() - dialog_.shownBandsHeight());
    for (const auto& [id, r] : templateRects_) {
        const CDialog::Rect to = dialog_.anchored(id, {r.x(), r.y(), r.width(), r.height()}, dx, dy);
        controls_[id]->setGeometry(to.x, to.y, to.width, to.height);
    }
}

// taller is negative when a band hides. The target height is worked out first because
// setMinimumSize may enlarge the window at once: at a height of 200 a band of 30 makes it 230, and
// adding 30 to that would give 260.
void DialogWindow::bandsChanged(int taller) {
    const int height = this->height() + taller;  // before the smallest size may change it
    setMinimumSize(templateSize_.width(), templateSize_.height() + dialog_.shownBandsHeight());
    if (!isMaximized() && !isFullScreen()) resize(width(), height);
    // Qt sends no resize event when the size stays the same, as in a maximised window or one the
    // new minimum has already enlarged.
    layOut();
}

namespace {

// A key of the dialog's (onKey) as Qt names it; false for the keys it has no name for.
bool dialogKey(const QKeyEvent* e, Key& key, unsigned& modifiers) {
    static const std::pair<int, Key> keys[] = {
        {Qt::Key_Return, Key::Return}, {Qt::Key_Enter, Key::Return},  {Qt::Key_Escape, Key::Escape},
        {Qt::Key_F, Key::F},           {Qt::Key_F3, Key::F3},         {Qt::Key_A, Key::A},
        {Qt::Key_C, Key::C},           {Qt::Key_T, Key::T},           {Qt::Key_Up, Key::Up},
        {Qt::Key_Down, Key::Down},     {Qt::Key_PageUp, Key::PageUp}, {Qt::Key_PageDown, Key::PageDown},
        {Qt::Key_Home, Key::Home},     {Qt::Key_End, Key::End},       {Qt::Key_F1, Key::F1},
        {Qt::Key_F2, Key::F2},         {Qt::Key_F4, Key::F4},         {Qt::Key_F5, Key::F5},
        {Qt::Key_F6, Key::F6},         {Qt::Key_F7, Key::F7},         {Qt::Key_F8, Key::F8},
        {Qt::Key_F9, Key::F9},         {Qt::Key_F10, Key::F10},       {Qt::Key_F11, Key::F11},
        {Qt::Key_F12, Key::F12}};
    // With Alt or another modifier the key is not the dialog's, which leaves Alt combinations to
    // Qt. The keypad flag is let through because the keypad's Enter carries it.
    if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier)) return false;
    modifiers =
        ((e->modifiers() & Qt::ControlModifier) ? kCtrl : 0u) | ((e->modifiers() & Qt::ShiftModifier) ? kShift : 0u);
    for (const auto& [qt, k] : keys)
        if (e->key() == qt) {
            key = k;
            return true;
        }
    return false;
}

}  // namespace

// Gets the keys the focused control did not use. eventFilter has already offered those to the
// dialog, so keyPressed can be asked twice about one key press.
void DialogWindow::keyPressEvent(QKeyEvent* e) {
    Key key{};
    unsigned modifiers = 0;
    if (dialogKey(e, key, modifiers) && dialog_.keyPressed(key, modifiers)) return;
    // Ctrl or Alt with Enter or Escape is left to QDialog; Shift changes nothing below.
    if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return QDialog::keyPressEvent(e);
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A push button with the focus is pressed; elsewhere the default button's
            // command runs, which is OK when no button is the default.
            if (auto* b = qobject_cast<QAbstractButton*>(focusWidget()); b && b->isEnabled())
                b->click();
            else
                dialog_.command(defaultButton_);
            return;
        case Qt::Key_Escape:
            dialog_.command(IDCANCEL);
            return;
        default:
            QDialog::keyPressEvent(e);
    }
}

namespace {

// Builds the menu level by level. The submenu test comes first, as an item with a submenu may have
// id 0, which without one means a separator.
void addItems(QMenu& menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (!item.submenu.empty()) {
            addItems(*menu.addMenu(qtext(item.text)), item.submenu);
        } else if (item.id == 0) {
            menu.addSeparator();
        } else {
            QAction* a = menu.addAction(qtext(item.shownText()));
            // popUpMenu reads the chosen command back from here.
            a->setData(item.id);
            a->setEnabled(item.enabled);
            if (item.checked) {
                // Qt ignores setChecked on an action that is not checkable, so this order is
                // needed.
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
    }
}

}  // namespace

// A submenu is a popup of its own; after it closes, the menu beneath becomes the active one and
// goes in the next round.
void closeOpenMenu() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The dialog supplies the items and the callback shows them. exec waits until the menu closes and
// gives null if it was dismissed; the 0 returned for that is no command's id, as addItems makes
// such items separators.
void DialogWindow::popUpMenu(int id, QPoint at) {
    dialog_.contextMenu(id, [&](const std::vector<MenuItem>& items) {
        QMenu menu(this);
        addItems(menu, items);
        QAction* chosen = menu.exec(at);
        return chosen ? chosen->data().toInt() : 0;
    });
}

// Returning true keeps the event from the control. The order decides who gets a key: a view that
// takes all keys, then the dialog's own keys, the menu key, the box's Enter command and last the
// default button.
bool DialogWindow::eventFilter(QObject* watched, QEvent* e) {
    // A view whose keys are the program's (a device's terminal) takes them all itself.
    if (auto* view = dynamic_cast<RowViewWidget*>(watched); view && view->takesAllKeys()) return false;
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        auto* w = qobject_cast<QWidget*>(watched);
        Key dk{};
        unsigned modifiers = 0;
        if (dialogKey(key, dk, modifiers) && dialog_.keyPressed(dk, modifiers)) return true;
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier && w &&
            w->contextMenuPolicy() == Qt::CustomContextMenu) {
            const auto* box = qobject_cast<QPlainTextEdit*>(w);
            // Sends the signal a right click would, so the same popUpMenu runs. In a text box the
            // menu opens under the caret, elsewhere at the widget's top left corner.
            emit w->customContextMenuRequested(box ? box->cursorRect().bottomLeft() : QPoint(0, 0));
            return true;
        }
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        // An entry of 0 counts as none, and Enter goes on to the checks below.
        if (auto it = returnCommands_.find(watched); enter && it != returnCommands_.end() && it->second != 0) {
            if (key->modifiers() & Qt::ControlModifier) {
                // With Enter taken for the command, Ctrl+Enter is the way to type a line break. In
                // a single-line box it is swallowed.
                if (auto* box = qobject_cast<QPlainTextEdit*>(watched)) box->insertPlainText(QStringLiteral("\n"));
            } else {
                dialog_.command(it->second);
            }
            return true;
        }
        // Enter alone goes to the default button; with Shift, Ctrl or Alt it stays with the box.
        if (enterToDialog_.count(watched) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            dialog_.command(defaultButton_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void DialogWindow::closeEvent(QCloseEvent* e) {
    // The window system's close request is the Cancel command; the dialog ends through it.
    e->ignore();
    // Outside a run there is nothing to cancel, and the request is dropped.
    if (dialog_.shownInRun()) dialog_.command(IDCANCEL);
}

// CDialog's toolkit side.

CDialog::CDialog(int templateId, CDialog* parent) : template_(res::dialogTemplate(templateId)), parent_(parent) {
    startUiThreadCalls();  // made here, on the user-interface thread
    window_ = std::make_unique<DialogWindow>(*this, template_, parent ? parent->window_.get() : nullptr);
}

CDialog::~CDialog() {
    ended_ = nullptr;  // a window made by Create that is still open goes; its end is not told
    forgetUiThreadCalls(this);
    // The window refers back to this dialog, so it is destroyed here while the dialog's other
    // members still exist.
    window_.reset();
}

int CDialog::DoModal() { return window_->runModal(); }

// The mode and the callback are set before the window starts, because the dialog may look at them
// while it initialises. When it ends there, both are taken back, so a later DoModal is not
// mistaken for a modeless run.
bool CDialog::Create(std::function<void(int)> ended) {
    modeless_ = true;
    ended_ = std::move(ended);
    if (window_->showModeless()) return true;
    modeless_ = false;
    ended_ = nullptr;
    return false;
}
void CDialog::endWindow(int code) { window_->endModal(code); }

void CDialog::EnableItem(int id, bool enable) {
    if (QWidget* w = window_->control(id)) w->setEnabled(enable);
}

bool CDialog::IsItemEnabled(int id) const {
    QWidget* w = window_->control(id);
    return w && w->isEnabled();
}

void CDialog::ShowItem(int id, bool show) { window_->control(id)->setVisible(show); }

void CDialog::bandsChanged(int taller) { window_->bandsChanged(taller); }

// False for a control whose window is not on screen, even if the control itself is not hidden,
// since Qt counts the ancestors. During initialisation this does not tell what ShowItem set.
bool CDialog::IsItemVisible(int id) const { return window_->control(id)->isVisible(); }

// Acts on static texts, push buttons and check boxes; other kinds are left unchanged. GetItemText
// likewise gives an empty string for them.
void CDialog::SetItemText(int id, std::u16string_view text) {
    QWidget* w = window_->control(id);
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(qtext(text));
    if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(qtext(text));
}

std::u16string CDialog::GetItemText(int id) const {
    QWidget* w = window_->control(id);
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdU16String();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdU16String();
    return {};
}

bool CDialog::IsDlgButtonChecked(int id) const {
    auto* b = window_->item<QAbstractButton>(id);
    return b && b->isChecked();
}

// Qt ignores this for a button that is not checkable, such as a plain push button.
void CDialog::CheckDlgButton(int id, bool checked) {
    if (auto* b = window_->item<QAbstractButton>(id)) b->setChecked(checked);
}

bool CDialog::HasFocus(int id) const { return window_->control(id)->hasFocus(); }

void CDialog::GotoDlgCtrl(int id) {
    QWidget* w = window_->control(id);
    w->setFocus(Qt::TabFocusReason);
    // Typing then replaces the old text of a single-line box.
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
}

void CDialog::SetWindowText(std::u16string_view text) { window_->setWindowTitle(qtext(text)); }
std::u16string CDialog::GetWindowText() const { return window_->windowTitle().toStdU16String(); }
bool CDialog::IsWindowVisible() const { return window_->isVisible(); }

namespace {

// The modal window shown over `w` (a prompt, a progress dialog, a message box, a file
// dialog: one whose owners include w), the innermost when one waits on another; null when
// none is.
QWidget* modalOver(QWidget* w) {
    QWidget* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Qt lists hidden windows as well, so visibility has to be tested.
        if (top == w || !top->isVisible() || top->windowModality() == Qt::NonModal) continue;
        for (QWidget* owner = top->parentWidget(); owner; owner = owner->parentWidget())
            if (owner == w) {
                found = top;
                break;
            }
        if (found) break;
    }
    if (!found) return nullptr;
    // Looks for a window over the one just found: for a message box owned by a prompt owned by w,
    // the result is the message box. Each step goes further down the chain of owners, so the
    // search ends.
    QWidget* inner = modalOver(found);
    return inner ? inner : found;
}

}  // namespace

bool CDialog::IsWaitingOnDialog() const { return modalOver(window_.get()) != nullptr; }

void CDialog::BringToFront() {
    // Clears only the minimised state, so a maximised window comes back maximised.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->raise();
    // The window the user has to answer first: the modal one over this window (a prompt,
    // a progress dialog, a message box), or this window itself.
    QWidget* front = modalOver(window_.get());
    if (!front) front = window_.get();
    // Raised after its owner, so it ends up on top.
    front->raise();
    front->activateWindow();
}

CDialog::Rect CDialog::GetWindowRect() const {
    const QRect r = window_->frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

void CDialog::MoveWindow(Rect r) {
    // Qt sizes the client area; the frame takes the rest.
    const QRect frame = window_->frameGeometry(), client = window_->geometry();
    // With a frame of 316 by 239 around a client area of 300 by 200, asking for 416 by 339 resizes
    // the client area to 400 by 300. move needs no such correction, as it places the frame's
    // corner.
    window_->resize(r.width - (frame.width() - client.width()), r.height - (frame.height() - client.height()));
    window_->move(r.x, r.y);
}

// Adds the frame to the smallest client size, so the result compares directly with the sizes of
// GetWindowRect and MoveWindow. The position is always 0.
CDialog::Rect CDialog::smallestWindowSize() const {
    const QRect frame = window_->frameGeometry(), client = window_->geometry();
    const QSize least = window_->minimumSize();
    return {0, 0, least.width() + frame.width() - client.width(), least.height() + frame.height() - client.height()};
}

CDialog::Rect CDialog::workArea() const {
    const QScreen* screen = window_->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    // The available part leaves out taskbars and the like. The fixed size serves when Qt reports
    // no screen at all.
    const QRect r = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return {r.x(), r.y(), r.width(), r.height()};
}

void CDialog::SetProgramIcon() { window_->setWindowIcon(QIcon(QPixmap(vxnl48_icon))); }
void CDialog::SetTimer(int id, int ms) { window_->armTimer(id, ms); }
void CDialog::KillTimer(int id) { window_->disarmTimer(id); }

}  // namespace framework
