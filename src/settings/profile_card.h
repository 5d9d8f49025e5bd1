#pragma once
#include <QString>
#include <QWidget>

namespace tavlen {

class Store;
class SettingsState;
class ProfilePicture;
class TextBlock;
class LogoView;
class LoadFailure;
class Cell;

// Who the user signed in as on the web: picture, name, e-mail or login, the
// outside account (GitHub or Google), when the account was made and last
// signed in. Values come from the security report's profile first, then
// from the account's own sign-in profile; with neither the card is hidden.
class ProfileCard : public QWidget {
public:
    static constexpr qreal kIdentityGap = 14, kLineGap = 2, kNameFont = 16, kSubFont = 13;
    static constexpr qreal kGridGap = 10, kMethodMark = 14, kMethodGap = 6, kMethodFont = 13.5;
    static constexpr qreal kNoteAbove = 16, kNoteFont = 13, kNoteLineGap = 3;

    ProfileCard(Store& store, SettingsState& state, QWidget* parent = nullptr);

    // The values shown, for the lines below the picture.
    struct Shown {
        QString provider, name, email, login, picture;
        bool github = false;
        QString first, second;  // the two identity lines; second empty = hidden
        QString created, last;  // the two dates as shown; empty = the fact left out
    };
    Shown shown() const;
    bool present() const;

    ProfilePicture* picture() const { return picture_; }
    TextBlock* firstLine() const { return first_; }
    TextBlock* secondLine() const { return second_; }
    TextBlock* createdValue() const { return created_; }
    TextBlock* lastValue() const { return last_; }
    TextBlock* note() const { return note_; }
    // Shown when the report did not load, with a button to load it again.
    LoadFailure* failure() const { return failure_; }

private:
    void sync();

    Store& store_;
    SettingsState& state_;
    ProfilePicture* picture_;
    TextBlock* first_;
    TextBlock* second_;
    QWidget* methodRow_;
    LogoView* githubMark_;
    LogoView* googleMark_;
    TextBlock* method_;
    Cell* createdCell_ = nullptr;
    Cell* lastCell_ = nullptr;
    TextBlock* created_;
    TextBlock* last_;
    TextBlock* note_;
    LoadFailure* failure_;
};

}  // namespace tavlen
