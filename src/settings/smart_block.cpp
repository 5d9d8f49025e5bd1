/*
 * Builds the settings card that turns one provider's smart routing on or off and assigns its
 * models to kinds of request. The constructor reads the provider record once and creates the
 * controls from it: without an offer it hides itself, and with routing off it stops after the
 * header. A click on a routing control does not change the card's fields; it sends a small JSON
 * body through `setSmart`, and the card goes on showing the values it was built with. The chat
 * button is different: it calls `useModel` and follows the store's model through `syncUse`. The
 * optional provider id decides whether the controls that write can act.
 */
#include "settings/smart_block.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "design/keep_place.h"
#include "design/a11y.h"
#include "design/btn.h"
#include "design/drawn_text.h"
#include "design/end_accessory.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/icon.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/t.h"
#include "design/t_switch.h"
#include "design/text_block.h"
#include "service/outside_words.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/path_id.h"
#include "settings/runs_text.h"
#include "design/flow_layout.h"
#include "state/providers_record.h"
#include "state/store.h"

namespace tavlen {

namespace {
// A value that yields no string becomes an empty one, and the rest of the block reads empty as
// "nothing chosen".
QString smartText(const J& v) {
    return v.str().value_or(QString());
}
// A model's name as the provider gave it, for the eye only: what is sent
// back stays as it came.
QString shownName(const QString& name) {
    return OutsideWords::shown(name, OutsideWords::Lines::join);
}
}  // namespace

// Built on the first call and shared afterwards. The texts are kept untranslated and go through
// `L` when a row is built, so the table does not fix a language. Its order is the order of the
// rows, and the ids are the keys sent and looked up under `roles`; `general` and `image` are also
// compared literally further down, so renaming them here means changing those places too.
const QList<SmartBlock::Role>& SmartBlock::roles() {
    static const QList<Role> table = {
        {QString::fromUtf8("general"), QString::fromUtf8("Everyday requests"),
         QString::fromUtf8("Questions, texts, chat")},
        {QString::fromUtf8("complex"), QString::fromUtf8("Complex requests"),
         QString::fromUtf8("Analysis, planning, long context")},
        {QString::fromUtf8("code"), QString::fromUtf8("Code"), QString::fromUtf8("Code, errors, work with files")},
        {QString::fromUtf8("fast"), QString::fromUtf8("Quick answers"), QString::fromUtf8("Short questions")},
        {QString::fromUtf8("vision"), QString::fromUtf8("Pictures in the message"),
         QString::fromUtf8("Photos and screenshots you attach")},
        {QString::fromUtf8("image"), QString::fromUtf8("Picture generation"),
         QString::fromUtf8("Pictures the chat makes")},
    };
    return table;
}

// An empty `auto_id` counts as no offer even when `smart` is present: the chat button and the API
// line would have no model id to give.
bool SmartBlock::offered(const J& p) {
    return !p["smart"].missing() && !smartText(p["smart"]["auto_id"]).isEmpty();
}

// For `code` and a model `m1` this gives {"roles":{"code":"m1"}}, naming just the one role. The
// automatic row of the menu passes an empty model, which goes out as an empty string, not as null.
QJsonObject SmartBlock::roleBody(const QString& role, const QString& model) {
    return QJsonObject{{"roles", QJsonObject{{role, model}}}};
}

// Names every role with an explicit null. It goes by `roles()`, so a role added to the table is
// covered without a change here.
QJsonObject SmartBlock::autoBody() {
    QJsonObject all;
    for (const Role& r : roles()) all.insert(r.id, QJsonValue::Null);
    return QJsonObject{{"roles", all}};
}

SmartBlock::SmartBlock(Store& store, Menus& menus, const J& p, QWidget* parent)
    : QWidget(parent), store_(store), menusHost_(menus), p_(p) {
    // Stays unset when the record has no usable id; the branches on `id_` below then leave the
    // switch, the menus and the automatic pick disabled.
    id_ = PathId::whole(p["id"]);
    const J smart = p["smart"];
    on_ = smart["on"].boolean();
    autoId_ = smartText(smart["auto_id"]);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    col->setSpacing(0);
    // Returning here leaves the switch and both buttons null and the list of menus empty, so code
    // that reaches for them through the accessors must allow for null.
    if (!offered(p)) {
        hide();
        return;
    }

    auto* header = new QWidget(this);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(int(kGap));
    switch_ = new TSwitch(on_, header);
    switch_->setAccessibleName(L("Smart routing"));
    if (id_) {
        // The state is copied when the card is built, and a click asks for its opposite: built
        // with routing on, it sends {"on":false} together with the message that routing is off.
        const bool was = on_;
        const qint64 id = *id_;
        switch_->setAction([this, id, was] {
            store_.providers().setSmart(id, QJsonObject{{"on", !was}},
                                        QString(was ? "Smart routing is off" : "Smart routing is on"));
        });
    } else {
        // Without a usable provider id nothing can be asked of the service:
        // the switch only shows the state, looks it, and says why.
        switch_->setEnabled(false);
        switch_->setToolTip(L("The service sent this provider without an id: its smart routing cannot be changed here"));
    }
    hl->addWidget(switch_, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(header);
    auto* tl = new QVBoxLayout(texts);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(2);
    tl->addWidget(new TextBlock(L("Smart routing"), Font::inter(13.5, QFont::DemiBold), T::fg, texts));
    // clang-format off
    auto* sub = new TextBlock(on_ ? L("The model «Smart routing» picks the right model of this provider for every request.")
                          // clang-format on
                          : L("Turn it on: every request goes to the model of this provider that suits it."),
                      Font::inter(13), T::muted, texts);
    HeightFollower::follow(sub);
    tl->addWidget(sub);
    // The button exists only while routing is on. Otherwise `use_` stays null and is passed on as
    // null to the accessory below.
    if (on_) {
        use_ = new Btn(QString(), BtnKind::primary, header);
        use_->setSmall(true);
        const QString model = autoId_;
        use_->setAction([this, model] { store_.useModel(model); });
        if (id_) KeepPlace::key(use_, QString::number(*id_), QStringLiteral("smart-use"));
        // The button was made with an empty title, so this first call gives it its text and look;
        // the connection then covers later changes of the chat's model made anywhere else.
        syncUse();
        connect(&store_, &Store::modelChanged, this, &SmartBlock::syncUse);
    }
    // Where the texts would have to break a word beside the button, the
    // button goes below them.
    hl->addWidget(new EndAccessory(
                      texts, use_, [texts] { return qreal(texts->minimumSizeHint().width()); }, kGap, kGap, header),
                  1, Qt::AlignVCenter);
    HeightFollower::follow(header);
    col->addWidget(header);
    // With routing off the card ends at its header: no role rows and no footer, so `pickAll_`
    // stays null and `menus_` empty.
    if (!on_) return;

    col->addSpacing(int(kGap));
    col->addWidget(new Hairline(this));
    for (const Role& r : roles()) col->addWidget(roleRow(r));
    col->addSpacing(8);
    auto* footer = new QWidget(this);
    auto* wrap = new FlowLayout(footer, kFooterGap, Qt::AlignLeft, FlowLayout::Wide::fit);
    pickAll_ = new RunsButton({TextRun{L("Pick the models automatically"), T::muted, 1, false, false, true, true}},
                              Font::inter(13), footer);
    if (id_) {
        const qint64 id = *id_;
        // The body has no `on` field, so this click asks for the roles to be cleared and says
        // nothing about the switch. The id is captured by value, as in the switch's action.
        pickAll_->setAction([this, id] {
            store_.providers().setSmart(id, autoBody(), QString::fromUtf8("Models picked automatically"));
        });
        KeepPlace::key(pickAll_, QString::number(*id_), QStringLiteral("smart-auto"));
    } else {
        pickAll_->setEnabled(false);
    }
    wrap->addWidget(pickAll_);
    auto* api = new RunsText(
        {TextRun{L("In the API:") + QString::fromUtf8(" "), T::muted}, TextRun{shownName(autoId_), T::fg, 0.8, false, true}},
        Font::inter(13), footer);
    wrap->addWidget(api);
    HeightFollower::follow(footer);
    col->addWidget(footer);
}

// Compares the routing model's id with the chat's current model. Equal gives the outlined
// «Selected in the chat», anything else the primary «Use in the chat»; the button's action is the
// same in both cases.
void SmartBlock::syncUse() {
    if (!use_) return;
    const bool selected = autoId_ == store_.model();
    use_->setTitle(selected ? L("Selected in the chat") : L("Use in the chat"));
    use_->setKind(selected ? BtnKind::outline : BtnKind::primary);
}

// The two labels for an unset role have to match those of the automatic row in `roleMenu`, so that
// the closed control reads like the entry ticked in the menu. With nothing stored, `general` gives
// «First model of the list» and `code` gives «Same as everyday requests».
QString SmartBlock::shownFor(const QString& role) const {
    const QString current = smartText(p_["smart"]["roles"][role]);
    if (!current.isEmpty()) return shownName(current);
    return role == QLatin1String("general") ? L("First model of the list") : L("Same as everyday requests");
}

QWidget* SmartBlock::roleRow(const Role& role) {
    auto* row = new QWidget(this);
    auto* hl = new QHBoxLayout(row);
    hl->setContentsMargins(0, int(kRolePadY), 0, int(kRolePadY));
    hl->setSpacing(int(kGap));
    auto* texts = new QWidget(row);
    auto* tl = new QVBoxLayout(texts);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(2);
    // The title wraps in a narrow row; the description is kept to one line
    // and ends in an ellipsis where it does not fit.
    auto* title = new TextBlock(L(role.title), Font::inter(13.5, QFont::Medium), T::fg, texts);
    HeightFollower::follow(title);
    auto* desc = new TextBlock(L(role.description), Font::inter(12.5), T::muted, texts);
    desc->setSingleLine(true, TextFit::elide);
    tl->addWidget(title);
    tl->addWidget(desc);
    hl->addWidget(texts, 1);

    QStringList choices;
    // Image models are read as plain strings from their own list, while the other roles share
    // `models`, where each entry is an object and its `name` is taken.
    if (role.id == QLatin1String("image")) {
        for (const J& m : p_["image_models"].array()) choices << smartText(m);
    } else {
        for (const J& m : p_["models"].array()) choices << smartText(m["name"]);
    }
    // A row without choices gets a text in place of the button and adds nothing to `menus_`. That
    // list can therefore be shorter than `roles()`, and a position in it does not tell the role.
    if (choices.isEmpty()) {
        auto* none = new TextBlock(role.id == QLatin1String("image")
                                       ? L("The provider lists no image models: pictures come from Tavlen")
                                       : L("No models"),
                                   Font::inter(13), T::muted, row);
        HeightFollower::follow(none);
        hl->addWidget(none, 1);
        return row;
    }
    // The painter and the spoken name both use this copy, so they agree with each other, and
    // another model appears only when the row is built again.
    const QString shown = shownFor(role.id);
    const QString roleId = role.id;
    auto* button = new MenuButton(
        menusHost_, MenuSide::below, false, true, kMenuMinWidth,
        [shown](QPainter& p, const QRectF& r, const MenuButton::Face& face) {
            p.setRenderHint(QPainter::Antialiasing);
            // Half a pixel inwards puts the one-pixel border on whole pixels; on the edge itself
            // it would be smeared over two.
            const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(face.open ? T::line2() : T::line(), 1));
            p.setBrush(T::bg());
            p.drawRoundedRect(box, 8, 8);
            p.setFont(Font::mono(12.5));
            p.setPen(T::fg());
            // Takes off the padding on both sides, the caret and 4 more pixels before it. A button
            // 200 wide leaves 200 - 20 - 12 - 4 = 164 for the text, which ends at 174, and the
            // caret starts at 178.
            const QRectF text(r.left() + kFieldPadX, r.top(), r.width() - 2 * kFieldPadX - kCaret - 4, r.height());
            DrawnText::line(p, text, Qt::AlignVCenter | Qt::AlignLeft, shown, TextFit::elide);
            Icon::paint(p, QRectF(r.right() - kFieldPadX - kCaret, r.center().y() - kCaret / 2, kCaret, kCaret),
                        Ph::caretUpDown, PhWeight::regular, T::muted());
        },
        [this, roleId, choices](Menus& m) { return roleMenu(m, roleId, choices); }, row);
    // The choice shown is part of the name: "title: model".
    button->setAccessibleName(A11y::inRow(L(role.title), shown));
    button->setLabelSize(QSize(int(kMenuMinWidth), int(kFieldHeight)));
    button->setMinimumWidth(120);
    button->setFixedHeight(int(kFieldHeight));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!id_) button->setEnabled(false);
    // The provider's id and the role together tell the buttons apart: provider 7 and `code` give
    // "7" and "role-code".
    if (id_) KeepPlace::key(button, QString::number(*id_), QStringLiteral("role-") + roleId);
    menus_ << button;
    hl->addWidget(button, 1, Qt::AlignVCenter);
    return row;
}

