#pragma once
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "design/a11y.h"
#include "design/shell_button.h"
#include "design/t.h"

class QTextLayout;

namespace tavlen {

// One stretch of text in its own style, inside a line of several.
struct TextRun {
    QString text;
    Color color = T::fg;
    qreal opacity = 1;
    bool bold = false;
    bool mono = false;
    bool underline = false;
    bool dotted = false;  // the underline dotted
};

// Plain text of several styled runs, wrapping at the width it gets. Text is
// laid out as plain characters, never read as markup.
class RunsText : public QWidget, public ReaderText {
public:
    RunsText(QList<TextRun> runs, const QFont& base, QWidget* parent = nullptr);
    void setRuns(QList<TextRun> runs);
    QString text() const;
    QString readerText() const override { return text(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

    static qreal measure(const QList<TextRun>& runs, const QFont& base, qreal width);
    static qreal naturalWidth(const QList<TextRun>& runs, const QFont& base);
    static void paint(QPainter& p, const QRectF& r, const QList<TextRun>& runs, const QFont& base);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<TextRun> runs_;
    QFont base_;
};

// The same text as a flat link: the whole text is one button.
class RunsButton : public ShellButton {
    Q_OBJECT
public:
    RunsButton(QList<TextRun> runs, const QFont& base, QWidget* parent = nullptr);
    void setRuns(QList<TextRun> runs);
    void setAccessibleExpanded(std::optional<bool> v) { expanded_ = v; }
    std::optional<bool> accessibleExpanded() const override { return expanded_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<TextRun> runs_;
    QFont base_;
    std::optional<bool> expanded_;
};

}  // namespace tavlen
