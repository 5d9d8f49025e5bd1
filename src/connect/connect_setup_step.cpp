/*
 * Builds the setup step once, in the constructor, and then keeps its text current. The address
 * note, the instruction list, the shell choice and the key hint are made at construction;
 * refresh() renews the rest from the tool, shell, key and model, which it reads afresh on each
 * run. A change on the page or in the store arrives as a signal that carries no value and simply
 * leads to refresh(). Two forms of the configuration run side by side: copy_ holds the real key
 * for the clipboard, shown_ the masked one for the screen.
 */
#include "connect/connect_setup_step.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "connect/connect_page.h"
#include "connect/padded.h"
#include "connect/connect_snippets.h"
#include "connect/connect_tint.h"
#include "connect/disclosure.h"
#include "connect/runs_block.h"
#include "connect/step_head.h"
#include "connect/steps_list.h"
#include "design/code_box.h"
#include "design/fonts.h"
#include "design/segmented.h"
#include "design/shell_button.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/api.h"
#include "service/cabinet.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The paragraph that names the API format and the address, on a tinted
// box; a click, Space or Return copies the address.
class AddressNote : public ShellButton {
public:
    AddressNote(QList<RunsBlock::Run> runs, QWidget* parent) : ShellButton(1, 0, parent), runs_(std::move(runs)) {
        QString all;
        // Reads runs_, since the parameter runs has been moved from by now. The text is painted by
        // hand, so the joined runs give assistive tools a name to read.
        for (const auto& r : runs_) all += r.text;
        setAccessibleName(all);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // The text wraps at the width less 14 on each side: w = 600 leaves 572 for the runs, and
        // 20 is added for the space above and below. paintEvent() must use the same padding and
        // the same last argument, or the text would not match the height reserved for it. qMax
        // keeps the width positive when a layout asks about less than 28.
        return int(std::ceil(RunsBlock::measure(runs_, qMax(1.0, w - 2 * ConnectSetupStep::kNotePadX), 3) +
                             2 * ConnectSetupStep::kNotePadY));
    }
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Keyboard focus is outlined only while the pointer is elsewhere. The 0.75 inset below is
        // half of the 1.5 pen, so the stroke stays inside the widget.
        p.setPen(hasFocus() && !hovered() ? QPen(T::fg(0.35), 1.5) : Qt::NoPen);
        p.setBrush(tint(4));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), ConnectSetupStep::kNoteRadius,
                          ConnectSetupStep::kNoteRadius);
        RunsBlock::paint(p, QPointF(ConnectSetupStep::kNotePadX, ConnectSetupStep::kNotePadY),
                         width() - 2 * ConnectSetupStep::kNotePadX, runs_, 3);
    }

private:
    QList<RunsBlock::Run> runs_;
};

}  // namespace

// What the copy buttons run: the store copies and shows the notice.
std::function<void(const QString&)> ConnectSetupStep::copier() const {
    // The returned function may outlive the store. QPointer turns null when the store is
    // destroyed, and the copy is then skipped.
    QPointer<Store> store(&page_.store());
    return [store](const QString& text) {
        if (store) store->copy(text);
    };
}

QString ConnectSetupStep::masked(const QString& key) {
    const QString dots(8, QChar(0x2022));
    // Up to 16 characters, only the first half is shown: 10 characters give 5 and the dots, 16
    // give 8, an empty key just the dots. A 40-character key shows its first 12 and last 4. The
    // number of dots is fixed, so it does not tell how many characters are hidden.
    if (key.size() <= 16) return key.left(qMin<qsizetype>(8, key.size() / 2)) + dots;
    return key.left(12) + dots + key.right(4);
}

