#include "connect/connect_tool_step.h"

#include <QVBoxLayout>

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

QString shortOf(const QString& id) {
    for (const auto& t : Cabinet::shared().tools)
        if (t.id == id) return t.short_;
    return {};
}

PickCard* toolCard(const QString& id, bool on, QWidget* parent) {
    const QString name = ConnectPage::name(id);
    const QString caption = shortOf(id);
    auto paint = [id, name, caption](QPainter& p, const QRectF& r) {
        ToolLogoTile::paint(p, QPointF(r.left(), r.center().y() - ToolLogoTile::kSide / 2), id);
        const qreal x = r.left() + ToolLogoTile::kSide + ConnectToolStep::kGap;
        const qreal right = r.right() - ConnectToolStep::kCaret - ConnectToolStep::kGap;
        QFont nf = Font::inter(ConnectToolStep::kName, QFont::Medium);
        nf.setLetterSpacing(QFont::AbsoluteSpacing, ConnectToolStep::kNameTracking);
        const QFont sf = Font::inter(ConnectToolStep::kShort);
        const QFontMetricsF nm(nf), sm(sf);
        const qreal h = nm.height() + 2 + sm.height();
        const qreal y = r.center().y() - h / 2;
        p.setFont(nf);
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(x, y, right - x, nm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setFont(sf);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(x, y + nm.height() + 2, right - x, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        caption);
        Icon::paint(p,
                    QRectF(r.right() - ConnectToolStep::kCaret, r.center().y() - ConnectToolStep::kCaret / 2,
                           ConnectToolStep::kCaret, ConnectToolStep::kCaret),
                    Ph::caretRight, PhWeight::regular, T::muted(0.6));
    };
    auto* card = new PickCard(on, ToolLogoTile::kSide, paint, caption.isEmpty() ? name : name + ", " + caption, parent);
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
    for (const auto& group : Cabinet::shared().toolGroups) {
        auto* title = new TextBlock(group.title, Font::inter(kGroupTitle, QFont::Medium), T::muted, this);
        title->setSingleLine(true);
        col->addSpacing(int(kGroupTop));
        col->addWidget(title);
        col->addSpacing(int(kGroupBelow));
        auto* grid = new AutoGrid(4, kGrid, this);
        for (const QString& id : group.ids) {
            auto* card = toolCard(id, page.tool() == id, grid);
            card->setAction([&page, id] { page.chooseTool(id); });
            grid->addWidget(card);
            cards_.append(card);
        }
        col->addWidget(grid);
    }
}

PickCard* ConnectToolStep::card(const QString& id) const {
    for (PickCard* c : cards_)
        if (c->objectName() == id) return c;
    return nullptr;
}

}  // namespace tavlen
