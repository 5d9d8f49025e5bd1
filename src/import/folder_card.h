#pragma once
#include <QWidget>
#include <functional>

namespace tavlen {

// One card of the import sheet's folder list: the agent's name, the folder
// and file pattern in the monospaced face (one line, cut at the end), and a
// copy button at the trailing edge.
class FolderCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPadX = 12, kPadY = 8, kSpacing = 8, kRadius = 12;
    static constexpr qreal kNameSize = 13, kPathSize = 11.5, kButton = 28, kGlyph = 14;

    FolderCard(QString agent, QString folder, QString pattern, std::function<void(QString)> copy,
               QWidget* parent = nullptr);

    QWidget* copyButton() const { return copy_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString agent_, folder_, pattern_;
    QWidget* copy_;
};

}  // namespace tavlen
