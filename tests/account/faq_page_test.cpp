// The answers page: topics drawn from the catalog, the search, and rows and
// pills worked by clicks and keys.
#include "account/faq_page.h"
#include "account_fixture.h"
#include "service/cabinet.h"

using namespace tavlen;

namespace {
QStringList questions(const QList<FaqRow*>& rows) {
    QStringList out;
    for (FaqRow* r : rows) out << r->question();
    return out;
}
}  // namespace

TEST(FaqTopics, SelectedThroughTheTranslation) {
    const auto topics = FaqPage::topics();
    ASSERT_EQ(topics.size(), 4);
    EXPECT_EQ(topics[0].title, "Начало работы");
    QStringList start;
    for (const auto& e : topics[0].items) start << e.question;
    // Catalog order, not the order of the keys.
    EXPECT_EQ(start, QStringList({"Что такое Tavlen?", "Какую модель выбрать?", "Tavlen AI меня запоминает?"}));
    EXPECT_EQ(topics[1].items.size(), 3);
    EXPECT_EQ(topics[2].items.size(), 2);
    // The last topic is measured against the cabinet's own list, so entries added there need no
    // change here; the sizes of the other topics are fixed numbers.
    EXPECT_EQ(topics[3].items.size(), Cabinet::shared().faqConnect.size());
    for (const auto& t : topics)
        for (const auto& e : t.items) EXPECT_FALSE(e.answer.isEmpty()) << e.question.toStdString();
}

TEST(FaqTopics, Search) {
    const auto topics = FaqPage::topics();
    // A query without words finds nothing, rather than matching every entry.
    EXPECT_TRUE(FaqPage::search("   ", topics).isEmpty());
    EXPECT_TRUE(FaqPage::words("   ").isEmpty());
    // Words are lowered and split at spaces only: the double space yields no empty word, and the
    // tab stays inside "b\tc".
    EXPECT_EQ(FaqPage::words(" A  b\tc "), QStringList({"a", "b\tc"}));

    const auto hits402 = FaqPage::search("402", topics);
    ASSERT_FALSE(hits402.isEmpty());
    // Ties the catalog's wording to the test: an entry of another topic that mentions 402 would
    // fail here.
    for (const auto& h : hits402) EXPECT_EQ(h.tag, "Подключение и ошибки");
    EXPECT_EQ(FaqPage::search("TAVLEN", topics).size(), FaqPage::search("tavlen", topics).size());

    // Both words must occur, anywhere in the question or the answer.
    const auto both = FaqPage::search("ключ токены", topics);
    for (const auto& h : both) {
        const QString hay = (h.entry.question + " " + h.entry.answer).toLower();
        EXPECT_TRUE(hay.contains("ключ") && hay.contains("токены"));
    }
    EXPECT_TRUE(FaqPage::search("zzzqqq", topics).isEmpty());
}

class FaqPageTest : public AccountFixture {
protected:
    FaqPage* open(Window& w) { return w.hold(new FaqPage(*store)); }
    // Adds to what the field already holds and does not clear it first; a test that wants a fresh
    // query has to empty the field itself.
    static void type(FaqPage* p, const QString& text) {
        p->searchField()->editor()->setFocus();
        typeText(p->searchField()->editor(), text);
        pump();
    }
};

TEST_F(FaqPageTest, OpensOnGettingStartedAndTogglesRows) {
    Window w(1180, 900);
    FaqPage* p = open(w);
    EXPECT_EQ(p->topic(), "start");
    ASSERT_EQ(p->rows().size(), 3);
    for (FaqRow* r : p->rows()) EXPECT_FALSE(r->isOpen());
    ASSERT_EQ(p->pills().size(), 4);
    EXPECT_TRUE(p->pills()[0]->active());

    FaqRow* first = p->rows()[0];
    FaqRow* second = p->rows()[1];
    // Aimed at the header, not at the row's centre, which in an open row may fall on the answer.
    click(first, first->headerRect().center().toPoint());
    EXPECT_TRUE(first->isOpen());
    EXPECT_TRUE(first->answerLabel()->isVisible());
    click(second, second->headerRect().center().toPoint());
    EXPECT_FALSE(first->isOpen());  // opening a second row closes the first
    EXPECT_TRUE(second->isOpen());
    second->setFocus();
    // Return on the focused row toggles it just as a click does. It was the only open row, so no
    // open question is left afterwards.
    key(second, Qt::Key_Return);
    EXPECT_FALSE(second->isOpen());
    EXPECT_FALSE(p->openQuestion());

    click(p->pills()[3]);
    EXPECT_EQ(p->topic(), "connect");
    EXPECT_EQ(p->rows().size(), Cabinet::shared().faqConnect.size());
}

