// Own providers: the form and its https rule, the addition, the row's
// actions and the smart routing block, against the service double.
#include <QAccessible>
#include <QJsonArray>
#include <QScrollBar>

#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/pill.h"
#include "design/pill_flow.h"
#include "design/segmented.h"
#include "design/t_field.h"
#include "design/t_switch.h"
#include "design/text_block.h"
#include "settings/provider_row.h"
#include "settings/providers_section.h"
#include "settings/runs_text.h"
#include "settings/smart_block.h"
#include "state/providers_record.h"
#include "settings_fixture.h"
#include "support/real_input.h"
#include "support/seen_texts.h"

using namespace tavlen;

namespace {
QJsonObject provider(std::optional<int> id, bool smartOn) {
    QJsonObject p{{"name", "Mine"},
                  {"kind", "anthropic"},
                  {"base", "https://llm.example/v1"},
                  {"key_hint", "…1234"},
                  {"models", QJsonArray{QJsonObject{{"name", "m-a"}, {"id", "my-1/m-a"}},
                                        QJsonObject{{"name", "m-b"}, {"id", "my-1/m-b"}}}},
                  {"image_models", QJsonArray{}},
                  {"smart", QJsonObject{{"on", smartOn}, {"auto_id", "my-1/auto"}}}};
    if (id) p.insert("id", *id);
    return p;
}
}  // namespace

class ProvidersTest : public SettingsFixture {
protected:
    // A click on a pill through the window, once its list has scrolled it
    // into view as a user would.
    void clickPill(PillFlow* pills, int i) {
        const QRectF r = pills->pillRect(i);
        for (QWidget* w = pills->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                const QPoint c = pills->mapTo(area->widget(), r.center().toPoint());
                area->ensureVisible(c.x(), c.y(), 0, 30);
                pump();
            }
        ASSERT_TRUE(pills->visibleRegion().contains(r.center().toPoint())) << "out of view";
        RealInput::click(pills, r.center().toPoint());
        pump();
    }
    ProvidersSection* section(const QJsonArray& items, int max = 10, int width = 1180) {
        routeAll();
        svc.on("GET", "/api/providers", Answer::json(200, QJsonObject{{"items", items}, {"max", max}}));
        svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"items":[]})")));
        open(width, "providers", 1400);
        auto* s = find<ProvidersSection>();
        EXPECT_TRUE(s);
        if (s) EXPECT_TRUE(wait([&] { return s->list().has_value(); }));
        pump();
        return s;
    }
    void typeInto(TField* f, const QString& text) {
        click(f);
        f->editor()->selectAll();
        typeText(f->editor(), text);
    }
};

TEST_F(ProvidersTest, AddingNeedsAnHttpsAddressAndSendsTheTrimmedForm) {
    ProvidersSection* s = section({});
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->emptyLine()->isVisible());
    EXPECT_EQ(s->name(), "OpenAI");
    EXPECT_EQ(s->kind(), "openai");
    typeInto(s->keyField(), "  sk-abc  ");
    EXPECT_FALSE(s->connectButton()->disabled());
    // A plain-http address is refused before anything is sent.
    typeInto(s->baseField(), "http://llm.example/v1");
    EXPECT_TRUE(s->connectButton()->disabled());
    EXPECT_TRUE(s->baseError()->isVisible());
    typeInto(s->baseField(), " https://llm.example/v1 ");
    EXPECT_FALSE(s->baseError()->isVisible());
    click(s->manualButton());
    ASSERT_TRUE(s->modelsField()->isVisible());
    typeInto(s->modelsField(), "a, b");
    click(s->kindSeg()->pills()[1]);
    EXPECT_EQ(s->kind(), "anthropic");

    QJsonObject added = provider(5, false);
    svc.on("POST", "/api/providers", Answer::json(200, QJsonObject{{"id", 5}, {"items", QJsonArray{added}}}));
    click(s->connectButton());
    ASSERT_TRUE(wait([&] { return !s->busy() && s->list() && s->list()->size() == 1; }));
    const auto posts = svc.requestsTo("POST", "/api/providers");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].json(), QJsonObject({{"name", "OpenAI"},
                                            {"kind", "anthropic"},
                                            {"base", "https://llm.example/v1"},
                                            {"api_key", "sk-abc"},
                                            {"models", "a, b"}}));
    EXPECT_EQ(toastText(), "Подключён");
    EXPECT_EQ(toastDetail(), "2 модели");
    EXPECT_TRUE(s->key().isEmpty());
    EXPECT_TRUE(s->models().isEmpty());
    EXPECT_EQ(s->base(), " https://llm.example/v1 ");

    // Choosing "other" empties name and address and keeps the format choice's default.
    click(s->presetPills().last());
    EXPECT_TRUE(s->name().isEmpty());
    EXPECT_TRUE(s->base().isEmpty());
    EXPECT_EQ(s->kind(), "openai");
    EXPECT_TRUE(s->connectButton()->disabled());
}