ConnectSetupStep::ConnectSetupStep(ConnectPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);
    const QString tool = page.tool();
    const auto& guides = Cabinet::shared().guides;
    const auto guide = guides.constFind(tool);
    // A tool without a catalog entry counts as "none": it gets neither the address note nor the
    // instruction list, but the rest of the step is still built.
    const QString wire = guide != guides.cend() ? guide->wire : QStringLiteral("none");
    const QString origin = ConnectPage::origin();
    const QString address = wire == QLatin1String("openai") ? origin + "/v1" : origin;

    col_->addWidget(new StepHead(3, L("Paste the configuration"), page.info().note, ConnectPage::name(tool), this));

    if (wire != QLatin1String("none")) {
        const bool openai = wire == QLatin1String("openai");
        const QFont text = Font::inter(kText);
        auto* note = new AddressNote({{(openai ? L("This tool speaks the OpenAI format: the address is")
                                               : L("This tool speaks the Anthropic format: the address is")) +
                                           " ",
                                       text, T::fg},
                                      {address, Font::mono(kText), T::fg, true},
                                      {" " + (openai ? L("(with /v1).") : L("(without /v1).")), text, T::fg}},
                                     this);
        Store* store = &page.store();
        note->setAction([store, address] { store->copy(address); });
        note_ = note;
        col_->addWidget(padded(note, kNoteTop, this));
    }
    if (guide != guides.cend()) col_->addWidget(padded(new StepsList(guide->steps), kStepsTop, this));

    // For other tools seg_ and osHint_ stay null, which is why refresh() checks osHint_ before it
    // sets the text.
    if (ConnectSnippets::dependsOnOS(tool)) {
        auto* seg = new Seg({{int(ConnectOS::unixLike), QStringLiteral("macOS / Linux")},
                             {int(ConnectOS::ps), QStringLiteral("Windows PowerShell")},
                             {int(ConnectOS::cmd), QStringLiteral("Windows CMD")}},
                            int(page.os()), false);
        // The choice goes to the page and is not kept here; refresh() reads it back through
        // page_.os().
        seg->onChange([this](const QVariant& v) { page_.setOS(ConnectOS(v.toInt())); });
        seg_ = seg;
        col_->addWidget(padded(seg, kSegTop, this));
        auto* hint = new TextBlock(QString(), Font::inter(kText), T::muted);
        osHint_ = hint;
        col_->addWidget(padded(hint, kHintTop, this));
    }
    // Holds the place of the code box in the column. refresh() makes a new box each time, and
    // adding that to col_ directly would put it below the hints and the disclosure.
    codeSlot_ = new QWidget(this);
    auto* slot = new QVBoxLayout(codeSlot_);
    slot->setContentsMargins(0, 0, 0, 0);  // the code box keeps its own space above
    slot->setSpacing(0);
    col_->addWidget(codeSlot_);

    const bool hasKey = API::shared().key().has_value();
    if (!hasKey) {
        auto* hint =
            new RunsBlock({{L("The key is not shown in this tab: replace") + " ", Font::inter(kText), T::muted},
                           {L("YOUR_KEY"), Font::mono(kText), T::muted},
                           {" " + L("with yours, or sign in again."), Font::inter(kText), T::muted}},
                          0);
        keyHint_ = hint;
        col_->addWidget(padded(hint, kHintTop, this));
    }
    auto* byHand = new TextBlock(QString(), Font::inter(kText), T::muted);
    byHand_ = byHand;
    col_->addWidget(padded(byHand, kHintTop, this));

    disclosure_ = new Disclosure(L("Save it for good"), L("so you do not paste the commands every time"));
    col_->addWidget(padded(disclosure_, kDisclosureTop, this));
    auto* intro =
        new TextBlock(L("The commands above last until the terminal window is closed. To make it work every time:"),
                      Font::inter(kText), T::muted, disclosure_);
    disclosure_->content()->addWidget(intro);

    // Comes after the widgets are made, because refresh() uses codeSlot_, byHand_ and disclosure_
    // without a null check. Both connections below have this widget as their context, so they end
    // with it.
    refresh();
    connect(&page, &ConnectPage::stateChanged, this, [this] { refresh(); });
    connect(&page.store(), &Store::modelChanged, this, [this] { refresh(); });
}

