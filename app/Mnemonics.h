#pragma once
// Accelerators of a page: each caption gets the first of its letters that no other caption of
// the page has taken, the first letters of its words before the others.
#include <QString>

namespace rs {

class Mnemonics {
public:
    // reserved: letters that the window's own actions hold on every page.
    explicit Mnemonics(const QString& reserved = {}) : used_(reserved.toLower()) {}
    // The caption as written (an "&" in it is text) as a button's text, "&" before its letter;
    // without one when every letter of it is taken.
    QString Take(const QString& caption);

private:
    QString used_;
};

// A button's text as it reads: "&Convert" -> "Convert", "A && B" -> "A & B".
QString WithoutMnemonic(const QString& text);

}  // namespace rs