TEST_F(ProvidersTest, TheLimitDisablesConnect) {
    ProvidersSection* s = section({provider(1, false)}, 1);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->atLimit());
    EXPECT_TRUE(s->limitText()->isVisible());
    EXPECT_EQ(s->limitText()->text(), "Не больше 1 провайдеров.");
    EXPECT_TRUE(s->connectButton()->disabled());
}

TEST_F(ProvidersTest, RowActionsAddressTheProviderAndAnIdlessOneOffersNone) {
    ProvidersSection* s = section({provider(3, true), provider(std::nullopt, true)});
    ASSERT_TRUE(s);
    ASSERT_EQ(s->rows().size(), 2);
    ProviderRow* row = s->rows()[0];
    EXPECT_EQ(ProviderRow::badge(provider(3, true)), "Anthropic API");
    EXPECT_EQ(ProviderRow::badge(QJsonObject{}), "OpenAI API");
    ProviderRow* idless = s->rows()[1];
    EXPECT_FALSE(idless->updateButton());
    EXPECT_FALSE(idless->deleteButton());
    EXPECT_FALSE(idless->smart()->pickAll()->isEnabled());
    // Its smart routing switch shows the state but looks and reads as one
    // that cannot be worked, and a reader hears why; a click asks nothing.
    TSwitch* shownOnly = idless->smart()->toggle();
    EXPECT_FALSE(shownOnly->isEnabled());
    EXPECT_TRUE(shownOnly->dimmed());
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(shownOnly);
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->state().disabled);
    EXPECT_EQ(heard->text(QAccessible::Description),
              "Сервис прислал этого провайдера без идентификатора: его умную маршрутизацию здесь не изменить");
    EXPECT_TRUE(row->smart()->toggle()->isEnabled());
    EXPECT_TRUE(heard = QAccessible::queryAccessibleInterface(row->smart()->toggle()));
    EXPECT_FALSE(heard->state().disabled);
    EXPECT_TRUE(heard->text(QAccessible::Description).isEmpty());
    svc.clearRequests();
    click(shownOnly);
    pump();
    EXPECT_TRUE(svc.requests().isEmpty());

    svc.on("POST", "/api/providers/3/models", Answer::json(200, QByteArray(R"({"ok":true})")));
    svc.clearRequests();
    click(row->updateButton());
    ASSERT_TRUE(wait([&] { return !s->busy(); }));
    EXPECT_EQ(svc.requestsTo("POST", "/api/providers/3/models").size(), 1);
    EXPECT_EQ(toastText(), "Список моделей обновлён");
    // A reply without "items" leaves the list; the chat's models load again.
    EXPECT_EQ(s->rows().size(), 2);
    // The models' load is asked for once the write is in; the double hears
    // it a moment later.
    ASSERT_TRUE(wait([&] { return !svc.requestsTo("GET", "/api/models").isEmpty(); }));
    EXPECT_EQ(svc.requestsTo("GET", "/api/models").size(), 1);

    svc.on("DELETE", "/api/providers/3", Answer::json(200, QJsonObject{{"items", QJsonArray{}}}));
    click(s->rows()[0]->deleteButton());
    ASSERT_TRUE(store->ask());
    EXPECT_EQ(store->ask()->title, "Удалить провайдера Mine? Его ключ будет удалён из Tavlen.");
    confirmAsk();
    ASSERT_TRUE(wait([&] { return !s->busy() && s->list()->isEmpty(); }));
    EXPECT_EQ(toastText(), "Провайдер удалён");
}

