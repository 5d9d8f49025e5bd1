// The models page: vendor groups and tabs, the tiles' texts, and choosing a
// model or a tab by clicking.
#include "account/models_page.h"
#include "account_fixture.h"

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
    ModelTile* tile(ModelsPage* p, const QString& id) {
        for (ModelTile* t : p->tiles())
            if (t->model().id == id && t->isVisible()) return t;
        return nullptr;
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
    EXPECT_FALSE(tile(p, "own-x"));
    EXPECT_EQ(p->tab(), "xai");  // kept although it shows as "all"

    click(pill(p, "Kimi"));
    EXPECT_EQ(p->tab(), "moonshot");
    EXPECT_TRUE(p->sectionTitles().isEmpty());  // one vendor: no header line
    EXPECT_TRUE(tile(p, "kimi-k2"));
    EXPECT_FALSE(tile(p, "claude-a"));
    EXPECT_TRUE(pill(p, "Kimi")->active());
}

TEST_F(ModelsPageTest, ClickingATileOrItsSwitchChoosesTheModel) {
    Window w(1180, 900);
    ModelsPage* p = open(w);
    ModelTile* b = tile(p, "claude-b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "claude-b");  // an empty display name falls back to the id
    EXPECT_FALSE(b->selected());
    click(b);
    EXPECT_EQ(store->model(), "claude-b");
    EXPECT_EQ(store->page(), Page::code);  // no page change: stays where it was
    EXPECT_TRUE(b->selectionSwitch()->isOn());
    EXPECT_FALSE(tile(p, "claude-a")->selectionSwitch()->isOn());

    ModelTile* gpt = tile(p, "gpt-x");
    click(gpt->selectionSwitch());
    EXPECT_EQ(store->model(), "gpt-x");
    EXPECT_FALSE(store->toast());

    gpt->setFocus();
    store->setModel("claude-a");
    key(gpt, Qt::Key_Space);
    EXPECT_EQ(store->model(), "gpt-x");
}

TEST_F(ModelsPageTest, EmptyListStillShowsTheSelectedLine) {
    store->setModels({});
    Window w(900, 700);
    ModelsPage* p = open(w);
    EXPECT_EQ(p->pills().size(), 1);
    EXPECT_EQ(p->pills()[0]->countText(), "0");
    EXPECT_TRUE(p->tiles().isEmpty());
    EXPECT_TRUE(p->testButton()->isVisible());
}
