#include "cdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "dialog_units.h"
#include "ui_thread.h"

namespace framework {

namespace {

QString textOf(const char* utf8) {
    return QString::fromUtf8(utf8).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

QString controlName(int controlId) { return QStringLiteral("control%1").arg(controlId); }

void DataExchange::text(int controlId, QString& member) {
    QWidget* w = dialog_.GetDlgItem(controlId);
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (save_)
            member = line->text();
        else if (line->text() != member)
            line->setText(member);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
        // The box's own line breaks are CR LF, as a multi-line edit control gives them.
        if (save_) {
            member = box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        } else {
            QString shown = member;
            shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (box->toPlainText() != shown) box->setPlainText(shown);
        }
    }
}

CDialog::CDialog(int templateId, QWidget* parent)
    : QDialog(parent), template_(res::dialogTemplate(templateId)) {
    UiDispatcher::instance();  // made here, on the user-interface thread
    setObjectName(QStringLiteral("dialog%1").arg(templateId));
    // A caption and no system menu: no close box, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

QWidget* CDialog::makeControl(const res::ControlTemplate& c, const QString& text) {
    QWidget* w = nullptr;
    switch (c.kind) {
        case res::ControlKind::PushButton: {
            auto* b = new QPushButton(text, this);
            b->setAutoDefault(false);
            if (c.style & res::kDefaultButton) {
                b->setDefault(true);
                defaultButton_ = c.id;
            }
            const int id = c.id;
            connect(b, &QPushButton::clicked, this, [this, id] { command(id); });
            w = b;
            break;
        }
        case res::ControlKind::Edit:
            if (c.style & res::kMultiLine) {
                auto* e = new QPlainTextEdit(this);
                e->setReadOnly(c.style & res::kReadOnly);
                e->setLineWrapMode(QPlainTextEdit::NoWrap);
                e->setTabChangesFocus(true);
                // Without "want return" the Enter key is the dialog's, not the box's.
                if (!(c.style & res::kWantReturn)) e->installEventFilter(this);
                w = e;
            } else {
                auto* e = new QLineEdit(this);
                e->setReadOnly(c.style & res::kReadOnly);
                if (c.style & res::kPassword) e->setEchoMode(QLineEdit::Password);
                if (c.style & res::kCenter) e->setAlignment(Qt::AlignCenter);
                w = e;
            }
            break;
        case res::ControlKind::Static: {
            auto* l = new QLabel(text, this);
            l->setAlignment(((c.style & res::kCenter) ? Qt::AlignHCenter : Qt::AlignLeft) |
                            Qt::AlignTop);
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
            t->setSelectionBehavior(QAbstractItemView::SelectItems);
            t->setColumnCount(0);
            t->setHeaderLabels({});
            t->header()->setStretchLastSection(false);
            t->setUniformRowHeights(true);
            w = t;
            break;
        }
        case res::ControlKind::ComboBox: {
            auto* cb = new QComboBox(this);
            cb->setEditable(false);
            w = cb;
            break;
        }
    }
    return w;
}

void CDialog::buildControls() {
    if (built_) return;
    built_ = true;
    setWindowTitle(QString::fromUtf8(template_.caption));
    const QFont font = dialogFont(template_.fontFace, template_.pointSize);
    setFont(font);
    const DialogUnits units(font);
    setFixedSize(units.toPixels(template_.width, template_.height));

    QWidget* previous = nullptr;
    for (const auto& c : template_.controls) {
        const QString text = textOf(c.text);
        QWidget* w = makeControl(c, text);
        QRect r = units.toPixels(c.x, c.y, c.width, c.height);
        // A drop-down list's template height is that of its opened list; closed, it is one
        // line high.
        if (c.kind == res::ControlKind::ComboBox) r.setHeight(w->sizeHint().height());
        // The templates were drawn for a narrower face than this system's; a text that
        // would be clipped gets the room it needs, within the dialog.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const int needed =
                label->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), 0, text).width() + 2;
            if (needed > r.width()) {
                const int grow = std::min(needed, width()) - r.width();
                r.setWidth(r.width() + grow);
                if (c.style & res::kCenter) r.translate(-grow / 2, 0);
                r.moveLeft(std::clamp(r.left(), 0, width() - r.width()));
            }
        }
        w->setGeometry(r);
        w->setFocusPolicy((c.style & res::kTabStop) ? Qt::StrongFocus : Qt::NoFocus);
        if (c.kind == res::ControlKind::GroupBox) w->lower();
        if (c.id != -1) controls_[c.id] = w;
        w->setObjectName(controlName(c.id));
        if (previous && (c.style & res::kTabStop)) setTabOrder(previous, w);
        if (c.style & res::kTabStop) previous = w;
    }
}

int CDialog::DoModal() {
    buildControls();
    running_ = true;
    endedDuringInit_ = false;
    initialising_ = true;
    const bool focusChosen = OnInitDialog();
    initialising_ = false;
    if (endedDuringInit_) {
        running_ = false;
        return endCode_;
    }
    if (focusChosen) {
        // The first control in tab order that takes the focus gets it.
        for (const auto& c : template_.controls) {
            QWidget* w = c.id != -1 ? controls_[c.id] : nullptr;
            if (w && (c.style & res::kTabStop) && w->isEnabled()) {
                w->setFocus();
                break;
            }
        }
    }
    const int code = exec();
    running_ = false;
    return code;
}

void CDialog::EndDialog(int code) {
    if (!running_) {
        if (isVisible()) hide();
        return;
    }
    endCode_ = code;
    if (initialising_)
        endedDuringInit_ = true;
    else
        done(code);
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

QWidget* CDialog::GetDlgItem(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CDialog::EnableItem(int id, bool enable) {
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

void CDialog::PostMessage(int message) {
    UiDispatcher::instance().post(this, [this, message] {
        auto it = messages_.find(message);
        if (it != messages_.end()) it->second();
    });
}

CDialog::~CDialog() { UiDispatcher::instance().forget(this); }

void CDialog::OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::command(int id) {
    auto it = commands_.find(id);
    if (it != commands_.end())
        it->second();
    else if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void CDialog::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return QDialog::keyPressEvent(e);
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A push button with the focus is pressed; elsewhere the default button's
            // command runs, which is OK when no button is the default.
            if (auto* b = qobject_cast<QAbstractButton*>(focusWidget()); b && b->isEnabled())
                b->click();
            else
                command(defaultButton_);
            return;
        case Qt::Key_Escape:
            command(IDCANCEL);
            return;
        default:
            QDialog::keyPressEvent(e);
    }
}

bool CDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            command(defaultButton_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CDialog::closeEvent(QCloseEvent* e) {
    // The window system's close request is the Cancel command; the dialog ends through it.
    e->ignore();
    if (running_) command(IDCANCEL);
}

}  // namespace framework