TEST_F(ProvidersTest, SmartRoutingSwitchesAndPicksRoleModels) {
    ProvidersSection* s = section({provider(3, true)});
    ASSERT_TRUE(s);
    SmartBlock* smart = s->rows()[0]->smart();
    ASSERT_TRUE(smart->isVisible());
    EXPECT_EQ(smart->shownFor("general"), "Первая модель списка");
    EXPECT_EQ(smart->shownFor("code"), "Как для обычных запросов");
    // Five roles pick among the models; pictures have none to offer.
    EXPECT_EQ(smart->roleMenus().size(), 5);

    svc.on("PUT", "/api/providers/3/smart", Answer::json(200, QByteArray(R"({"ok":true})")));
    click(smart->roleMenus()[2]);
    MenuRow* pick = nullptr;
    for (MenuRow* r : root->findChildren<MenuRow*>())
        if (r->isVisible() && r->title() == "m-b") pick = r;
    ASSERT_TRUE(pick);
    click(pick);
    ASSERT_TRUE(wait([&] { return !s->busy(); }));
    auto puts = svc.requestsTo("PUT", "/api/providers/3/smart");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].json(), QJsonObject({{"roles", QJsonObject{{"code", "m-b"}}}}));
    EXPECT_EQ(toastText(), "Сохранено");

    click(s->rows()[0]->smart()->pickAll());
    ASSERT_TRUE(wait([&] { return !s->busy(); }));
    puts = svc.requestsTo("PUT", "/api/providers/3/smart");
    ASSERT_EQ(puts.size(), 2);
    const QJsonObject roles = puts[1].json()["roles"].toObject();
    EXPECT_EQ(roles.size(), 6);
    for (const QString& k : roles.keys()) EXPECT_TRUE(roles[k].isNull()) << k.toStdString();

    click(s->rows()[0]->smart()->toggle());
    ASSERT_TRUE(wait([&] { return !s->busy(); }));
    puts = svc.requestsTo("PUT", "/api/providers/3/smart");
    ASSERT_EQ(puts.size(), 3);
    EXPECT_EQ(puts[2].json(), QJsonObject({{"on", false}}));
    EXPECT_EQ(toastText(), "Умная маршрутизация выключена");

    // Use in the chat makes the smart model the chat model.
    click(s->rows()[0]->smart()->useButton());
    EXPECT_EQ(store->model(), "my-1/auto");
    EXPECT_EQ(store->page(), Page::code);
}

// A role's menu names the provider's models in the monospaced face, as its
// field shows the chosen one: a name of narrow letters takes the width of
// one of wide letters. The automatic choice is a sentence, in the text face.
TEST_F(ProvidersTest, RoleMenusNameTheModelsMonospaced) {
    QJsonObject item = provider(3, true);
    item["models"] = QJsonArray{QJsonObject{{"name", "iiiiii"}, {"id", "my-1/i"}},
                                QJsonObject{{"name", "MMMMMM"}, {"id", "my-1/M"}}};
    ProvidersSection* s = section({item});
    ASSERT_TRUE(s);
    for (int width : {1180, 900, 700, 420}) {
        root->resize(width, 1400);
        pump();
        for (const char* theme : {"dark", "light"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(width).arg(theme).toStdString());
            setTheme(theme);
            MenuButton* field = s->rows()[0]->smart()->roleMenus()[0];
            click(field);
            QHash<QString, qreal> widths;
            for (const SeenTexts::Seen& t : SeenTexts::paintedIn(root.get(), root.get()))
                if (qobject_cast<MenuRow*>(t.widget) && t.widget->isVisible()) widths[t.text] = t.ink.width();
            ASSERT_TRUE(widths.contains("iiiiii") && widths.contains("MMMMMM"))
                << widths.keys().join(", ").toStdString();
            EXPECT_NEAR(widths["iiiiii"], widths["MMMMMM"], 0.5);
            shoot(*root, QStringLiteral("providers-role-menu-%1-%2").arg(width).arg(theme));
            // Escape closes the menu, and with it the row the key went to.
            QPointer<QWidget> at = QApplication::focusWidget() ? QApplication::focusWidget() : root.get();
            QTest::keyPress(at, Qt::Key_Escape);
            pump();
            if (at) QTest::keyRelease(at, Qt::Key_Escape);
            pump();
            ASSERT_TRUE(wait([&] { return !root->menus().current(); }));
        }
    }
}

