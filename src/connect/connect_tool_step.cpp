/*
 * Builds the tool picker of the connect guide from the catalog's groups, one grid of cards per
 * group. The constructor reads the groups and the page's tool once, and each card reports a click
 * straight to the page. A card's drawing, its height and its least width rest on the same fonts
 * and on one sum of logo, gaps and caret, so a change to one of them must reach the others.
 */
#include "connect/connect_tool_step.h"

#include <QVBoxLayout>
#include <algorithm>

#include "connect/connect_page.h"
#include "connect/pick_card.h"
#include "connect/step_head.h"
#include "connect/tool_logo_tile.h"
#include "design/auto_grid.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/cabinet.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// A linear search through the catalog; an id it doesn't hold gives an empty string, which
// `toolCard` then leaves out of the accessible name.
QString shortOf(const QString& id) {
    for (const auto& t : Cabinet::shared().tools)
        if (t.id == id) return t.short_;
    return {};
}

// Shared by measuring and painting: the letter spacing changes where a name wraps, so a font
// without it would give other heights than the drawn ones.
QFont nameFont() {
    QFont f = Font::inter(ConnectToolStep::kName, QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, ConnectToolStep::kNameTracking);
    return f;
}

// The width the name and the short text get in a card's row.
qreal textWidth(qreal row) {
    // Two gaps, one on each side of the text, and the caret come off beside the logo tile: a row
    // 40 points wider than the tile leaves 0, which is raised to 1 so that the wrapping never gets
    // an empty or negative width.
    return std::max<qreal>(1, row - ToolLogoTile::kSide - 2 * ConnectToolStep::kGap - ConnectToolStep::kCaret);
}

// The height of the name over the short text, each wrapped at `width`.
qreal textHeight(const QString& name, const QString& caption, qreal width) {
    return TextBlock::measure(name, nameFont(), width, 0) + ConnectToolStep::kTextGap +
           TextBlock::measure(caption, Font::inter(ConnectToolStep::kShort), width, 0);
}

// The painter and the height function hold copies of the texts, so they don't depend on the
// catalog after this call. The card keeps the texts it was built with.
PickCard* toolCard(const QString& id, bool on, QWidget* parent) {
    const QString name = ConnectPage::name(id);
    const QString caption = shortOf(id);
    // A name or a short text longer than the card wraps: the card grows
    // rather than cutting them.
    auto paint = [id, name, caption](QPainter& p, const QRectF& r) {
        ToolLogoTile::paint(p, QPointF(r.left(), r.center().y() - ToolLogoTile::kSide / 2), id);
        const qreal x = r.left() + ToolLogoTile::kSide + ConnectToolStep::kGap;
        const qreal w = textWidth(r.width());
        const QFont sf = Font::inter(ConnectToolStep::kShort);
        const qreal nh = TextBlock::measure(name, nameFont(), w, 0);
        // Name, gap and short text are centred as one block. With 18 and 16 points of text the
        // block is 18 + 2 + 16 = 36 high and starts 18 above the middle of the row.
        const qreal y = r.center().y() - textHeight(name, caption, w) / 2;
        TextBlock::paint(p, QRectF(x, y, w, nh), name, nameFont(), T::fg(), 0, Qt::AlignLeft, false);
        const qreal sy = y + nh + ConnectToolStep::kTextGap;
        TextBlock::paint(p, QRectF(x, sy, w, TextBlock::measure(caption, sf, w, 0)), caption, sf, T::muted(), 0,
                         Qt::AlignLeft, false);
        Icon::paint(p,
                    QRectF(r.right() - ConnectToolStep::kCaret, r.center().y() - ConnectToolStep::kCaret / 2,
                           ConnectToolStep::kCaret, ConnectToolStep::kCaret),
                    Ph::caretRight, PhWeight::regular, T::muted(0.6));
    };
    auto* card = new PickCard(on, ToolLogoTile::kSide, paint, caption.isEmpty() ? name : name + ", " + caption, parent);
    // Wrapped texts can make the row taller than the logo tile but never lower. The function gets
    // the content width without the card's padding, the same width the painter sees in `r`.
    card->setContentHeight([name, caption](qreal row) {
        return std::max<qreal>(ToolLogoTile::kSide, textHeight(name, caption, textWidth(row)));
    });
    // No word is broken: a grid too narrow for the longest gives up a column.
    const qreal word = std::max(DrawnText::longestWord(name, nameFont()),
                                DrawnText::longestWord(caption, Font::inter(ConnectToolStep::kShort)));
    // The inverse of `textWidth`: a longest word of 70.2 points asks for 71 + 1 = 72 beside the
    // fixed parts, so at this least width the text still gets 72. The spare point keeps rounding
    // from breaking the word.
    card->setMinimumContentWidth(ToolLogoTile::kSide + 2 * ConnectToolStep::kGap + ConnectToolStep::kCaret +
                                 std::ceil(word) + 1);
    // `ConnectToolStep::card` finds the card by this name.
    card->setObjectName(id);
    return card;
}

}  // namespace

ConnectToolStep::ConnectToolStep(ConnectPage& page, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new StepHead(
        1, L("Where do you want to use Tavlen?"),
        L("Pick the program: the next steps show exactly what to paste into it, with your key already filled in."),
        std::nullopt, this));
    // Gathered so that the columns can be shared once every group's grid has its cards.
    QList<AutoGrid*> grids;
    for (const auto& group : Cabinet::shared().toolGroups) {
        auto* title = new TextBlock(group.title, Font::inter(kGroupTitle, QFont::Medium), T::muted, this);
        title->setSingleLine(true);
        col->addSpacing(int(kGroupTop));
        col->addWidget(title);
        col->addSpacing(int(kGroupBelow));
        auto* grid = new AutoGrid(4, kGrid, this);
        for (const QString& id : group.ids) {
            auto* card = toolCard(id, page.tool() == id, grid);
            // The id is copied because the action runs long after the loop; the page is held by
            // reference and must outlive the cards.
            card->setAction([&page, id] { page.chooseTool(id); });
            grid->addWidget(card);
            cards_.append(card);
        }
        col->addWidget(grid);
        grids.append(grid);
    }
    // The groups' cards stand in one set of columns.
    AutoGrid::share(grids);
}

PickCard* ConnectToolStep::card(const QString& id) const {
    // Were an id listed in two groups, the card of the earlier group would be returned.
    for (PickCard* c : cards_)
        if (c->objectName() == id) return c;
    return nullptr;
}

}  // namespace tavlen