void ConnectSetupStep::refresh() {
    const QString tool = page_.tool();
    const ConnectOS os = page_.os();
    const QString origin = ConnectPage::origin();
    const std::optional<QString> held = API::shared().key();
    const QString key = held.value_or(L("YOUR_KEY"));
    const QString model = page_.store().model();
    copy_ = ConnectSnippets::snippet(tool, os, key, model, origin);
    // Only a real key is masked; the placeholder is shown as it is.
    const bool mask = held && ConnectSnippets::safeKey(key) && !key.isEmpty();
    // Replacing an empty key would insert the dots around every character, and a key that fails
    // safeKey() has already given way to a marker; mask is false in both cases. The text is taken
    // by value because replace() changes it in place, while copy_ has to keep the real key.
    const auto hide = [&](QString text) { return mask ? text.replace(key, masked(key)) : text; };
    shown_ = hide(copy_);

    if (osHint_) {
        // clang-format off
        static_cast<TextBlock*>(osHint_)->setText(
            os == ConnectOS::unixLike ? L("Terminal on macOS or Linux.")
            : os == ConnectOS::ps ? L("PowerShell: the blue window, also the terminal in VS Code and Windows Terminal. The prompt starts with PS.")
                                  : L("CMD: the black «Command Prompt» window. The prompt starts with C:\\ without PS."));
        // clang-format on
    }
    // deleteLater() waits for the event loop, so the old box is hidden at once; otherwise both
    // boxes would be laid out until then.
    if (code_) {
        code_->hide();
        code_->deleteLater();
    }
    auto* code = new CodeBox(shown_, copy_, copier(), codeSlot_);
    code->setName(L("Configuration"));
    code_ = code;
    codeSlot_->layout()->addWidget(code_);

    QStringList byHand;
    // These are the checks by which ConnectSnippets puts in its markers, so the sentence names the
    // ones now in the text. With both values rejected it lists PASTE_YOUR_KEY_HERE,
    // PASTE_MODEL_ID_HERE.
    if (!ConnectSnippets::safeKey(key)) byHand << QString::fromLatin1(ConnectSnippets::kKeyByHand);
    if (!ConnectSnippets::safeModel(model)) byHand << QString::fromLatin1(ConnectSnippets::kModelByHand);
    static_cast<TextBlock*>(byHand_)->setText(
        byHand.isEmpty()
            ? QString()
            : L("Some characters cannot go into commands safely: type the value yourself in place of {marks}.",
                {{"marks", byHand.join(", ")}}));
    // Hides the wrapper made by padded(), not just the text, so that no empty space is left above
    // it.
    byHand_->parentWidget()->setVisible(!byHand.isEmpty());

    const auto blocks = ConnectSnippets::permanent(tool, os, key, model, origin);
    // Some choices have nothing to unfold, such as codex on macOS or Linux; the whole section is
    // hidden then.
    disclosure_->parentWidget()->setVisible(!blocks.isEmpty());
    if (blocks_) {
        blocks_->hide();
        blocks_->deleteLater();
    }
    // One container holds all the blocks, so the next refresh() can drop them together, while the
    // intro added in the constructor stays above them.
    blocks_ = new QWidget(disclosure_);
    auto* col = new QVBoxLayout(blocks_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const auto& b : blocks) {
        col->addSpacing(int(kBlockTop));
        col->addWidget(new TextBlock(L(b.title), Font::inter(14, QFont::Medium), T::fg, blocks_));
        if (b.where) {
            auto* where = new TextBlock(L(*b.where), Font::inter(kText), T::muted, blocks_);
            where->setLineSpacing(3);
            col->addSpacing(int(kWhereTop));
            col->addWidget(where);
        }
        auto* box = new CodeBox(hide(b.code), b.code, copier(), blocks_);
        box->setName(L(b.title));
        col->addWidget(box);
    }
    disclosure_->content()->addWidget(blocks_);
}

}  // namespace tavlen
