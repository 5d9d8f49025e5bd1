// The connect page: its steps, stepper and footer, the tool and model
// choices and the setup text, driven through real clicks.
#include <QAbstractButton>

#include "service/paths.h"
#include "connect/connect_check_step.h"
#include "connect/connect_snippets.h"
#include "connect/connect_stepper.h"
#include "connect/disclosure.h"
#include "connect/issues_list.h"
#include "connect/model_families.h"
#include "connect/connect_model_step.h"
#include "connect/pick_card.h"
#include "connect/connect_setup_step.h"
#include "connect/connect_tool_step.h"
#include "connect_fixture.h"
#include "design/code_box.h"
#include "design/pill.h"
#include "design/segmented.h"
#include "service/api.h"

class ConnectPageTest : public ConnectFixture {};

// A card's objectName is its tool id. The expected number of cards is summed over the catalogue
// groups, so a tool added to Cabinet needs no change here. With nothing chosen before, the tavlen
// card alone is on, and there is no step to go back to.
TEST_F(ConnectPageTest, FirstVisitStartsAtTheToolStepWithTheOwnToolChosen) {
    Host h(*store, 1180);
    auto* step = qobject_cast<QWidget*>(h.page->currentStep());
    auto* tools = dynamic_cast<ConnectToolStep*>(step);
    ASSERT_TRUE(tools);
    int total = 0;
    for (const auto& g : Cabinet::shared().toolGroups) total += g.ids.size();
    EXPECT_EQ(tools->cards().size(), total);
    for (PickCard* c : tools->cards()) EXPECT_EQ(c->on(), c->objectName() == "tavlen") << c->objectName().toStdString();
    EXPECT_FALSE(h.page->backButton()->isVisible());
    ASSERT_TRUE(h.page->nextButton()->isVisible());
    EXPECT_EQ(h.page->nextButton()->title(), L("Next: {step}", {{"step", L("Model").toLower()}}));
}

TEST_F(ConnectPageTest, ChoosingAToolSavesItAndMovesOn) {
    {
        // The inner scope destroys this page before the next one is built, so what the second page
        // shows can come only from the store and the saved preferences.
        Host h(*store, 1180);
        click(dynamic_cast<ConnectToolStep*>(h.page->currentStep())->card("codex"));
        // Choosing a tool also advances the page by one step, unlike choosing a model, which
        // leaves the page where it is.
        EXPECT_EQ(h.page->step(), ConnectStep::model);
        EXPECT_EQ(Paths::prefs().value("connect.tool").toString(), "codex");
    }
    Host again(*store, 1180);  // a new page remembers the tool, not the step
    EXPECT_EQ(again.page->step(), ConnectStep::tool);
    EXPECT_TRUE(dynamic_cast<ConnectToolStep*>(again.page->currentStep())->card("codex")->on());
    EXPECT_EQ(again.page->summary(ConnectStep::tool), "Codex CLI");
}

TEST_F(ConnectPageTest, FooterAndStepperMoveBetweenSteps) {
    Host h(*store, 1180);
    // The stepper jumps straight from the first step to the last, with no need to pass through
    // those between. On the last step Next is hidden, and Back leads to setup, the step just
    // before it.
    click(h.page->stepper()->item(ConnectStep::check));
    EXPECT_EQ(h.page->step(), ConnectStep::check);
    EXPECT_TRUE(dynamic_cast<ConnectCheckStep*>(h.page->currentStep()));
    EXPECT_TRUE(h.page->backButton()->isVisible());
    EXPECT_FALSE(h.page->nextButton()->isVisible());
    click(h.page->backButton());
    EXPECT_EQ(h.page->step(), ConnectStep::setup);
    EXPECT_TRUE(h.page->nextButton()->isVisible());
    EXPECT_EQ(h.page->nextButton()->title(), L("Next: {step}", {{"step", L("Test").toLower()}}));
    click(h.page->nextButton());
    EXPECT_EQ(h.page->step(), ConnectStep::check);
    // Keyboard: focus the first stepper item and press Return.
    h.page->stepper()->item(ConnectStep::tool)->setFocus();
    // The key event goes straight to the item, so this shows that the item itself answers Return
    // as it does a click.
    QTest::keyClick(h.page->stepper()->item(ConnectStep::tool), Qt::Key_Return);
    settle();
    EXPECT_EQ(h.page->step(), ConnectStep::tool);
}

