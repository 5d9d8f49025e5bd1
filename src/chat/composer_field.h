#pragma once
#include <QTextEdit>

namespace tavlen {

// The composer's text field: plain text with no box of its own, growing
// from one to nine lines and scrolling inside beyond that. Return asks to
// send (`submit`) and never inserts a line break itself; Shift+Return and
// Alt+Return insert one.
class ComposerField : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 9;
    static constexpr qreal kLineGap = 4;
    static constexpr qreal kNarrowText = 16, kWideText = 15;

    explicit ComposerField(QWidget* parent = nullptr);

    void setTextSize(qreal size);
    // The most lines the field grows to before it scrolls (kMaxLines unless set).
    void setMaxLines(int lines);
    qreal textSize() const { return size_; }
    // Replaces the text and puts the caret at its end.
    void setDraft(const QString& text);
    QString draft() const { return toPlainText(); }
    // Lines the field shows now (1…9) and its height for them.
    int visibleLines() const;
    int fieldHeight() const;
    // An input method's composition is open in the field.
    bool composing() const;

Q_SIGNALS:
    void submit();
    void edited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void restyle();
    void applyLineGap();
    void fit();
    qreal lineHeight() const;

    qreal size_ = kWideText;
    int maxLines_ = kMaxLines;
    bool applying_ = false;
};

}  // namespace tavlen
