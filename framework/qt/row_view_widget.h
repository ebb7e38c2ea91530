// The Qt side of a row view (framework/row_view.h): a scroll area that draws the rows in
// sight from its source.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>

#include "framework/row_view.h"

namespace framework {

class RowViewWidget : public QAbstractScrollArea {
  public:
    explicit RowViewWidget(QWidget* parent);

    void setSource(const RowSource* source);
    void rowsChanged(bool anew = false);
    std::uint64_t topRow() const { return top_; }
    int rowsInSight() const;
    bool followsEnd() const { return follow_; }
    void scrollTo(std::uint64_t row);
    void scrollToEnd();
    std::pair<RowPoint, RowPoint> selection() const;
    void select(RowPoint from, RowPoint to);
    void selectAll();
    bool selectedText(std::u16string& out, std::size_t limit) const;
    // Ctrl+C goes to the dialog as this command, when set.
    void setCopyCommand(std::function<void()> copy) { copy_ = std::move(copy); }
    void setResizeCommand(std::function<void()> resized) { resized_ = std::move(resized); }
    void setKeySink(std::function<bool(const KeyPress&)> sink);
    void setRowFont(const RowFont& font, int zoom);
    RowFont rowFont() const;
    bool takesAllKeys() const { return static_cast<bool>(keySink_); }
    int columnsInSight() const;
    int rowHeight() const { return lineHeight_; }
    int characterWidth() const;
    void setArrivalNote(std::u16string note);
    bool showsArrivalNote() const { return !follow_ && count() > seen_ && !note_.isEmpty(); }
    void setProgressNote(std::u16string note);
    std::u16string progressNote() const { return progress_.toStdU16String(); }

  protected:
    bool event(QEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    static QString defaultFamily();
    void applyFont();
    std::uint64_t count() const { return source_ ? source_->rowCount() : 0; }
    std::uint64_t lastTop() const;
    void updateBars();
    RowPoint pointAt(QPoint at) const;
    void moveCaret(RowPoint to, bool extend);
    void keepCaretInSight();
    int columnX(const QString& row, std::size_t column) const;

    const RowSource* source_ = nullptr;
    QFont font_;
    RowFont chosen_;  // as set (empty: the view's own)
    int zoom_ = 0;    // points on top of it
    int points_ = 0;  // the size drawn
    int lineHeight_ = 1;
    std::uint64_t top_ = 0;
    std::uint64_t barScale_ = 1;  // rows a step of the scroll bar
    bool follow_ = true;
    bool settingBars_ = false;
    RowPoint anchor_, caret_;
    std::function<void()> copy_, resized_;
    std::function<bool(const KeyPress&)> keySink_;
    QString note_;
    QString progress_;           // the progress note, drawn while not empty
    std::uint64_t seen_ = 0;     // the rows there were when the view last followed the end
    int widest_ = 0;             // pixels: the widest row shown since the rows were all anew
    std::uint64_t counted_ = 0;  // the rows there were at the last change
};

}  // namespace framework