TEST_F(ConnectPageTest, OpensAtTheSetupStepWhenAskedThroughTheSubPage) {
    // The sub page has to be in the store before the Host is built, because the step is expected
    // to be right as soon as the page is up. The value "setup" is honoured, while "model" is not
    // and the page starts at the tool step as usual.
    store->setSubPage("setup");
    Host h(*store, 900);
    EXPECT_EQ(h.page->step(), ConnectStep::setup);
    EXPECT_TRUE(dynamic_cast<ConnectSetupStep*>(h.page->currentStep()));
    store->setSubPage("model");
    Host other(*store, 900);
    EXPECT_EQ(other.page->step(), ConnectStep::tool);
}

TEST_F(ConnectPageTest, NamesAndSummaries) {
    EXPECT_EQ(ConnectPage::name("tavlen"), "Tavlen Code");
    EXPECT_EQ(ConnectPage::name("cline"), "Cline / Roo / Kilo");
    EXPECT_EQ(ConnectPage::name("nope"), "nope");
    // Saves an id that the catalogue does not know, as a stale preference might hold.
    Paths::prefs().setValue("connect.tool", "nope");
    Host h(*store, 1180);
    EXPECT_EQ(h.page->info().id, "tavlen");  // the first catalog tool stands in
    // Only info() falls back to another tool. The saved id itself is kept, so it matches no card
    // and the summary repeats it as it stands.
    for (PickCard* c : dynamic_cast<ConnectToolStep*>(h.page->currentStep())->cards()) EXPECT_FALSE(c->on());
    EXPECT_EQ(h.page->summary(ConnectStep::tool), "nope");
    store->setModel("gpt-5");
    EXPECT_EQ(h.page->summary(ConnectStep::model), "gpt-5");
    EXPECT_EQ(h.page->summary(ConnectStep::setup), L("Ready"));
    // The check step has no summary at all, which is different from an empty one.
    EXPECT_FALSE(h.page->summary(ConnectStep::check));

    // The setup summary names the shell only for tools whose text differs between shells. So codex
    // with ps gives "PowerShell", while cursor with the same shell gives just the word for ready.
    // This has to agree with dependsOnOS() in the snippets.
    const struct {
        const char* tool;
        ConnectOS os;
        QString want;
    } cases[] = {{"codex", ConnectOS::ps, "PowerShell"},
                 {"claude", ConnectOS::cmd, "CMD"},
                 {"tavlen", ConnectOS::unixLike, "macOS / Linux"},
                 {"cursor", ConnectOS::ps, L("Ready")},
                 {"aider", ConnectOS::cmd, L("Ready")}};
    for (const auto& c : cases) {
        Paths::prefs().setValue("connect.tool", c.tool);
        // A new page is built for each case after the preference is written, so that it starts
        // with that tool; the shell is then set on the page itself.
        Host p(*store, 1180);
        p.page->setOS(c.os);
        EXPECT_EQ(p.page->summary(ConnectStep::setup), c.want) << c.tool;
    }
}

