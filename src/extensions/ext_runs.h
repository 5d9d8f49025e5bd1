#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "design/a11y.h"
#include "design/t.h"

namespace tavlen {

// Wrapped text made of runs that differ in colour or underline, in one
// face: a plugin's connector list, a connector's token help. Each run is
// inserted as plain text; nothing is read as markup.
class ExtRuns : public QWidget, public ReaderText {
public:
    struct Run {
        QString text;
        Color color;
        bool underline = false;
        std::optional<QFont> font = std::nullopt;  // the widget's face when none
    };

    ExtRuns(QList<Run> runs, const QFont& font, QWidget* parent = nullptr);
    QString plainText() const;
    QString readerText() const override { return plainText(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<Run> runs_;
    QFont font_;
};

}  // namespace tavlen
