// The models page: vendor groups and tabs, the cards' texts, choosing a
// model or a tab by clicking or from the keyboard, and what a screen reader
// finds of the painted cards.
#include <QAccessible>
#include <QScrollBar>

#include "account/models_page.h"
#include "account_fixture.h"
#include "support/real_input.h"
#include "support/seen_texts.h"

using namespace tavlen;

namespace {

ModelInfo model(const QString& id, std::optional<QString> provider, std::optional<QString> name = std::nullopt) {
    ModelInfo m;
    m.id = id;
    m.provider = std::move(provider);
    m.display_name = std::move(name);
    return m;
}

ModelInfo::Multipliers mult(std::optional<double> in, std::optional<double> out, std::optional<double> read,
                            std::optional<double> write) {
    ModelInfo::Multipliers m;
    m.input = in;
    m.output = out;
    m.cache_read = read;
    m.cache_write = write;
    return m;
}

QStringList texts(const QList<ModelTile::Mult>& items) {
    QStringList out;
    for (const auto& i : items) out << i.text;
    return out;
}

}  // namespace

class ModelsPageTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        store->setModels({model("claude-a", "anthropic", "Claude A"), model("kimi-k2", "moonshot"),
                          model("claude-b", std::nullopt, ""), model("own-x", "own"), model("gpt-x", "openai")});
        store->setModel("claude-a");
    }
    ModelsPage* open(Window& w) { return w.hold(new ModelsPage(*store)); }
    // Whether the page shows a card for the model.
    static bool shows(ModelsPage* p, const QString& id) { return p->grid()->indexOf(id) >= 0; }
    // A click on a point of a card (its middle by default) through the
    // window, once the page has scrolled it into view as a user would.
    static void clickCard(ModelsPage* p, const QString& id, std::optional<QPointF> inCard = std::nullopt) {
        ModelGrid* grid = p->grid();
        const int i = grid->indexOf(id);
        ASSERT_GE(i, 0) << id.toStdString();
        const QRectF r = grid->tileRect(i);
        const QPoint at = (inCard ? r.topLeft() + *inCard : r.center()).toPoint();
        auto* area = p->findChild<QScrollArea*>();
        const QPoint inPage = grid->mapTo(area->widget(), at);
        area->ensureVisible(inPage.x(), inPage.y(), 0, 40);
        pump();
        ASSERT_TRUE(grid->visibleRegion().contains(at)) << "out of view";
        RealInput::click(grid, at);
        pump();
    }
    Pill* pill(ModelsPage* p, const QString& title) {
        for (Pill* x : p->pills())
            if (x->title() == title) return x;
        return nullptr;
    }
};

TEST_F(ModelsPageTest, GroupsAndShownTab) {
    const auto groups = ModelsPage::groups(store->models());
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].id, "anthropic");
    EXPECT_EQ(groups[0].models.size(), 2);  // no provider counts as Anthropic's
    EXPECT_EQ(groups[0].models[1].id, "claude-b");
    EXPECT_EQ(groups[1].id, "openai");
    EXPECT_EQ(groups[2].id, "moonshot");
    EXPECT_EQ(ModelsPage::shownTab("xai", groups), "all");
    EXPECT_EQ(ModelsPage::shownTab("moonshot", groups), "moonshot");
    EXPECT_EQ(ModelsPage::shownTab("nonsense", groups), "all");
    EXPECT_TRUE(ModelsPage::groups({}).isEmpty());
}