TEST_F(ProvidersTest, TheModelListOpensAndAPillPicksTheModel) {
    ProvidersSection* s = section({provider(3, false)});
    ASSERT_TRUE(s);
    ProviderRow* row = s->rows()[0];
    EXPECT_FALSE(row->smart()->useButton());
    EXPECT_FALSE(row->list()->isVisible());
    click(row->countButton());
    EXPECT_TRUE(row->open());
    pump();
    ASSERT_TRUE(row->list()->isVisible());
    EXPECT_LE(row->list()->height(), int(ProviderRow::kListMax));
    PillFlow* pills = row->models();
    ASSERT_EQ(pills->count(), 2);
    EXPECT_EQ(pills->item(1).title, "m-b");
    EXPECT_EQ(pills->item(1).value, "my-1/m-b");  // the tooltip
    clickPill(pills, 1);
    EXPECT_EQ(store->model(), "my-1/m-b");
    EXPECT_EQ(store->page(), Page::code);
}

// A provider with hundreds of models: the open list stays within its limit
// and scrolls; a pill far down is clicked where it shows, and the arrows,
// Space and Return pick from the keyboard; a reader finds one check box per
// model, checked for the chat model.
TEST_F(ProvidersTest, AListOfManyModelsScrollsAndPicks) {
    QJsonObject p = provider(3, false);
    QJsonArray models;
    for (int i = 0; i < 300; ++i)
        models.append(QJsonObject{{"name", QString("model-%1").arg(i)}, {"id", QString("my-1/model-%1").arg(i)}});
    p.insert("models", models);
    ProvidersSection* s = section({p});
    ASSERT_TRUE(s);
    click(s->rows()[0]->countButton());
    pump();
    ProviderRow* row = s->rows()[0];
    PillFlow* pills = row->models();
    ASSERT_EQ(pills->count(), 300);
    EXPECT_EQ(row->list()->height(), int(ProviderRow::kListMax));
    EXPECT_GT(pills->height(), row->list()->height());
    EXPECT_GT(row->list()->verticalScrollBar()->maximum(), 0);
    // Pills of a row share its top and do not overlap; every pill is inside.
    for (int i = 1; i < pills->count(); ++i) {
        const QRectF a = pills->pillRect(i - 1), b = pills->pillRect(i);
        ASSERT_LE(b.right(), pills->width());
        if (a.top() == b.top()) ASSERT_GE(b.left(), a.right());
        else ASSERT_GT(b.top(), a.bottom());
    }

    clickPill(pills, 299);
    EXPECT_EQ(store->model(), "my-1/model-299");
    store->go(Page::settings, "providers");
    ASSERT_TRUE(wait([&] { return find<ProvidersSection>() && !find<ProvidersSection>()->rows().isEmpty(); }));
    s = find<ProvidersSection>();
    ASSERT_TRUE(wait([&] { return s->list().has_value(); }));
    pump();
    row = s->rows()[0];
    if (!row->open()) click(row->countButton());
    pills = row->models();
    ASSERT_TRUE(pills->isVisible());
    EXPECT_TRUE(pills->active(299));
    EXPECT_FALSE(pills->active(0));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pills);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), 300);
    QAccessibleInterface* item = list->child(299);
    EXPECT_EQ(item->role(), QAccessible::RadioButton) << "one model is the chat's: a choice of one";
    EXPECT_EQ(item->text(QAccessible::Name), "model-299");
    EXPECT_EQ(item->text(QAccessible::Description), "my-1/model-299");
    EXPECT_TRUE(item->state().checked);
    EXPECT_FALSE(list->child(2)->state().checked);

    // Tab reaches the pills as one stop; the keyboard starts on the chat model.
    QApplication::setActiveWindow(root.get());
    for (int i = 0; i == 0 || (i < 80 && QApplication::focusWidget() != pills); ++i) RealInput::key(root.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), pills);
    EXPECT_TRUE(pills->focusRingShown());
    EXPECT_EQ(pills->keyIndex(), 299);
    EXPECT_TRUE(list->child(299)->state().focused);
    RealInput::key(pills, Qt::Key_Home);
    RealInput::key(pills, Qt::Key_Right);
    EXPECT_EQ(pills->keyIndex(), 1);
    RealInput::key(pills, Qt::Key_Down);
    const int below = pills->keyIndex();
    EXPECT_GT(pills->pillRect(below).top(), pills->pillRect(1).top());
    RealInput::key(pills, Qt::Key_Up);
    EXPECT_EQ(pills->pillRect(pills->keyIndex()).top(), pills->pillRect(0).top());
    list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(store->model(), "my-1/model-2");
    // Picking switches to the chat, so the keyboard's pick comes last.
    store->go(Page::settings, "providers");
    ASSERT_TRUE(wait([&] { return find<ProvidersSection>() && find<ProvidersSection>()->list().has_value(); }));
    pump();
    row = find<ProvidersSection>()->rows()[0];
    click(row->countButton());
    pills = row->models();
    for (int i = 0; i == 0 || (i < 80 && QApplication::focusWidget() != pills); ++i) RealInput::key(root.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), pills);
    EXPECT_EQ(pills->keyIndex(), 2);
    RealInput::key(pills, Qt::Key_Right);
    RealInput::key(pills, Qt::Key_Return);
    EXPECT_EQ(store->model(), "my-1/model-3");
}

