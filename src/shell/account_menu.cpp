/*
 * Draws the account button, an avatar beside two lines of text, and builds the menu it opens.
 * `accountMenuItems` puts the rows together according to the window's width; the button asks for
 * them without a header, which other callers can request. The painter and the spoken name take
 * their words from the same two functions, so what is read out follows what is shown. The rows act
 * directly on the store or the theme, and the store's account signal brings the button up to date.
 */
#include "shell/account_menu.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/drawn_text.h"
#include "model/web_page.h"
#include "design/breakpoints.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/theme.h"
#include "shell/avatar.h"
#include "design/faint.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/page_icon.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The header of the rail's menu: avatar, name and e-mail.
class AccountHeader : public QWidget {
public:
    // The avatar is a child widget and the texts are painted beside it, so the numbers here and in
    // `paintEvent` belong together: 8 + 36 + 8 gives the height of 52, and 8 + 36 + 10 puts the
    // text at 54.
    AccountHeader(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
        avatar_ = new Avatar(store, 36, this);
        avatar_->move(8, 8);
        setFixedHeight(52);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const qreal x = 8 + 36 + 10;
        const qreal w = width() - x - 8;
        const QFont a = Font::inter(13.5, QFont::DemiBold), b = Font::inter(12);
        const QFontMetricsF am(a), bm(b);
        // Centres both lines and the pixel between them as one block. Line heights of 17 and 15
        // give (52 - 17 - 1 - 15) / 2 = 9.5.
        const qreal top = (height() - am.height() - 1 - bm.height()) / 2;
        p.setFont(a);
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(x, top, w, am.height()), Qt::AlignLeft | Qt::AlignVCenter, store_.userName(),
                        TextFit::elide);
        // Stays empty when the account, its profile or the e-mail is absent. The name does not
        // move then, since `top` counts the second line's height regardless.
        QString email;
        if (const auto& acc = store_.account())
            if (acc->profile && acc->profile->email) email = *acc->profile->email;
        p.setFont(b);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(x, top + am.height() + 1, w, bm.height()), Qt::AlignLeft | Qt::AlignVCenter, email,
                        TextFit::elide);
    }

private:
    Store& store_;
    Avatar* avatar_;
};

}  // namespace

// The width, the current page, the theme and a pending sign-out are read once while the rows are
// made. The box is a snapshot and has to be built again to reflect a change.
QWidget* accountMenuItems(Store& store, Menus& menus, bool header, qreal windowWidth) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // A wide window gets the balance and API groups, a narrow one the help row instead. A width of
    // exactly `medium` counts as wide.
    const bool wide = windowWidth >= Breakpoints::medium;
    // The helper may capture everything by reference because it is used only inside this function.
    // The row's action runs after the function has returned, so it takes `page` by value and
    // refers only to the store, which must outlive the menu.
    auto row = [&](Page page, Ph icon, PhWeight weight) {
        MenuRow::Options o;
        o.icon = icon;
        o.weight = weight;
        o.selected = store.page() == page;
        return new MenuRow(menus, Pages::title(page), o, [&store, page] { store.go(page); });
    };
    if (header) {
        lay->addWidget(new AccountHeader(store, box));
        lay->addWidget(new MenuSeparator);
    }
    if (wide) {
        lay->addWidget(new MenuLabel("Баланс"));
        for (WebPage w : {WebPage::overview, WebPage::history})
            lay->addWidget(row(WebPages::page(w), pageIcon(WebPages::page(w)), PhWeight::duotone));
        lay->addWidget(new MenuSeparator);
        lay->addWidget(new MenuLabel("API"));
        for (WebPage w : {WebPage::connect, WebPage::models, WebPage::merge})
            lay->addWidget(row(WebPages::page(w), pageIcon(WebPages::page(w)), PhWeight::duotone));
        lay->addWidget(new MenuSeparator);
    }
    lay->addWidget(row(Page::settings, Ph::gear, PhWeight::regular));
    lay->addWidget(row(Page::faq, Ph::bookOpenText, PhWeight::regular));
    if (!wide) {
        MenuRow::Options o;
        o.icon = Ph::question;
        lay->addWidget(new MenuRow(menus, "Помощь", o, [&store] {
            store.setShowMenu(false);
            store.setShowHelp(true);
        }));
    }
    lay->addWidget(new MenuSeparator);
    {
        // The row names the theme it leads to, not the one in use: in the dark it shows a sun and
        // stores "light". Capturing the value keeps the action true to the label even if the theme
        // changes while the menu is open.
        const bool dark = Theme::dark();
        MenuRow::Options o;
        o.icon = dark ? Ph::sun : Ph::moon;
        lay->addWidget(new MenuRow(menus, dark ? "Светлая тема" : "Тёмная тема", o,
                                   [dark] { Theme::instance().setStored(dark ? "light" : "dark"); }));
    }
    lay->addWidget(new MenuSeparator);
    {
        MenuRow::Options o;
        o.icon = Ph::signOut;
        o.destructive = true;
        // A sign-out waiting for a chat's save says so where it was asked for.
        if (store.signingOut()) o.subtitle = L("Saving the chat…");
        lay->addWidget(new MenuRow(menus, "Выйти", o, [&store] { store.signOut(); }));
    }
    return box;
}

