#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <utility>

namespace tavlen {

// Questions that open to show their answers: one bordered box per (question,
// answer) pair, 6 points apart. A click on a box's question line (or Space
// or Return on it) opens or closes that box only; any number may be open.
// The answer is selectable for copying. Texts are shown exactly as given.
class IssuesList : public QWidget {
public:
    static constexpr qreal kGap = 6, kPadX = 16, kPadY = 12, kRadius = 12, kInner = 8, kIndent = 16;
    static constexpr qreal kQuestion = 14, kAnswer = 13.5, kAnswerLineGap = 3;

    explicit IssuesList(QList<std::pair<QString, QString>> items, QWidget* parent = nullptr);

    bool isOpen(const QString& question) const { return open_.contains(question); }
    void toggle(const QString& question);
    // The clickable question line of item i.
    QWidget* header(int i) const;
    const QList<std::pair<QString, QString>>& items() const { return items_; }

private:
    QList<std::pair<QString, QString>> items_;
    QSet<QString> open_;
    QList<QWidget*> boxes_;
};

}  // namespace tavlen
