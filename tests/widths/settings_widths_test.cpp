// The settings page's first tab between the design widths, the side panel
// open: the key-in-use card and the profile card show every text whole and
// none over another, whether the window starts at the width or is dragged
// there from a wide one.
#include "settings/key_in_use_card.h"
#include "settings/profile_card.h"
#include "widths_fixture.h"

namespace {

const DemoEnv kSettingsTab{{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}};

class SettingsWidths : public WidthsFixture {
protected:
    // What is wrong with the two cards as the window shows them now.
    QStringList cardFaults() {
        QStringList out;
        auto* key = shown<KeyInUseCard>();
        auto* profile = shown<ProfileCard>();
        if (!key || !profile) return {"the cards are not shown"};
        const auto keyTexts = SeenTexts::paintedIn(win.get(), key);
        out << SeenTexts::faults(keyTexts);
        for (const char* text : {"Баланс", "Получено\u00a0"})
            if (SeenTexts::named(keyTexts, QString::fromUtf8(text)).isEmpty() &&
                !std::any_of(keyTexts.begin(), keyTexts.end(),
                             [&](const SeenTexts::Seen& s) { return s.text.startsWith(QString::fromUtf8(text)); }))
                out << QString::fromUtf8("«%1» is not drawn").arg(QString::fromUtf8(text));
        const auto profileTexts = SeenTexts::paintedIn(win.get(), profile);
        out << SeenTexts::faults(profileTexts);
        for (const char* text : {"Вход", "Аккаунт создан", "Последний вход"})
            if (SeenTexts::named(profileTexts, QString::fromUtf8(text)).isEmpty())
                out << QString::fromUtf8("the fact «%1» is not drawn").arg(QString::fromUtf8(text));
        return out;
    }
};

TEST_F(SettingsWidths, TheFirstTabsCardsShowEveryTextWholeAndApart) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1150, 1100, 1060, 1024}) {
            open(kSettingsTab, width);
            for (const QString& f : cardFaults()) ADD_FAILURE() << theme << " " << width << " fresh: " << qPrintable(f);
            shot(QString("widths-settings-%1-%2").arg(theme).arg(width));
        }
        // Dragged from a wide window through the same widths.
        open(kSettingsTab, 1180);
        for (int width : {1150, 1100, 1060, 1024}) {
            resizeTo(width);
            for (const QString& f : cardFaults())
                ADD_FAILURE() << theme << " " << width << " resized: " << qPrintable(f);
        }
    }
}

}  // namespace