TEST_F(ModelsPageTest, MultiplierItemsAndTip) {
    ModelInfo m = model("x", "openai");
    m.multipliers = mult(1, 5, 0.1, 2);
    EXPECT_EQ(texts(ModelTile::multipliers(m)), QStringList({"×1", "×5", "×0.1", "×2"}));
    EXPECT_EQ(ModelTile::multipliersTip(m), "вход ×1 · выход ×5 · кэш: чтение ×0.1");
    m.multipliers = mult(2, 5, 0.1, 2);
    EXPECT_EQ(texts(ModelTile::multipliers(m)).size(), 3);
    m.multipliers = mult(std::nullopt, 5, 0.1, 2);
    EXPECT_EQ(texts(ModelTile::multipliers(m)), QStringList({"×—", "×5", "×0.1", "×2"}));
    m.multipliers.reset();
    EXPECT_EQ(texts(ModelTile::multipliers(m)), QStringList({"×—", "×—", "×—"}));
    EXPECT_EQ(ModelTile::multipliersTip(m), "вход ×— · выход ×— · кэш: чтение ×—");
}

TEST_F(ModelsPageTest, CountsSectionsAndTabs) {
    Paths::prefs().setValue("tc-models-tab", "xai");
    Window w(1180, 900);
    ModelsPage* p = open(w);
    // All five count, the own model in no pill or section.
    ASSERT_TRUE(pill(p, "Все"));
    EXPECT_EQ(pill(p, "Все")->countText(), "5");
    EXPECT_TRUE(pill(p, "Все")->active());
    EXPECT_EQ(pill(p, "Claude")->countText(), "2");
    EXPECT_EQ(p->pills().size(), 4);
    EXPECT_EQ(p->sectionTitles(), QStringList({"Claude · Anthropic", "ChatGPT · OpenAI", "Kimi · Moonshot"}));
    EXPECT_FALSE(shows(p, "own-x"));
    EXPECT_EQ(p->grid()->count(), 4);
    EXPECT_EQ(p->tab(), "xai");  // kept although it shows as "all"

    click(pill(p, "Kimi"));
    EXPECT_EQ(p->tab(), "moonshot");
    EXPECT_TRUE(p->sectionTitles().isEmpty());  // one vendor: no header line
    EXPECT_TRUE(p->grid()->headRect(0).isEmpty());
    EXPECT_TRUE(shows(p, "kimi-k2"));
    EXPECT_FALSE(shows(p, "claude-a"));
    EXPECT_TRUE(pill(p, "Kimi")->active());
}

TEST_F(ModelsPageTest, ClickingACardOrItsSwitchChoosesTheModel) {
    Window w(1180, 900);
    ModelsPage* p = open(w);
    ModelGrid* grid = p->grid();
    const int b = grid->indexOf("claude-b");
    ASSERT_GE(b, 0);
    EXPECT_EQ(grid->tile(b).name, "claude-b");  // an empty display name falls back to the id
    EXPECT_FALSE(grid->selected(b));
    clickCard(p, "claude-b");
    EXPECT_EQ(store->model(), "claude-b");
    EXPECT_EQ(store->page(), Page::code);  // no page change: stays where it was
    EXPECT_TRUE(grid->selected(b));
    EXPECT_FALSE(grid->selected(grid->indexOf("claude-a")));

    // The switch at the card's foot is part of the card.
    const QRectF card = grid->tileRect(grid->indexOf("gpt-x"));
    clickCard(p, "gpt-x", QPointF(card.width() - ModelTile::kPad - 10, card.height() - 20));
    EXPECT_EQ(store->model(), "gpt-x");
    EXPECT_FALSE(store->toast());
    // A press that ends on another card chooses nothing.
    const QPoint from = grid->tileRect(grid->indexOf("claude-a")).center().toPoint();
    const QPoint to = grid->tileRect(grid->indexOf("claude-b")).center().toPoint();
    RealInput::press(grid, from);
    QTest::mouseMove(RealInput::windowOf(grid), RealInput::inWindow(grid, to));
    RealInput::release(grid, to);
    EXPECT_EQ(store->model(), "gpt-x");
    // Between the cards nothing is chosen.
    const QRectF first = grid->tileRect(0);
    RealInput::click(grid, QPoint(int(first.right() + ModelGrid::kGap / 2), int(first.center().y())));
    EXPECT_EQ(store->model(), "gpt-x");
}

