#pragma once
#include <QList>
#include <QWidget>

namespace tavlen {

// Children at their natural sizes in rows no wider than the width offered,
// `spacing` apart in a row and between rows, rows at the leading edge.
class ExtFlowRow : public QWidget {
public:
    explicit ExtFlowRow(qreal spacing, QWidget* parent = nullptr);
    void addWidget(QWidget* w);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    qreal place(qreal width, bool apply) const;
    qreal spacing_;
    QList<QWidget*> items_;
};

}  // namespace tavlen