// Ticks are decided on the names as they came, not as shown, because two different names could
// look alike once prepared for display. A stored model that is no longer among the choices leaves
// no row ticked.
QWidget* SmartBlock::roleMenu(Menus& menus, const QString& role, const QStringList& choices) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    const QString current = smartText(p_["smart"]["roles"][role]);
    // The rows belong to the menu's box, not to this block, so their actions may outlive it. The
    // guarded pointer is null by then and the click does nothing, where a plain `this` would
    // dangle.
    QPointer<SmartBlock> self(this);
    MenuRow::Options autoRow;
    autoRow.checked = current.isEmpty();
    const QString autoLabel =
        role == QLatin1String("general") ? L("First model of the list") : L("Same as everyday requests");
    // The empty model stands for the automatic choice, the same meaning `current.isEmpty()` has
    // for the tick above.
    lay->addWidget(new MenuRow(menus, autoLabel, autoRow, [self, role] {
        if (self) self->set(role, QString());
    }));
    for (const QString& c : choices) {
        MenuRow::Options o;
        o.checked = c == current;
        o.monoTitle = true;
        lay->addWidget(new MenuRow(menus, shownName(c), o, [self, role, c] {
            if (self) self->set(role, c);
        }));
    }
    return box;
}

// The menu buttons are already disabled without an id; this check also keeps `*id_` from being
// read while it is empty.
void SmartBlock::set(const QString& role, const QString& model) {
    if (!id_) return;
    store_.providers().setSmart(*id_, roleBody(role, model), QString::fromUtf8("Saved"));
}

void SmartBlock::setBusy(bool on) {
    // Waiting, not disabled: the control that acted keeps the focus.
    if (use_) use_->setPending(on);
    if (pickAll_) pickAll_->setPending(on);
    for (MenuButton* m : menus_) m->setPending(on);
}

void SmartBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(on_ ? T::brand(0.6) : T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace tavlen
