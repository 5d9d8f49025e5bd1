/*
 * Builds the connection check screen in a single pass: the constructor asks the page for the
 * chosen tool once and lays out a heading, an optional model test, a list of known problems and a
 * settings checker, top to bottom. The tool id drives both the problem list, merged by issues(),
 * and the checker's wire format, picked by wireFor(). Nothing here listens for later changes, so
 * another tool needs a new step.
 */
#include "connect/connect_check_step.h"

#include <QVBoxLayout>

#include "connect/connect_page.h"
#include "connect/padded.h"
#include "connect/issues_list.h"
#include "connect/setup_check_view.h"
#include "connect/step_head.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/cabinet.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The first three characters when all are digits, else none.
std::optional<QString> code(const QString& title) {
    // A title shorter than three characters comes back whole from left(3), so the loop stays
    // within bounds.
    const QString head = title.left(3);
    for (const QChar c : head)
        if (!c.isDigit()) return std::nullopt;
    return head;
}

}  // namespace

QList<ConnectCheckStep::Pair> ConnectCheckStep::issues(const QList<Pair>& guide, const QList<Pair>& common) {
    QList<Pair> out = guide;
    for (const Pair& c : common) {
        // With "401 Wrong key" in the guide, a common "401 Unauthorized" is dropped, while a
        // common "Timeout" has no code and is kept.
        const auto mine = code(c.first);
        bool overridden = false;
        if (mine)
            for (const Pair& g : guide) overridden = overridden || g.first.left(3) == *mine;
        if (!overridden) out.append(c);
    }
    return out;
}

QString ConnectCheckStep::wireFor(const QString& tool) {
    const auto& guides = Cabinet::shared().guides;
    const auto g = guides.constFind(tool);
    // The end check must come before the dereference; a tool with no guide falls to "anthropic",
    // as does any wire other than "openai".
    return g != guides.cend() && g->wire == QLatin1String("openai") ? QStringLiteral("openai")
                                                                    : QStringLiteral("anthropic");
}

ConnectCheckStep::ConnectCheckStep(ConnectPage& page, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const QString tool = page.tool();
    // clang-format off
    const QString sub = L("The button sends a short request from the cabinet: if it works here, the key and the balance are fine, and the problem is in the tool's settings.");
    const QString pasteHint = L("Paste the address and the key from your tool's settings exactly as they are there: the cabinet will find spaces, quotes, a wrong /v1 or a wrong key.");
    // clang-format on
    col->addWidget(new StepHead(4, L("Check the connection"), sub, ConnectPage::name(tool), this));
    // Two things may be absent: the maker, since calling an empty std::function throws, and the
    // widget it returns. Either way the step simply has no test row.
    if (page.modelTest())
        if (QWidget* test = page.modelTest()(nullptr)) col->addWidget(padded(test, kTestTop, this), 0, Qt::AlignLeft);

    const auto caption = [this](const QString& text) {
        return new TextBlock(text, Font::inter(kCaption, QFont::Medium), T::fg, this);
    };
    const auto hint = [this](const QString& text) {
        auto* t = new TextBlock(text, Font::inter(kHint), T::muted, this);
        t->setLineSpacing(3);
        return t;
    };
    col->addWidget(padded(caption(L("If it does not work")), kCaptionTop, this));
    col->addWidget(padded(hint(L("Find the error you see. Click it to see what to do.")), kHintTop, this));
    const auto& guides = Cabinet::shared().guides;
    const auto guide = guides.constFind(tool);
    // A tool without a guide passes an empty list, which leaves just the common problems.
    issues_ = new IssuesList(issues(guide != guides.cend() ? guide->issues : QList<Pair>{}, Cabinet::shared().common));
    col->addWidget(padded(issues_, kListTop, this));
    col->addWidget(padded(caption(L("Check what you typed")), kCaptionTop, this));
    col->addWidget(padded(hint(pasteHint), kHintTop, this));
    checker_ = new SetupCheckView(wireFor(tool), ConnectPage::origin(), page.store());
    col->addWidget(padded(checker_, kListTop, this));
}

}  // namespace tavlen