// Falls back from the name to the login and then to a general word, which also serves while there
// is no account.
QString AccountMenu::firstLine(const Store& store) {
    if (const auto& acc = store.account(); acc && acc->profile) {
        if (acc->profile->name) return *acc->profile->name;
        if (acc->profile->login) return *acc->profile->login;
    }
    return "Аккаунт";
}

// Without an e-mail the start of the key stands in, so a prefix `abc` reads `abc…`. With neither,
// the result is empty and `spokenName` leaves out the comma.
QString AccountMenu::secondLine(const Store& store) {
    if (const auto& acc = store.account()) {
        if (acc->profile && acc->profile->email) return *acc->profile->email;
        if (acc->key_prefix) return *acc->key_prefix + QStringLiteral("…");
    }
    return {};
}

QString AccountMenu::spokenName(const Store& store) {
    const QString second = secondLine(store);
    return firstLine(store) + (second.isEmpty() ? QString() : QStringLiteral(", ") + second);
}

AccountMenu::AccountMenu(Store& store, Menus& menus, bool big, QWidget* parent)
    : QWidget(parent), store_(store), big_(big) {
    // Made without a parent because the button it sits on does not exist yet; `setParent` below
    // hands it to the button, which then owns it.
    auto* avatar = new Avatar(store, 32);
    button_ = new MenuButton(
        menus, MenuSide::above, false, true, 192,
        [this](QPainter& p, const QRectF& r, const MenuButton::Face& face) {
            if (face.open) {
                QPainterPath path;
                path.addRoundedRect(r, 10, 10);
                p.fillPath(path, faint(0.06));
            }
            // The text starts after the avatar at 8 + 32 + 10 = 50. On the right a gap of 10, the
            // caret's 16 and a margin of 8 are kept free, so a button 200 wide leaves 116 for the
            // lines.
            const qreal x = 8 + 32 + 10;
            const qreal w = r.width() - x - 10 - 16 - 8;
            const QFont a = Font::inter(big_ ? 15 : 13, QFont::DemiBold), b = Font::inter(big_ ? 13 : 12);
            const QFontMetricsF am(a), bm(b);
            const qreal top = (r.height() - am.height() - 1 - bm.height()) / 2;
            // Names come from the account: plain text, one line each.
            p.setFont(a);
            p.setPen(T::fg());
            DrawnText::line(p, QRectF(x, top, w, am.height()), Qt::AlignLeft | Qt::AlignVCenter,
                            firstLine(store_).simplified(), TextFit::elide);
            p.setFont(b);
            p.setPen(T::muted());
            DrawnText::line(p, QRectF(x, top + am.height() + 1, w, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                            secondLine(store_).simplified(), TextFit::elide);
            Icon::paint(p, QRectF(r.width() - 8 - 16, r.center().y() - 8, 16, 16), Ph::caretUpDown, PhWeight::regular,
                        T::muted());
        },
        [this](Menus& m) { return accountMenuItems(store_, m, false, Breakpoints::of(this).width); }, this);
    avatar->setParent(button_);
    avatar->move(8, 0);
    // Read out as the two lines it shows.
    auto name = [this] { button_->setAccessibleName(spokenName(store_)); };
    // The signal reports only later changes, so the first name is set by hand.
    name();
    // The painter reads the store each time, so a repaint is enough for the two lines. The spoken
    // name is a stored string and has to be set again.
    connect(&store_, &Store::accountChanged, button_, qOverload<>(&QWidget::update));
    connect(&store_, &Store::accountChanged, button_, name);
}

// The fonts have to be the ones the painter uses, or the lines would not fit the height. The
// avatar's 32 is the least: lines of 17 and 15 need 33, which with the small padding of 6 on both
// sides makes 45.
QSize AccountMenu::sizeHint() const {
    const qreal pad = big_ ? 8 : 6;
    const QFontMetricsF am(Font::inter(big_ ? 15 : 13, QFont::DemiBold)), bm(Font::inter(big_ ? 13 : 12));
    return QSizeF(200, std::max<qreal>(32, am.height() + 1 + bm.height()) + 2 * pad).toSize();
}

void AccountMenu::resizeEvent(QResizeEvent*) {
    // The button is in no layout, so it is stretched here by hand. The avatar's position from the
    // constructor is provisional, and this centres it for the actual height.
    button_->setGeometry(rect());
    if (auto* avatar = button_->findChild<Avatar*>()) avatar->move(8, (height() - 32) / 2);
}

}  // namespace tavlen
