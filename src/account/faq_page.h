#pragma once
#include <QList>
#include <QWidget>
#include <optional>

#include "account/faq_row.h"
#include "account/faq_search_field.h"
#include "design/page_scroll.h"
#include "design/ph.h"
#include "design/pill.h"
#include "state/store.h"

namespace tavlen {

// Answers to common questions from the built-in catalog, in four topics,
// with a search over all of them and a way to the help chat below. The
// search runs on every edit; at most one answer is open at a time.
class FaqPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPartGap = 18, kEmptyFont = 14, kEmptyPadY = 12;

    struct Entry {
        QString question, answer;
    };
    struct Topic {
        QString id, title;
        Ph icon;
        QList<Entry> items;
    };
    struct Hit {
        Entry entry;
        QString tag;
    };
    // The four topics, drawn from the catalog each time.
    static QList<Topic> topics();
    // Entries holding every word of `q` (lowercased, split at spaces), in
    // topic order; none when `q` has no words.
    static QStringList words(const QString& q);
    static QList<Hit> search(const QString& q, const QList<Topic>& topics);

    explicit FaqPage(Store& store, QWidget* parent = nullptr);

    const QString& query() const { return q_; }
    const QString& topic() const { return topic_; }
    const std::optional<QString>& openQuestion() const { return open_; }

    FaqSearchField* searchField() const { return search_; }
    const QList<Pill*>& pills() const { return pills_; }
    const QList<FaqRow*>& rows() const { return rows_; }
    Pill* helpPill() const { return help_; }
    // Whether the "nothing found" line is shown.
    bool showsNothingFound() const { return nothing_; }

private:
    void rebuild();
    void fill();
    void toggle(const QString& question);

    Store& store_;
    QString q_;
    QString topic_ = QStringLiteral("start");
    std::optional<QString> open_;
    bool nothing_ = false;

    PageScroll* scroll_;
    FaqSearchField* search_;
    QWidget* content_;
    QList<Pill*> pills_;
    QList<FaqRow*> rows_;
    Pill* help_;
};

}  // namespace tavlen