// From the keyboard the cards are one Tab stop: it starts on the chat
// model's card, the arrows move by card, by row and across sections, and
// Space or Return chooses.
TEST_F(ModelsPageTest, TheKeyboardMovesBetweenCardsAndChooses) {
    QList<ModelInfo> models;
    for (int i = 0; i < 6; ++i) models << model(QString("c%1").arg(i), "anthropic");
    for (int i = 0; i < 3; ++i) models << model(QString("g%1").arg(i), "openai");
    store->setModels(models);
    store->setModel("c1");
    Window w(1180, 900);  // three columns
    ModelsPage* p = open(w);
    ModelGrid* grid = p->grid();
    ASSERT_EQ(grid->columns(), 3);
    // Tab reaches the cards as one stop.
    QApplication::setActiveWindow(&w.root);
    for (int i = 0; i == 0 || (i < 80 && QApplication::focusWidget() != grid); ++i) RealInput::key(&w.root, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    EXPECT_TRUE(grid->focusRingShown());
    EXPECT_EQ(grid->keyOf(grid->keyIndex()), "c1");
    const struct {
        Qt::Key key;
        const char* lands;
    } steps[] = {
        {Qt::Key_Down, "c4"}, {Qt::Key_Down, "g1"},  // into the next section, same column
        {Qt::Key_Down, "g1"},                         // the last row goes nowhere
        {Qt::Key_Up, "c4"},   {Qt::Key_Right, "c5"}, {Qt::Key_Right, "g0"},  // across the section
        {Qt::Key_Left, "c5"}, {Qt::Key_Home, "c0"},  {Qt::Key_Up, "c0"},     {Qt::Key_End, "g2"},
    };
    for (const auto& s : steps) {
        RealInput::key(grid, s.key);
        EXPECT_EQ(grid->keyOf(grid->keyIndex()), s.lands) << QTest::toString(s.key);
    }
    RealInput::key(grid, Qt::Key_Space);
    EXPECT_EQ(store->model(), "g2");
    RealInput::key(grid, Qt::Key_Home);
    RealInput::key(grid, Qt::Key_Return);
    EXPECT_EQ(store->model(), "c0");
    // A click hides the ring; the keyboard's place stays with its model
    // when the list changes around it.
    clickCard(p, "c2");
    EXPECT_FALSE(grid->focusRingShown());
    models.prepend(model("new", "anthropic"));
    store->setModels(models);
    pump();
    EXPECT_EQ(grid->keyOf(grid->keyIndex()), "c0");
}

// Three hundred models: the cards fill the columns the width allows without
// overlapping, and a card far down the page is clicked where it is shown.
TEST_F(ModelsPageTest, ManyModelsLayOutByWidthAndStayClickable) {
    QList<ModelInfo> models;
    for (int i = 0; i < 300; ++i) models << model(QString("m%1").arg(i), i % 2 ? "openai" : "qwen");
    store->setModels(models);
    const struct {
        int width;
        int columns;
    } widths[] = {{1400, 4}, {1180, 3}, {900, 2}, {600, 1}};
    for (const auto& c : widths) {
        SCOPED_TRACE(c.width);
        Window w(c.width, 780);
        ModelsPage* p = open(w);
        ModelGrid* grid = p->grid();
        ASSERT_EQ(grid->count(), 300);
        EXPECT_EQ(grid->columns(), c.columns);
        EXPECT_GE(grid->height(), grid->heightForWidth(grid->width()));
        for (int i = 1; i < grid->count(); ++i) {
            const QRectF r = grid->tileRect(i);
            ASSERT_GE(r.left(), 0);
            ASSERT_LE(r.right(), grid->width());
            if (grid->tileRect(i - 1).top() == r.top()) ASSERT_GE(r.left(), grid->tileRect(i - 1).right());
        }
        EXPECT_LE(grid->tileRect(299).bottom(), grid->height());
        clickCard(p, "m299");
        EXPECT_EQ(store->model(), "m299");
        clickCard(p, "m0");
        EXPECT_EQ(store->model(), "m0");
    }
}

// A screen reader finds one item per card, named by what its press does
// with the model, described by the model's id and prices, and selected for
// the chat model; its press chooses the model, and the item of a model
// stays the same object when the tab changes what is shown around it.
TEST_F(ModelsPageTest, AReaderFindsTheCardsByModel) {
    Window w(1180, 900);
    ModelsPage* p = open(w);
    ModelGrid* grid = p->grid();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 4);
    QAccessibleInterface* kimi = list->child(grid->indexOf("kimi-k2"));
    ASSERT_TRUE(kimi);
    EXPECT_EQ(kimi->text(QAccessible::Name), QString::fromUtf8("Выбрать: kimi-k2"));
    EXPECT_TRUE(kimi->text(QAccessible::Description).contains(QString::fromUtf8("kimi-k2 · ")))
        << kimi->text(QAccessible::Description).toStdString();
    EXPECT_EQ(kimi->role(), QAccessible::ListItem);
    EXPECT_FALSE(kimi->state().selected);
    const QRect r = grid->tileRect(grid->indexOf("kimi-k2")).toAlignedRect();
    EXPECT_EQ(kimi->rect(), QRect(grid->mapToGlobal(r.topLeft()), r.size()));
    EXPECT_EQ(list->childAt(kimi->rect().center().x(), kimi->rect().center().y()), kimi);
    QAccessibleInterface* claude = list->child(grid->indexOf("claude-a"));
    EXPECT_EQ(claude->text(QAccessible::Name), "Claude A, Выбрана");
    EXPECT_TRUE(claude->state().selected);

    kimi->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(store->model(), "kimi-k2");
    EXPECT_TRUE(kimi->state().selected);
    EXPECT_FALSE(claude->state().selected);

    click(pill(p, "Kimi"));
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0), kimi);
    EXPECT_EQ(list->indexOfChild(kimi), 0);
    EXPECT_FALSE(claude->isValid());
}

