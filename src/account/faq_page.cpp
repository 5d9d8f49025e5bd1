/*
 * Builds the answers page: a search field, a refillable area under it, and a footer with the help
 * pill. Each edit of the query and each press on a topic pill ends in rebuild(), which runs fill()
 * to lay out the area from q_, topic_ and open_. Opening a row takes a shorter path: toggle()
 * changes open_ and tells the existing rows, so they can animate. The constructor creates content_
 * and its layout before the first rebuild(), which needs both.
 */
#include "account/faq_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/a11y.h"
#include "design/drop_widgets.h"
#include "design/height_follower.h"
#include "design/fonts.h"
#include "design/pill_row.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/cabinet.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The footer: a rule, then the two-line invitation and the help pill side by
// side when they fit, the pill under the text when they do not.
class FaqFooter : public QWidget {
public:
    static constexpr qreal kTop = 20, kGap = 12, kLineGap = 2;

    FaqFooter(Pill* pill, QWidget* parent = nullptr) : QWidget(parent), pill_(pill) {
        title_ = new TextBlock(L("No answer here?"), Font::inter(15, QFont::DemiBold), T::fg, this);
        sub_ = new TextBlock(L("Write in the Help chat, it knows your account and the setup steps."), Font::inter(13.5),
                             T::muted, this);
        // The page creates the pill without a parent; from here the footer owns it and the page
        // keeps a plain pointer.
        pill_->setParent(this);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measuring goes through the same place() as the real layout, so the reported height matches
    // what resizeEvent sets out.
    int heightForWidth(int w) const override { return int(std::ceil(place(w, false))); }
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 1), T::line());
    }

private:
    // Works out the layout for width `w` and returns its height; children move only when `apply`
    // is true. With a natural text width of 400 and a pill 180 wide, 400 + 12 + 180 = 592 fits
    // side by side in 600 but stacks in 590.
    qreal place(qreal w, bool apply) const {
        const QSize ps = pill_->sizeHint();
        const qreal textNatural = std::max(TextBlock::naturalWidth(title_->text(), title_->textFont()),
                                           TextBlock::naturalWidth(sub_->text(), sub_->textFont()));
        const bool side = textNatural + kGap + ps.width() <= w;
        // Rounded up because the int casts below would cut the fraction and could make the longest
        // line wrap.
        const qreal textW = side ? std::ceil(textNatural) : w;
        const qreal th = title_->heightForWidth(int(textW));
        const qreal sh = sub_->heightForWidth(int(textW));
        const qreal block = th + kLineGap + sh;
        if (apply) {
            title_->setGeometry(0, int(kTop), int(textW), int(th));
            sub_->setGeometry(0, int(kTop + th + kLineGap), int(textW), int(sh));
            // Beside the text the pill is centred on the text block: a block of 60 and a pill of
            // 36 give y = 20 + 12 = 32.
            const qreal py = side ? kTop + (block - ps.height()) / 2 : kTop + block + kGap;
            pill_->setGeometry(side ? int(textW + kGap) : 0, int(py), ps.width(), ps.height());
        }
        return side ? kTop + std::max<qreal>(block, ps.height()) : kTop + block + kGap + ps.height();
    }

    Pill* pill_;
    TextBlock* title_;
    TextBlock* sub_;
};

// Picks the catalog entries whose question equals one of the translated keys. The result follows
// the catalog's order, not that of `keys`, and a key with no exact match is silently left out.
QList<FaqPage::Entry> selected(const QList<Cabinet::Pair>& all, const QStringList& keys) {
    QStringList questions;
    for (const QString& k : keys) questions << L(k);
    QList<FaqPage::Entry> out;
    for (const auto& [q, a] : all)
        if (questions.contains(q)) out << FaqPage::Entry{q, a};
    return out;
}

}  // namespace

// The ids are fixed strings while the titles are translated, so topic_ is compared with ids; its
// initial "start" must stay among them.
QList<FaqPage::Topic> FaqPage::topics() {
    const Cabinet& c = Cabinet::shared();
    QList<Entry> connect;
    for (const auto& [q, a] : c.faqConnect) connect << Entry{q, a};
    return {
        {QStringLiteral("start"), L("Getting started"), Ph::sparkle,
         selected(c.faqGeneral, {"What is Tavlen?", "Which model should I choose?", "Does Tavlen AI remember me?"})},
        {QStringLiteral("tokens"), L("Tokens and payment"), Ph::coins,
         selected(c.faqGeneral, {"How much does a request cost?", "Are tokens charged when a request fails?",
                                 "I bought another key. How do I add its tokens?"})},
        {QStringLiteral("keys"), L("Key and privacy"), Ph::key,
         selected(c.faqGeneral, {"Can I use one key on several computers?", "Who sees my chats?"})},
        {QStringLiteral("connect"), L("Connection and errors"), Ph::plug, connect},
    };
}

