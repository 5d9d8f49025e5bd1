/*
 * Builds the profile card once, then fills it from two sources: the security report held by
 * SettingsState and the account held by Store. A change signal from either runs sync(), which asks
 * present() whether to show the card, has shown() work out the values afresh, and writes them into
 * the widgets. The card keeps no copy of the values apart from what its widgets display, and both
 * sources are held by reference and must outlive it.
 */
#include "settings/profile_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/show_in_place.h"
#include "design/auto_grid.h"
#include "design/card_section.h"
#include "design/cell.h"
#include "design/fonts.h"
#include "design/logos.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/profile_picture.h"
#include "settings/settings_state.h"
#include "state/store.h"

namespace tavlen {

namespace {
// The report's profile key for when the account was made.
const QString kProfileCreatedKey = QStringLiteral("created_at");
}  // namespace

ProfileCard::ProfileCard(Store& store, SettingsState& state, QWidget* parent)
    : QWidget(parent), store_(store), state_(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section = new CardSection(L("Profile"), std::nullopt, false, true);
    outer->addWidget(section);

    auto* identity = new QWidget;
    auto* il = new QHBoxLayout(identity);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(int(kIdentityGap));
    picture_ = new ProfilePicture(identity);
    il->addWidget(picture_, 0, Qt::AlignVCenter);
    auto* lines = new QWidget(identity);
    auto* ll = new QVBoxLayout(lines);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(int(kLineGap));
    first_ = new TextBlock(QString(), Font::inter(kNameFont, QFont::Medium), T::fg, lines);
    first_->setSingleLine(true, TextFit::elide);
    second_ = new TextBlock(QString(), Font::inter(kSubFont), T::muted, lines);
    second_->setSingleLine(true, TextFit::elide);
    ll->addWidget(first_);
    ll->addWidget(second_);
    il->addWidget(lines, 1, Qt::AlignVCenter);
    section->addWidget(identity);

    auto* grid = new AutoGrid(3, kGridGap);
    auto* method = new Cell;
    auto* label = new TextBlock(L("Sign-in"), Font::inter(12, QFont::Medium), T::muted, method);
    label->setSingleLine(true);
    method->addWidget(label);
    methodRow_ = new QWidget(method);
    auto* ml = new QHBoxLayout(methodRow_);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(int(kMethodGap));
    githubMark_ = new GitHubMark(kMethodMark, methodRow_);
    googleMark_ = new GoogleMark(kMethodMark, methodRow_);
    method_ = new TextBlock(QString(), Font::inter(kMethodFont), T::fg, methodRow_);
    method_->setSingleLine(true);
    ml->addWidget(githubMark_, 0, Qt::AlignVCenter);
    ml->addWidget(googleMark_, 0, Qt::AlignVCenter);
    ml->addWidget(method_, 1, Qt::AlignVCenter);
    method->addWidget(methodRow_);
    grid->addWidget(method);
    // Adds a label above an empty value. The cell goes out through the reference and the value is
    // returned, because sync() fills the value but hides the whole cell, label included.
    auto fact = [grid](const QString& label, Cell*& cell) {
        cell = new Cell;
        auto* l = new TextBlock(label, Font::inter(12, QFont::Medium), T::muted, cell);
        l->setSingleLine(true);
        cell->addWidget(l);
        auto* v = new TextBlock(QString(), Font::inter(kMethodFont), T::fg, cell);
        v->setSingleLine(true);
        cell->addWidget(v);
        grid->addWidget(cell);
        return v;
    };
    created_ = fact(L("Account created"), createdCell_);
    last_ = fact(L("Last sign-in"), lastCell_);
    section->addWidget(grid);
    failure_ = new LoadFailure(L("Could not load the security report"), [this] {
        // Shows the retry as busy at once; the next sync() sets it again from secLoading().
        // reloadSec may be unset, hence the test before the call.
        failure_->setBusy(true);
        if (state_.reloadSec) state_.reloadSec();
    });
    section->addWidget(failure_);

    auto* noteBox = new QWidget;
    auto* nl = new QVBoxLayout(noteBox);
    nl->setContentsMargins(0, int(kNoteAbove), 0, 0);
    note_ = new TextBlock(QString(), Font::inter(kNoteFont), T::muted, noteBox);
    note_->setLineSpacing(kNoteLineGap);
    HeightFollower::follow(note_);
    nl->addWidget(note_);
    section->addWidget(noteBox);

    connect(&state_, &SettingsState::secChanged, this, &ProfileCard::sync);
    connect(&store_, &Store::accountChanged, this, &ProfileCard::sync);
    // The signals report later changes only, so the first fill is done here, once all the widgets
    // it writes to exist.
    sync();
}

bool ProfileCard::present() const {
    const auto& account = store_.account();
    // Either source is enough: an account profile shows the card before the report has come.
    if (account && account->profile) return true;
    return state_.sec() && !(*state_.sec())["profile"].missing();
}

ProfileCard::Shown ProfileCard::shown() const {
    Shown s;
    const J report = state_.sec() ? (*state_.sec())["profile"] : J();
    std::optional<Profile> a;
    if (const auto& account = store_.account()) a = account->profile;
    // The report wins for each field by itself: if it has a name but no login, and the account's
    // login is "octo", the name comes from the report and the login is "octo". With neither, the
    // field is empty.
    auto pick = [&](const char* key, const std::optional<QString> Profile::*field) {
        if (const auto v = report[key].str()) return *v;
        if (a && (*a).*field) return *((*a).*field);
        return QString();
    };
    s.provider = pick("provider", &Profile::provider);
    s.name = pick("name", &Profile::name);
    s.email = pick("email", &Profile::email);
    s.login = pick("login", &Profile::login);
    s.picture = pick("picture", &Profile::picture);
    // Any other provider, an empty one included, is shown as Google.
    s.github = s.provider == QLatin1String("github");
    // The first line falls back from name to e-mail to login. With just the login "octo" the first
    // line is "octo" and the second "@octo".
    s.first = !s.name.isEmpty() ? s.name : !s.email.isEmpty() ? s.email : s.login;
    if (!s.email.isEmpty())
        s.second = s.email;
    else if (!s.login.isEmpty())
        s.second = QStringLiteral("@") + s.login;
    // "…" while the report is on its way; "—" once it failed to come. A
    // report without a date leaves it empty, and its fact is left out.
    const QString pending = state_.secFailed() ? QStringLiteral("—") : QStringLiteral("…");
    auto date = [&](const QString& key) {
        // A report already held wins over the failed state: its dates stay even while secFailed()
        // is true.
        if (!state_.sec()) return pending;
        const auto v = report[key].str();
        return v ? Fmt::when(*v).trimmed() : QString();
    };
    s.created = date(kProfileCreatedKey);
    s.last = date(QStringLiteral("last_login"));
    return s;
}

void ProfileCard::sync() {
    showInPlace(this, present());
    const Shown s = shown();
    picture_->set(s.picture, s.github);
    first_->setText(s.first);
    second_->setText(s.second);
    // Hidden rather than left blank: a hidden widget takes no room in the layout, so the first
    // line alone sits level with the middle of the picture.
    second_->setVisible(!s.second.isEmpty());
    githubMark_->setVisible(s.github);
    googleMark_->setVisible(!s.github);
    method_->setText(s.github ? QStringLiteral("GitHub") : QStringLiteral("Google"));
    // Follows the real loading state, which also ends the busy look set by the retry button.
    failure_->setBusy(state_.secLoading());
    failure_->setVisible(state_.secFailed());
    created_->setText(s.created);
    last_->setText(s.last);
    createdCell_->setVisible(!s.created.isEmpty());
    lastCell_->setVisible(!s.last.isEmpty());
    note_->setText(s.github ? L("Name and picture come from GitHub and update on every sign-in.")
                            : L("Name and picture come from Google and update on every sign-in."));
}

}  // namespace tavlen
