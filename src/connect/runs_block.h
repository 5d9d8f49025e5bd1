#pragma once
#include <QFont>
#include <QList>
#include <QWidget>

#include "design/t.h"

class QTextLayout;

namespace tavlen {

// One paragraph made of runs in their own face and colour (a monospaced
// address inside a sentence, a title followed by a quieter note), wrapped at
// the width it gets, with extra space between lines. Plain text only.
class RunsBlock : public QWidget {
public:
    struct Run {
        QString text;
        QFont font;
        Color color = T::fg;
        bool dotted = false;  // a dotted underline in the run's colour
    };

    explicit RunsBlock(QList<Run> runs = {}, qreal lineSpacing = 0, QWidget* parent = nullptr);
    void setRuns(QList<Run> runs);
    QString text() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Height of the runs laid out at `width`, and painting them at `topLeft`.
    static qreal measure(const QList<Run>& runs, qreal width, qreal lineSpacing);
    static void paint(QPainter& p, const QPointF& topLeft, qreal width, const QList<Run>& runs, qreal lineSpacing);
    // The width the runs take on one line.
    static qreal naturalWidth(const QList<Run>& runs);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<Run> runs_;
    qreal spacing_;
};

}  // namespace tavlen