TEST_F(ConnectPageTest, ModelFamiliesTitlesAndPrices) {
    const QList<ModelInfo> models = {model("a1", "anthropic"),         model("b1", "openai"),
                                     model("a2", std::nullopt),        model("o1", "own", 2, QString("Ollama")),
                                     model("o2", "own", std::nullopt), model("x", "mystery")};
    // Families keep the order in which their first model appears. Here a2 has no provider and
    // joins a1 under anthropic, and the two own models split by provider name into "own:Ollama"
    // and "own:", so six models give five families.
    const auto fams = ModelFamilies::group(models);
    ASSERT_EQ(fams.size(), 5);
    EXPECT_EQ(fams[0].first, "anthropic");
    EXPECT_EQ(fams[0].second.size(), 2);
    EXPECT_EQ(fams[0].second[1].id, "a2");
    EXPECT_EQ(fams[1].first, "openai");
    EXPECT_EQ(fams[2].first, "own:Ollama");
    EXPECT_EQ(fams[3].first, "own:");
    EXPECT_EQ(fams[4].first, "mystery");
    EXPECT_EQ(ModelFamilies::title("anthropic"), "Claude · Anthropic");
    EXPECT_EQ(ModelFamilies::title("own:Ollama"), "Ollama · " + L("own provider"));
    // An own provider without a name keeps the separator, so the title begins with a space and a
    // dot.
    EXPECT_EQ(ModelFamilies::title("own:"), " · " + L("own provider"));
    EXPECT_EQ(ModelFamilies::title("mystery"), "mystery");
    // The logo depends only on the part before the colon, so all own providers share one.
    EXPECT_EQ(ModelFamilies::logo("own:Ollama"), "own");
    // The chosen model represents its family when it belongs to it; otherwise the first model
    // does, as with "zzz" here. An empty family has no representative, so callers must handle a
    // null result.
    EXPECT_EQ(ModelFamilies::representative(fams[0].second, "a2")->id, "a2");
    EXPECT_EQ(ModelFamilies::representative(fams[0].second, "zzz")->id, "a1");
    EXPECT_FALSE(ModelFamilies::representative({}, "a1"));
    // An own model is free whatever its multiplier, so the 3 is ignored. For other providers the
    // output multiplier is shown, 2.5 as "2.5×", and a model without one has no price rather than
    // a zero.
    EXPECT_EQ(ModelFamilies::price(model("o", "own", 3)), L("free"));
    EXPECT_EQ(ModelFamilies::price(model("m", "openai", 2.5)), "2.5×");
    EXPECT_FALSE(ModelFamilies::price(model("m", "openai")));
    // A display name that is present but empty counts as missing, and the id takes its place.
    EXPECT_EQ(ModelFamilies::displayName(model("m", "x", {}, {}, QString())), "m");
}

TEST_F(ConnectPageTest, ModelStepPicksOnePerFamilyAndAllOnDemand) {
    serveSomeModels();
    Paths::prefs().setValue("connect.tool", "claude");
    Host h(*store, 1180);
    click(h.page->stepper()->item(ConnectStep::model));
    auto* step = dynamic_cast<ConnectModelStep*>(h.page->currentStep());
    ASSERT_TRUE(step);
    QStringList shown;
    for (PickCard* c : step->cards()) shown << c->objectName();
    // Claude Haiku is left out because the chosen Sonnet already stands for anthropic. The other
    // three families have one model each, which makes four cards in the order of the store's list.
    EXPECT_EQ(shown, QStringList({"claude-sonnet-4-5", "gpt-5", "deepseek-chat", "llama-local"}));
    EXPECT_TRUE(step->cards()[0]->on());
    // The cards are fetched anew from the step after every click, since choosing a model or
    // switching the view may rebuild them. The step itself stays the same object.
    click(step->cards()[1]);
    EXPECT_EQ(store->model(), "gpt-5");
    EXPECT_EQ(h.page->step(), ConnectStep::model);  // choosing stays on the step
    EXPECT_TRUE(step->cards()[1]->on());
    EXPECT_FALSE(step->cards()[0]->on());
    // The number counts all the models, five, and not just the one that is hidden.
    EXPECT_EQ(static_cast<Btn*>(step->toggle())->title(), L("All models") + " · 5");
    click(step->toggle());
    EXPECT_EQ(step->cards().size(), 5);
    EXPECT_EQ(static_cast<Btn*>(step->toggle())->title(), L("Show fewer models"));
    click(step->cards()[1]);  // claude-haiku-4-5
    EXPECT_EQ(store->model(), "claude-haiku-4-5");
    // Going back to the short view puts Haiku in the first place: it is now the chosen model, so
    // it replaces Sonnet as the anthropic card.
    click(step->toggle());
    EXPECT_EQ(step->cards()[0]->objectName(), "claude-haiku-4-5");  // the chosen model stands for its family
}

