/*
 * Shows styled text runs as one wrapped paragraph flow by building a QTextDocument on demand.
 * Measuring and painting use the same builder, so the height reported for a width matches what is
 * drawn at it. No document is kept between calls.
 */
#include "extensions/ext_runs.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <cmath>
#include <memory>

#include "design/drawn_text.h"

namespace tavlen {

namespace {

std::unique_ptr<QTextDocument> runsDocument(const QList<ExtRuns::Run>& runs, const QFont& font, qreal width) {
    auto doc = std::make_unique<QTextDocument>();
    // QTextDocument has a margin by default, which would indent the text and add to the measured
    // height.
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font);
    doc->setTextWidth(width);
    QTextCursor c(doc.get());
    for (const ExtRuns::Run& r : runs) {
        QTextCharFormat f;
        // A run's own font takes precedence over the widget's.
        f.setFont(r.font.value_or(font));
        f.setForeground(QColor(r.color));
        f.setFontUnderline(r.underline);
        c.insertText(r.text, f);
    }
    return doc;
}

}  // namespace

ExtRuns::ExtRuns(QList<Run> runs, const QFont& font, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), font_(font) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    A11y::mark(this, QAccessible::StaticText);
}

QString ExtRuns::plainText() const {
    QString out;
    for (const Run& r : runs_) out += r.text;
    return out;
}

int ExtRuns::heightForWidth(int w) const {
    // The width is held to at least 1 because a text width of -1 turns wrapping off in
    // QTextDocument.
    return int(std::ceil(runsDocument(runs_, font_, qMax(1, w))->size().height()));
}

QSize ExtRuns::sizeHint() const {
    return QSize(300, heightForWidth(300));
}

QSize ExtRuns::minimumSizeHint() const {
    // Until the widget has a width, 300 is assumed, as in sizeHint.
    return QSize(0, width() > 0 ? heightForWidth(width()) : heightForWidth(300));
}

void ExtRuns::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Colours resolve now, so a theme change repaints them right.
    auto doc = runsDocument(runs_, font_, width());
    doc->drawContents(&p);
    // While the paint log is on, the text of each laid-out block is noted too, since drawContents
    // paints without going through DrawnText.
    if (PaintLog::on())
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.layout()) DrawnText::noteLaidOut(p, *b.layout(), QPointF());
}

}  // namespace tavlen

