/*
 * Puts the recipe buttons into the window, writes a page's button into a recipe as a step, and
 * builds recipes on a thread. BuildRecipe marks the window busy and starts the thread; the
 * observer and the thread's last call post their news to the window's side through Qt's event
 * queue; EndBuild joins the thread and frees the window again. thread_ stays joinable from start
 * to EndBuild, and that is what tells that a build is going on.
 */
#include "RecipeActions.h"

#include "app/Dialogs.h"
#include "app/QtText.h"
#include "app/URowsmith.h"
#include "text/Utf.h"

#include <QFileDialog>
#include <QPushButton>
#include <QFileInfo>
#include <QInputDialog>
#include <QMetaObject>

#include <exception>

namespace rs {

namespace {

const QString kFilter = QStringLiteral("Recipe (*.toml);;All files (*)");

// Reports each step to the window's thread as it finishes.
class StatusObserver : public recipe::BuildObserver {
public:
    StatusObserver(QObject* context, TMain& window, QString name, size_t steps)
        : context_(context), window_(window), name_(std::move(name)), steps_(steps) {}
    // Called during the build, so it collects failures in its own list and only posts the status
    // text. The text is copied into the call, which may run after this observer is gone.
    void Finished(const recipe::Step& step, const recipe::StepResult& result) override {
        ++done_;
        const QString label = ToQString(step.Label());
        for (const auto& m : result.messages) failures.push_back(label + QStringLiteral(": ") + ToQString(m));
        const QString text = QStringLiteral("Building ") + name_ + QStringLiteral(": ") + QString::number(done_) +
                             QStringLiteral(" of ") + QString::number(steps_) + QStringLiteral(" steps; ") + label +
                             QStringLiteral(": ") + ToQString(result.Text());
        TMain* window = &window_;
        QMetaObject::invokeMethod(
            context_, [window, text] { window->ShowStatus(text); }, Qt::QueuedConnection);
    }
    QStringList failures;  // read after the build

private:
    QObject* context_;
    TMain& window_;
    QString name_;
    size_t steps_;
    size_t done_ = 0;
};

}  // namespace

QString ModalRecipeDialogs::RecipeToAddTo(QWidget* parent) {
    // A save dialog accepts a file that does not exist yet. The overwrite question is turned off
    // because the step is added to an existing recipe.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Add to recipe"), QStringLiteral("rowsmith.toml"),
                                        kFilter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString ModalRecipeDialogs::RecipeToBuild(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Build recipe"), QString(), kFilter);
}

int ModalRecipeDialogs::Button(QWidget* parent, const QStringList& captions) {
    bool ok = false;
    // The list is not editable, so an accepted item is one of the captions and indexOf finds it.
    const QString item = QInputDialog::getItem(parent, QStringLiteral("Add to recipe"),
                                               QStringLiteral("The step runs the button:"), captions, 0, false, &ok);
    return ok ? static_cast<int>(captions.indexOf(item)) : -1;
}

RecipeActions::RecipeActions(TMain& window, Dialogs& dialogs, RecipeDialogs& ask)
    : window_(window), dialogs_(dialogs), ask_(ask) {
    add_ = window.AddAction(QStringLiteral("btAddToRecipe"), QStringLiteral("Add to recip&e..."),
                            [this] { AddToRecipe(); });
    add_->setToolTip(QStringLiteral("Adds this page's button, with its fields, as a step of a recipe (rowsmith.toml)"));
    build_ = window.AddAction(QStringLiteral("btBuildRecipe"), QStringLiteral("B&uild recipe..."),
                              [this] { BuildRecipe(); });
    build_->setToolTip(QStringLiteral("Runs every step of a recipe that is not up to date"));
}

RecipeActions::~RecipeActions() {
    // Waits for the build to end, without stopping it, because the thread uses this object. Calls
    // still queued for the object are then dropped with it, EndBuild among them.
    if (thread_.joinable()) thread_.join();
}

void RecipeActions::AddToRecipe() {
    const std::vector<const GeneratorSpec*> buttons = window_.PageGenerators();
    if (buttons.empty()) return;
    size_t which = 0;
    if (buttons.size() > 1) {
        QStringList captions;
        for (const auto* g : buttons) captions << ToQString(g->caption);
        const int i = ask_.Button(&window_, captions);
        // Covers the -1 of a cancelled choice and any index outside the page's buttons.
        if (i < 0 || static_cast<size_t>(i) >= buttons.size()) return;
        which = static_cast<size_t>(i);
    }
    const GeneratorSpec& g = *buttons[which];
    const QString path = ask_.RecipeToAddTo(&window_);
    if (path.isEmpty()) return;
    // The fields are read only after the dialogs, so a cancelled one leaves nothing to undo.
    const RunRequest request = window_.ButtonRequest(g);
    recipe::AppendStep(FromQString(path),
                       {g.name, request.inputFile, request.outputPath, recipe::ChangedSettings(g, request.settings)});
    window_.ShowStatus(QStringLiteral("Added \"") + ToQString(g.caption) + QStringLiteral("\" to ") + path);
}

void RecipeActions::BuildRecipe() {
    // A thread that has finished stays joinable until EndBuild runs. Assigning a new thread before
    // that would end the program.
    if (window_.Running() || thread_.joinable()) return;
    const QString path = ask_.RecipeToBuild(&window_);
    if (path.isEmpty()) return;
    // Loaded before the window is made busy: if this throws, the buttons are still enabled and no
    // thread has started.
    recipe::Recipe r = recipe::Load(FromQString(path));  // a recipe that cannot be used: the error report
    const QString name = QFileInfo(path).fileName();
    window_.Busy();
    add_->setEnabled(false);
    build_->setEnabled(false);
    window_.ShowStatus(QStringLiteral("Building ") + name + QStringLiteral(": 0 of ") +
                       QString::number(r.steps.size()) + QStringLiteral(" steps"));
    // The thread owns its copies of the recipe and the name, since this method returns while the
    // build runs.
    thread_ = std::thread([this, r = std::move(r), name] {
        StatusObserver observer(this, window_, name, r.steps.size());
        recipe::BuildSummary summary;
        try {
            summary = recipe::Build(r, {}, observer);
        } catch (const std::exception& e) {
            // An exception leaving the thread would end the program; it becomes one more failure,
            // and the summary stays as constructed.
            observer.failures.push_back(ToQString(e.what()));
        }
        // Posted after the status calls of this thread and to the same object, so it runs after
        // them and its status text is the last.
        QMetaObject::invokeMethod(
            this, [this, summary, failures = observer.failures] { EndBuild(summary, failures); }, Qt::QueuedConnection);
    });
}

void RecipeActions::EndBuild(const recipe::BuildSummary& summary, const QStringList& failures) {
    // The thread has posted its last call, so the wait is short. Joining first makes Building()
    // false before BuildFinished is emitted.
    thread_.join();
    window_.Idle();
    add_->setEnabled(true);
    build_->setEnabled(true);
    window_.ShowStatus(ToQString(summary.Text()));
    // The failed steps' messages as the window shows a run's, each after its step.
    if (!failures.isEmpty()) dialogs_.Error(&window_, failures.join(QStringLiteral("\n\n")));
    emit BuildFinished();
}

}  // namespace rs