TEST_F(FaqPageTest, SearchShowsTaggedHitsAndKeepsTopic) {
    Window w(1180, 900);
    FaqPage* p = open(w);
    click(p->pills()[1]);
    click(p->rows()[0], p->rows()[0]->headerRect().center().toPoint());
    // The question's text is kept, not the row, because the search shows its own set of rows and
    // the open one has to be recognised among them.
    const QString opened = p->rows()[0]->question();
    type(p, "токен");
    EXPECT_TRUE(p->pills().isEmpty());
    ASSERT_FALSE(p->rows().isEmpty());
    for (FaqRow* r : p->rows()) EXPECT_TRUE(r->showsTag());
    // The open row stays open among the hits.
    for (FaqRow* r : p->rows()) EXPECT_EQ(r->isOpen(), r->question() == opened);
    EXPECT_TRUE(p->searchField()->clearButton()->isVisible());

    // The leading space makes this a second word after "токен". Every word must occur, so the one
    // that matches nothing empties the list.
    type(p, " zzzqqq");
    EXPECT_TRUE(p->rows().isEmpty());
    EXPECT_TRUE(p->showsNothingFound());

    click(p->searchField()->clearButton());
    EXPECT_EQ(p->query(), "");
    // Choosing the second pill set this topic before the search. Clearing the query must bring
    // back its three entries, not those of the topic the page opens on.
    EXPECT_EQ(p->topic(), "tokens");  // back to the topic shown before
    EXPECT_EQ(p->rows().size(), 3);
    EXPECT_FALSE(p->searchField()->clearButton()->isVisible());
}

TEST_F(FaqPageTest, SpacesOnlyAndNarrowWindow) {
    Window w(600, 900);
    FaqPage* p = open(w);
    type(p, "   ");
    EXPECT_EQ(p->pills().size(), 4);  // no words: the topic view
    // The clear button follows the raw text while the view follows the words, so three spaces show
    // the button but leave the topic and its pills in place.
    EXPECT_TRUE(p->searchField()->clearButton()->isVisible());
    p->searchField()->editor()->clear();
    type(p, "402");
    ASSERT_FALSE(p->rows().isEmpty());
    for (FaqRow* r : p->rows()) EXPECT_FALSE(r->showsTag());  // below 640: no tags
}

TEST_F(FaqPageTest, HelpPillOpensTheHelpChat) {
    Window w(1180, 900);
    FaqPage* p = open(w);
    // Checked before the click too, so that the help chat is known to be opened by the pill.
    EXPECT_FALSE(store->showHelp());
    click(p->helpPill());
    EXPECT_TRUE(store->showHelp());
}

TEST_F(FaqPageTest, OpenRowAndPillsGetTheirWholeHeightAtEveryWidth) {
    for (int width : {400, 640, 700, 1180}) {
        Window w(width, 780);
        FaqPage* p = open(w);
        FaqRow* r = p->rows()[0];
        click(r, r->headerRect().center().toPoint());
        pump();
        ASSERT_TRUE(r->isOpen());
        // The answer wraps more in a narrow window; the row grows with it.
        EXPECT_EQ(r->height(), r->heightForWidth(r->width())) << width;
        EXPECT_LE(r->answerLabel()->geometry().bottom(), r->height()) << width;
        auto* pills = p->pills()[0]->parentWidget();
        // Only a pill row whose height depends on its width is checked; for one that does not
        // wrap, heightForWidth gives no height to compare with.
        if (pills->hasHeightForWidth()) EXPECT_GE(pills->height(), pills->heightForWidth(pills->width())) << width;
    }
}
