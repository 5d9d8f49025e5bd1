#include "chat/composer_field.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

ComposerField::ComposerField(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    setPlaceholderText(QStringLiteral("Опишите задачу…"));
    // Read out by what it asks for; the draft is its value.
    setAccessibleName(placeholderText());
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Files dropped on the field belong to the composer around it.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (applying_) return;
        // Pasted or dropped text brings blocks of its own format: every line
        // gets the gap however it arrived.
        applyLineGap();
        fit();
        Q_EMIT edited(toPlainText());
    });
    connect(&Theme::instance(), &Theme::changed, this, &ComposerField::restyle);
    restyle();
}

void ComposerField::restyle() {
    QPalette p = Theme::palette();
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, Qt::transparent);
        p.setColor(g, QPalette::Window, Qt::transparent);
        p.setColor(g, QPalette::Text, T::fg());
        p.setColor(g, QPalette::PlaceholderText, T::muted());
    }
    setPalette(p);
    const QFont f = Font::inter(size_);
    setFont(f);
    document()->setDefaultFont(f);
    applyLineGap();
    fit();
}

void ComposerField::setMaxLines(int lines) {
    maxLines_ = std::max(1, lines);
    fit();
}

void ComposerField::setTextSize(qreal size) {
    if (size_ == size) return;
    size_ = size;
    restyle();
}

// Only blocks without the gap are touched, inside the edit that made them,
// so typing stays cheap and one undo takes the paste and its format back.
void ComposerField::applyLineGap() {
    QTextBlockFormat fmt;
    fmt.setLineHeight(kLineGap, QTextBlockFormat::LineDistanceHeight);
    applying_ = true;
    QTextCursor c(document());
    bool joined = false;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat now = b.blockFormat();
        if (now.lineHeightType() == QTextBlockFormat::LineDistanceHeight && now.lineHeight() == kLineGap) continue;
        if (!joined) {
            c.joinPreviousEditBlock();
            joined = true;
        }
        c.setPosition(b.position());
        c.mergeBlockFormat(fmt);
    }
    if (joined) c.endEditBlock();
    applying_ = false;
}

void ComposerField::setDraft(const QString& text) {
    if (toPlainText() == text) return;
    applying_ = true;
    setPlainText(text);
    applying_ = false;
    applyLineGap();
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
    fit();
}

bool ComposerField::composing() const {
    const QTextLayout* layout = textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

qreal ComposerField::lineHeight() const {
    return QFontMetricsF(font()).lineSpacing() + kLineGap;
}

int ComposerField::visibleLines() const {
    const qreal h = document()->size().height();
    const int lines = int(std::lround(h / lineHeight()));
    return std::clamp(lines, 1, maxLines_);
}

int ComposerField::fieldHeight() const {
    const qreal h = document()->size().height();
    const qreal one = lineHeight();
    return int(std::ceil(std::clamp(h, one, one * maxLines_)));
}

void ComposerField::fit() {
    document()->setTextWidth(viewport()->width());
    const int h = fieldHeight();
    if (h != height()) setFixedHeight(h);
    ensureCursorVisible();
}

void ComposerField::resizeEvent(QResizeEvent* e) {
    QTextEdit::resizeEvent(e);
    fit();
}

void ComposerField::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // A held key sends once; its repeats are the field's own.
        if (e->isAutoRepeat()) return QTextEdit::keyPressEvent(e);
        // A Return that ends an input method's composition is the method's.
        if (composing()) {
            e->accept();
            return;
        }
        if (e->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) {
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
            return;
        }
        // Plain, Control or Meta Return sends; the key never breaks a line.
        Q_EMIT submit();
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

}  // namespace tavlen