TEST_F(ModelsPageTest, EmptyListStillShowsTheSelectedLine) {
    store->setModels({});
    Window w(900, 700);
    ModelsPage* p = open(w);
    EXPECT_EQ(p->pills().size(), 1);
    EXPECT_EQ(p->pills()[0]->countText(), "0");
    EXPECT_EQ(p->grid()->count(), 0);
    EXPECT_TRUE(p->testButton()->isVisible());
}

// A model's id and name from the catalog are shown as another party's words
// are: the cards, the chosen model's line and what a reader hears never
// carry an override that reverses them; the id the model is chosen by stays
// the service's.
TEST_F(ModelsPageTest, IdsAndNamesFromTheCatalogNeverSteerTheirDrawing) {
    const QString evilId = QString::fromUtf8("\u202eevil-model"), evilName = QString::fromUtf8("Злая\u202e модель\u0007");
    store->setModels({model(evilId, "anthropic", evilName), model(QString::fromUtf8("plain\u2066-id"), "anthropic")});
    store->setModel(evilId);
    Window w(1180, 900);
    ModelsPage* p = open(w);
    const QList<SeenTexts::Seen> seen = SeenTexts::paintedIn(&w.root, p);
    for (const QString& f : SeenTexts::steered(seen)) ADD_FAILURE() << f.toStdString();
    EXPECT_FALSE(SeenTexts::named(seen, "evil-model").isEmpty());
    EXPECT_FALSE(SeenTexts::named(seen, "plain-id").isEmpty());
    EXPECT_EQ(store->modelName(), QString::fromUtf8("Злая модель"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(p->grid());
    ASSERT_TRUE(list);
    for (int i = 0; i < list->childCount(); ++i)
        for (const QString& heard : {list->child(i)->text(QAccessible::Name), list->child(i)->text(QAccessible::Description)})
            EXPECT_FALSE(heard.contains(QChar(0x202E)) || heard.contains(QChar(0x2066))) << heard.toStdString();
    clickCard(p, QString::fromUtf8("plain\u2066-id"));
    EXPECT_EQ(store->model(), QString::fromUtf8("plain\u2066-id"));
}