TEST_F(ConnectPageTest, SetupStepForAnOpenAIToolWithoutAKey) {
    serveSomeModels();
    Paths::prefs().setValue("connect.tool", "cursor");
    store->setSubPage("setup");
    Host h(*store, 1180);
    auto* step = dynamic_cast<ConnectSetupStep*>(h.page->currentStep());
    ASSERT_TRUE(step);
    // The text for cursor is the same in every shell, so there is nothing to choose. For the same
    // reason the shell passed to snippet() below makes no difference.
    EXPECT_FALSE(step->osChoice());
    ASSERT_TRUE(step->keyHint());
    EXPECT_TRUE(step->keyHint()->isVisible());
    // The permanent settings are hidden because cursor has none.
    EXPECT_FALSE(step->disclosure()->isVisibleTo(step));
    EXPECT_EQ(step->copyText(), ConnectSnippets::snippet("cursor", ConnectOS::unixLike, L("YOUR_KEY"),
                                                         "claude-sonnet-4-5", ConnectPage::origin()));
    // Pins the translated placeholder itself. The comparison above runs the same L() lookup on its
    // own side, so it would hold in any language.
    EXPECT_TRUE(step->copyText().contains("ВАШ_КЛЮЧ"));
    ASSERT_TRUE(step->addressNote());
    // The note works as a copy button: it puts the address with /v1 on the clipboard, the form
    // that OpenAI clients expect as a base URL.
    click(step->addressNote());
    EXPECT_EQ(clipboard(), ConnectPage::origin() + "/v1");
}

TEST_F(ConnectPageTest, SetupStepShellChoiceMaskedKeyAndPermanentBlocks) {
    serveSomeModels();
    const QString key = "tv_live_abcdefghijklmnopqrstuvwxyz";
    // The key lives in a shared object that outlasts this test, so it is cleared again at the end.
    // Otherwise a later test that expects no key, such as the one for the key hint, would find
    // this one.
    API::shared().setKey(key);
    Paths::prefs().setValue("connect.tool", "claude");
    store->setSubPage("setup");
    Host h(*store, 1180);
    auto* step = dynamic_cast<ConnectSetupStep*>(h.page->currentStep());
    ASSERT_TRUE(step && step->osChoice());
    EXPECT_FALSE(step->keyHint());
    EXPECT_TRUE(step->copyText().startsWith("export ANTHROPIC_BASE_URL="));
    // The step keeps two texts. The one to copy carries the real key and works when pasted, and
    // the one on screen shows only its masked form.
    EXPECT_TRUE(step->copyText().contains(key));
    EXPECT_FALSE(step->shownText().contains(key));
    EXPECT_TRUE(step->shownText().contains(ConnectSetupStep::masked(key)));

    auto* seg = static_cast<Seg*>(step->osChoice());
    // The pills stand in the order Unix, PowerShell, CMD, and these tests address them by index,
    // so a new order means changing the indexes.
    click(seg->pills()[1]);  // Windows PowerShell
    EXPECT_EQ(h.page->os(), ConnectOS::ps);
    EXPECT_TRUE(step->copyText().startsWith("$env:ANTHROPIC_BASE_URL="));
    auto* box = static_cast<CodeBox*>(step->codeBox());
    click(box->copyButton());
    // The copy button must deliver the full text with the real key, not the masked text that the
    // box displays.
    EXPECT_EQ(clipboard(), step->copyText());

    Disclosure* d = step->disclosure();
    ASSERT_TRUE(d->isVisibleTo(step));
    EXPECT_FALSE(d->isOpen());
    click(d->header());
    EXPECT_TRUE(d->isOpen());
    const auto boxes = d->findChildren<CodeBox*>();
    // Claude has two permanent blocks: the settings file, which is the same in every shell, and
    // then the one for the chosen shell, here setx.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1]->copyText().startsWith("setx ANTHROPIC_BASE_URL"));
    EXPECT_FALSE(boxes[1]->text().contains(key));
    // A change of shell keeps the box open.
    click(seg->pills()[0]);
    EXPECT_TRUE(d->isOpen());
    // The boxes are looked up again because a change of shell may have rebuilt them. The last one
    // now holds the lines for the terminal profile.
    EXPECT_TRUE(d->findChildren<CodeBox*>().last()->copyText().contains(">> ~/.zshrc"));
    API::shared().setKey(std::nullopt);
}