QStringList FaqPage::words(const QString& q) {
    return q.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Words match as substrings, in any order, and may be split between question and answer: "key"
// also finds "keys". The tag carries the topic title, since hits from different topics share one
// list.
QList<FaqPage::Hit> FaqPage::search(const QString& q, const QList<Topic>& topics) {
    const QStringList ws = words(q);
    QList<Hit> out;
    if (ws.isEmpty()) return out;
    for (const Topic& t : topics)
        for (const Entry& e : t.items) {
            const QString hay = (e.question + QLatin1Char(' ') + e.answer).toLower();
            bool all = true;
            for (const QString& w : ws) all = all && hay.contains(w);
            if (all) out << Hit{e, t.title};
        }
    return out;
}

FaqPage::FaqPage(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PageScroll(this);
    outer->addWidget(scroll_);

    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kPartGap));
    search_ = new FaqSearchField(column);
    search_->onChange([this](const QString& t) {
        q_ = t;
        rebuild();
    });
    col->addWidget(search_);
    content_ = new QWidget(column);
    auto* cl = new QVBoxLayout(content_);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    col->addWidget(content_);

    // The callback holds a bare pointer, so the store has to outlive the page.
    Store* s = &store_;
    help_ = new Pill(L("Ask the Help chat"), std::nullopt, true, Ph::chatText, std::nullopt, false,
                     [s] { s->setShowHelp(true); });
    help_->setAccessibleName(L("Ask the Help chat"));
    help_->setAccessibleRole(QAccessible::Button);
    auto* footer = new FaqFooter(help_, column);
    HeightFollower::follow(footer);
    col->addWidget(footer);
    scroll_->addWidget(column);
    rebuild();
}

void FaqPage::toggle(const QString& question) {
    // Asking for the open question again closes it; asking for another replaces it, which closes
    // the former row in the loop below.
    open_ = open_ == question ? std::nullopt : std::optional<QString>(question);
    for (FaqRow* row : rows_) row->setOpen(open_ == row->question());
}

void FaqPage::rebuild() {
    // A topic chosen by keys keeps the keyboard on its pill.
    refillWidgets(content_->layout(), [this] { fill(); });
}

void FaqPage::fill() {
    QLayout* layout = content_->layout();
    // Drops the pointers to the previous widgets first, so the accessors list only what this fill
    // creates.
    pills_.clear();
    rows_.clear();
    nothing_ = false;
    const QList<Topic> all = topics();
    auto addRow = [&](const Entry& e, std::optional<QString> tag) {
        const QString q = e.question;
        // A row whose question is still in open_ is built already open, so an open answer survives
        // an edit of the query.
        auto* row = new FaqRow(e.question, e.answer, std::move(tag), open_ == q, [this, q] { toggle(q); });
        KeepPlace::key(row, QStringLiteral("question:") + q);
        rows_ << row;
        layout->addWidget(row);
    };
    // Tests words rather than the raw text, so a query of spaces alone still shows the topics.
    if (words(q_).isEmpty()) {
        auto* pillRow = new PillRow;
        A11y::mark(pillRow, QAccessible::PageTabList, QStringLiteral("Темы"));
        for (const Topic& t : all) {
            const QString id = t.id;
            auto* pill = new Pill(t.title, std::nullopt, t.id == topic_, t.icon, std::nullopt, false, [this, id] {
                topic_ = id;
                // The open question belongs to the topic being left, so the new topic starts with
                // its rows closed.
                open_.reset();
                rebuild();
            });
            pill->setAccessibleName(t.title);
            pill->setAccessibleRole(QAccessible::PageTab);
            KeepPlace::key(pill, QStringLiteral("topic:") + id);
            pills_ << pill;
            pillRow->addWidget(pill);
        }
        HeightFollower::follow(pillRow);
        auto* host = new QWidget;
        auto* hl = new QVBoxLayout(host);
        hl->setContentsMargins(0, 0, 0, 6);
        hl->addWidget(pillRow);
        layout->addWidget(host);
        for (const Topic& t : all)
            if (t.id == topic_)
                for (const Entry& e : t.items) addRow(e, std::nullopt);
        return;
    }
    const QList<Hit> hits = search(q_, all);
    if (hits.isEmpty()) {
        nothing_ = true;
        auto* empty =
            new TextBlock(L("Nothing found. Try other words or ask the Help chat."), Font::inter(kEmptyFont), T::muted);
        auto* host = new QWidget;
        auto* hl = new QVBoxLayout(host);
        hl->setContentsMargins(0, int(kEmptyPadY), 0, int(kEmptyPadY));
        hl->addWidget(empty);
        layout->addWidget(host);
        return;
    }
    for (const Hit& h : hits) addRow(h.entry, h.tag);
}

}  // namespace tavlen