// A list the rows cannot be built from is no list: two providers answering
// to one id would each offer to update and delete the same one. Whatever the
// shape, the page shows the failure with its retry and no row, and a write
// whose reply brings such a list drops the list it made out of date.
TEST_F(ProvidersTest, AListOfAnotherShapeIsAFailureWithARetry) {
    QJsonObject textId = provider(std::nullopt, false);
    textId.insert("id", "3");
    QJsonObject fraction = provider(std::nullopt, false);
    fraction.insert("id", 3.5);
    const QJsonArray twice{provider(3, true), provider(3, false)};
    const struct {
        const char* name;
        QJsonObject reply;
    } cases[] = {
        {"two providers with one id", {{"max", 10}, {"items", twice}}},
        {"one id as a number and as a text", {{"max", 10}, {"items", QJsonArray{provider(3, true), textId}}}},
        {"one id, once with a fraction", {{"max", 10}, {"items", QJsonArray{provider(3, true), fraction}}}},
        {"an item that is no provider", {{"max", 10}, {"items", QJsonArray{provider(3, true), 7}}}},
        {"providers that are no list", {{"max", 10}, {"items", QJsonObject{{"3", provider(3, true)}}}}},
    };
    routeAll();
    svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"items":[]})")));
    svc.on("GET", "/api/providers", Answer::json(200, cases[0].reply));
    open(1180, "providers", 1400);
    auto* s = find<ProvidersSection>();
    ASSERT_TRUE(s);
    const auto readAgain = [&] {
        const qsizetype asked = svc.requestsTo("GET", "/api/providers").size();
        click(s->failure()->retryButton());
        return wait([&] {
            return svc.requestsTo("GET", "/api/providers").size() > asked && !store->providers().loading();
        });
    };
    const auto offersUpdate = [&] {
        for (Btn* b : root->findChildren<Btn*>())
            if (b->isVisible() && b->title() == "Обновить модели") return true;
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.on("GET", "/api/providers", Answer::json(200, c.reply));
        if (&c == &cases[0])
            ASSERT_TRUE(wait([&] { return store->providers().failed() && !store->providers().loading(); }));
        else
            ASSERT_TRUE(readAgain());
        pump();
        EXPECT_TRUE(store->providers().failed());
        EXPECT_FALSE(s->list());
        EXPECT_TRUE(s->failure()->isVisible());
        EXPECT_TRUE(s->rows().isEmpty());
        EXPECT_FALSE(offersUpdate());
    }

    svc.on("GET", "/api/providers",
           Answer::json(200, QJsonObject{{"max", 10}, {"items", QJsonArray{provider(3, true), provider(4, false)}}}));
    ASSERT_TRUE(readAgain());
    pump();
    ASSERT_TRUE(s->list());
    ASSERT_EQ(s->rows().size(), 2);
    EXPECT_FALSE(s->failure()->isVisible());

    svc.on("POST", "/api/providers/3/models", Answer::json(200, QJsonObject{{"items", twice}}));
    click(s->rows()[0]->updateButton());
    ASSERT_TRUE(wait([&] { return !s->busy(); }));
    pump();
    EXPECT_EQ(toastText(), "Список моделей обновлён");
    EXPECT_FALSE(s->list());
    EXPECT_TRUE(s->rows().isEmpty());
    EXPECT_TRUE(s->failure()->isVisible());
    EXPECT_FALSE(offersUpdate());
}