TEST_F(ConnectPageTest, TheShellChosenForOneToolStaysForTheNext) {
    Paths::prefs().setValue("connect.tool", "codex");
    store->setSubPage("setup");
    Host h(*store, 1180);
    click(static_cast<Seg*>(static_cast<ConnectSetupStep*>(h.page->currentStep())->osChoice())->pills()[2]);
    EXPECT_EQ(h.page->os(), ConnectOS::cmd);
    click(h.page->stepper()->item(ConnectStep::tool));
    // Choosing the tool moves the page on to the model step, so the stepper is needed to reach
    // setup.
    click(dynamic_cast<ConnectToolStep*>(h.page->currentStep())->card("tavlen"));
    click(h.page->stepper()->item(ConnectStep::setup));
    auto* step = dynamic_cast<ConnectSetupStep*>(h.page->currentStep());
    ASSERT_TRUE(step->osChoice());  // its text depends on the shell as well
    EXPECT_EQ(static_cast<Seg*>(step->osChoice())->value().toInt(), int(ConnectOS::cmd));
    // PowerShell would give "curl.exe" here. Unix and CMD share the same text, so the value of the
    // control above is what tells those two apart.
    EXPECT_TRUE(step->copyText().startsWith("curl -fsSL"));
}

TEST_F(ConnectPageTest, UnsafeModelIdIsLeftForTheUser) {
    store->setModel("m\"; rm -rf ~");
    Paths::prefs().setValue("connect.tool", "aider");
    store->setSubPage("setup");
    Host h(*store, 1180);
    auto* step = dynamic_cast<ConnectSetupStep*>(h.page->currentStep());
    EXPECT_FALSE(step->copyText().contains("rm -rf"));
    // An id that safeModel() refuses is replaced as a whole by the marker; no part of it is kept
    // or escaped.
    EXPECT_TRUE(step->copyText().contains(ConnectSnippets::kModelByHand));
}

