#pragma once
#include <QWidget>
#include <optional>

namespace tavlen {

// The greeting line of the overview with the period chips after it: on one
// line while both fit, else the chips wrap below the greeting, 12 apart.
// The greeting holds the user's name, so it is laid out as plain text.
class OverviewHeader : public QWidget {
public:
    static constexpr qreal kGap = 12, kFont = 15;

    OverviewHeader(std::optional<QString> name, QWidget* chips, QWidget* parent = nullptr);
    void setName(std::optional<QString> name);
    QString greeting() const;
    QString text() const;  // the greeting, a space and the muted line

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Where the text wraps and where the chips go for a width.
    struct Plan {
        qreal textWidth;
        qreal textHeight;
        QPointF chips;
        qreal height;
    };
    Plan plan(qreal w) const;
    qreal textHeight(qreal w) const;

    std::optional<QString> name_;
    QWidget* chips_;
};

}  // namespace tavlen