// A provider's name, address, key hint and model names are the words of
// whoever set it up: shown as they read, an override in them steers nothing,
// in the row, in its models, in its smart routing and in the question before
// it is deleted.
TEST_F(ProvidersTest, AProvidersWordsAreShownAsTheyReadNotAsTheySteer) {
    QJsonObject item = provider(3, true);
    item["name"] = "\u202eeniM";
    item["base"] = "https://llm.example/\u202ev1";
    item["key_hint"] = "…\u20661234\u2069";
    item["models"] = QJsonArray{QJsonObject{{"name", "\u202em-a"}, {"id", "my-1/m-a"}}};
    item["smart"] = QJsonObject{{"on", true}, {"auto_id", "my-1/\u202eauto"}, {"roles", QJsonObject{{"code", "\u202em-a"}}}};
    ProvidersSection* s = section({item});
    ASSERT_TRUE(s);
    ProviderRow* row = s->rows()[0];
    click(row->countButton());
    ASSERT_TRUE(row->open());
    const auto steers = [](const QString& t) {
        for (const QChar c : t)
            if ((c.unicode() >= 0x202a && c.unicode() <= 0x202e) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069) ||
                c.unicode() == 0x200e || c.unicode() == 0x200f || c.unicode() == 0x061c)
                return true;
        return false;
    };
    const auto texts = SeenTexts::paintedIn(root.get(), row);
    for (const SeenTexts::Seen& t : texts) EXPECT_FALSE(steers(t.shown)) << t.shown.toStdString();
    EXPECT_EQ(SeenTexts::named(texts, "eniM").size(), 1);
    QStringList shown;
    for (const SeenTexts::Seen& t : texts) shown << t.shown;
    const QString all = shown.join('\n');
    for (const char* words : {"https://llm.example/v1", "…1234", "m-a", "my-1/auto"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(words))) << words << "\n" << all.toStdString();
    EXPECT_EQ(row->models()->item(0).value, "my-1/m-a");

    click(row->deleteButton());
    ASSERT_TRUE(store->ask());
    EXPECT_EQ(store->ask()->title, "Удалить провайдера eniM? Его ключ будет удалён из Tavlen.");
}