TEST_F(ConnectPageTest, CheckStepIssuesMergeAndWire) {
    using P = ConnectCheckStep::Pair;
    const QList<P> common = {{"401, «Invalid API key»", "a"},
                             {"402, «Insufficient balance»", "b"},
                             {"404, «Not found»", "c"},
                             {"«Model not found»", "d"}};
    // The tool's own issues come first, then the common ones whose leading three-digit code the
    // tool has not covered. With "404 on every request" the common 404 drops out and three common
    // entries follow. "40x" is not a full code and removes nothing, and «Model not found» has no
    // code, so it always stays.
    const struct {
        const char* name;
        QList<P> guide;
        QList<QString> want;
    } cases[] = {
        {"404 of the tool wins",
         {{"404 on every request", "x"}},
         {"404 on every request", "401, «Invalid API key»", "402, «Insufficient balance»", "«Model not found»"}},
        {"401 and bare 404",
         {{"401 again", "x"}, {"404", "y"}},
         {"401 again", "404", "402, «Insufficient balance»", "«Model not found»"}},
        {"no issues",
         {},
         {"401, «Invalid API key»", "402, «Insufficient balance»", "404, «Not found»", "«Model not found»"}},
        {"40 and a letter",
         {{"40x", "x"}},
         {"40x", "401, «Invalid API key»", "402, «Insufficient balance»", "404, «Not found»", "«Model not found»"}},
    };
    for (const auto& c : cases) {
        QList<QString> got;
        for (const auto& p : ConnectCheckStep::issues(c.guide, common)) got << p.first;
        EXPECT_EQ(got, c.want) << c.name;
    }
    EXPECT_EQ(ConnectCheckStep::wireFor("tavlen"), "anthropic");
    // An unknown tool gets the anthropic wire, the same as tavlen, which also stands in for
    // unknown tools on the page.
    EXPECT_EQ(ConnectCheckStep::wireFor("nope"), "anthropic");
    EXPECT_EQ(ConnectCheckStep::wireFor("claude"), "anthropic");
    EXPECT_EQ(ConnectCheckStep::wireFor("codex"), "openai");
}

TEST_F(ConnectPageTest, CheckStepListsIssuesThatOpenOneByOne) {
    Paths::prefs().setValue("connect.tool", "openclaude");
    bool made = false;
    // The page builds its model test through this maker. A plain widget takes its place here, and
    // the flag shows that the maker was called once the check step was reached. The flag is
    // captured by reference, so it must be declared before the Host.
    Host h(*store, 1180, 900, [&made](QWidget* parent) {
        made = true;
        return new QWidget(parent);
    });
    click(h.page->stepper()->item(ConnectStep::check));
    auto* step = dynamic_cast<ConnectCheckStep*>(h.page->currentStep());
    ASSERT_TRUE(step);
    EXPECT_TRUE(made);
    IssuesList* list = step->issuesList();
    const auto& items = list->items();
    ASSERT_GE(items.size(), 4);
    // The first entry has to come from the tool's own guide, ahead of the common ones.
    EXPECT_EQ(items[0].first, Cabinet::shared().guides.value("openclaude").issues[0].first);
    EXPECT_EQ(items,
              ConnectCheckStep::issues(Cabinet::shared().guides.value("openclaude").issues, Cabinet::shared().common));
    // Entries open independently: the second leaves the first open, and closing the first leaves
    // the second as it was. Open entries are identified by their title, not by their index.
    click(list->header(0));
    click(list->header(1));
    EXPECT_TRUE(list->isOpen(items[0].first));
    EXPECT_TRUE(list->isOpen(items[1].first));
    click(list->header(0));
    EXPECT_FALSE(list->isOpen(items[0].first));
    EXPECT_TRUE(list->isOpen(items[1].first));
}

TEST_F(ConnectPageTest, CardsAndBoxesAnswerTheKeyboard) {
    Host h(*store, 1180);
    PickCard* card = dynamic_cast<ConnectToolStep*>(h.page->currentStep())->card("aider");
    // The accessible name joins the tool's name and its short note, so a screen reader reads both
    // for one card.
    EXPECT_EQ(card->accessibleName(), "Aider, Парное программирование");
    card->setFocus();
    // Space must do all that a click does: save the tool and move on. The card is not used
    // afterwards, since the page has left its step.
    QTest::keyClick(card, Qt::Key_Space);
    settle();
    EXPECT_EQ(h.page->step(), ConnectStep::model);
    EXPECT_EQ(h.page->tool(), "aider");
    h.page->go(ConnectStep::check);
    settle();
    IssuesList* list = dynamic_cast<ConnectCheckStep*>(h.page->currentStep())->issuesList();
    list->header(0)->setFocus();
    QTest::keyClick(list->header(0), Qt::Key_Return);
    settle();
    EXPECT_TRUE(list->isOpen(list->items()[0].first));
}
