#pragma once
#include <QWidget>

namespace tavlen {

class CardSection;
class DeleteAccountButton;
class Store;
class TField;

// Deletes the account on the service once the user has typed the
// confirmation word, then signs out. Shown only for an account with a
// sign-in profile. While a deletion runs (and after it succeeded) neither
// the button nor Return in the field starts another.
class DeleteAccountCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 260;

    explicit DeleteAccountCard(Store& store, QWidget* parent = nullptr);

    // The word to type: "DELETE" through the catalog.
    static QString confirmationWord();
    // Whether `typed` is the word: blanks and tabs around it and case ignored.
    static bool matches(const QString& typed);

    // The store's deletion is under way (or succeeded, and the sign-out follows).
    bool busy() const;
    TField* field() const { return field_; }
    DeleteAccountButton* button() const { return button_; }

private:
    void remove();
    void sync();

    Store& store_;
    QString word_;
    CardSection* section_;
    TField* field_;
    DeleteAccountButton* button_;
};

}  // namespace tavlen
