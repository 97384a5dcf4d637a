#pragma once
// "Add to recipe..." and "Build recipe...": the window's side of recipes (rowsmith.toml).
#include "recipe/Build.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <thread>

class QWidget;

namespace rs {

class Dialogs;
class TMain;

// What the recipe actions ask, behind an interface so that tests answer.
class RecipeDialogs {
public:
    virtual ~RecipeDialogs() = default;
    // The recipe a step goes into (new or existing; it is added to, never replaced). "" when cancelled.
    virtual QString RecipeToAddTo(QWidget* parent) = 0;
    virtual QString RecipeToBuild(QWidget* parent) = 0;
    // Which of the page's buttons, by index; -1 when cancelled.
    virtual int Button(QWidget* parent, const QStringList& captions) = 0;
};

class ModalRecipeDialogs : public RecipeDialogs {
public:
    QString RecipeToAddTo(QWidget* parent) override;
    QString RecipeToBuild(QWidget* parent) override;
    int Button(QWidget* parent, const QStringList& captions) override;
};

class RecipeActions : public QObject {
    Q_OBJECT
public:
    // Puts the two actions into the window's action area; lives no longer than the window.
    RecipeActions(TMain& window, Dialogs& dialogs, RecipeDialogs& ask);
    // Waits for a build that is still going on.
    ~RecipeActions() override;

    // The current page's button as a step: the input, the output folder and the settings that
    // differ from their defaults.
    void AddToRecipe();
    // Builds a recipe on a thread of its own; the status line follows its steps.
    void BuildRecipe();
    bool Building() const { return thread_.joinable(); }

signals:
    void BuildFinished();

private:
    void EndBuild(const recipe::BuildSummary& summary, const QStringList& failures);

    TMain& window_;
    QWidget* add_ = nullptr;
    QWidget* build_ = nullptr;
    Dialogs& dialogs_;
    RecipeDialogs& ask_;
    std::thread thread_;
};

}  // namespace rs
