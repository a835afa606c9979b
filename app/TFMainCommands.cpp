/*
 * Runs the main window's commands by action name and handles its show, close and minimise events.
 * RegisterBuiltInCommands fills the handlers_ map, and RunCommand looks a name up there and calls
 * its handler. A name with no handler gives a "not available" notice, and any std::exception a
 * handler throws becomes an error box. ApplyViewState and OnTreeClicked change modes by triggering
 * actions rather than calling the setters directly. The first showEvent defers OnFirstShown, which
 * opens the startup database and always emits StartupFinished.
 */
#include "app/TFMain.h"

#include "app/ActionCatalog.h"
#include "app/HelpFile.h"
#include "app/TFAbout.h"
#include "app/TFDebug.h"
#include "app/TFPrefs.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace filomark {

void TFMain::RegisterBuiltInCommands()
{
    // Only specs in the ViewMode or CopyMoveMode group get a handler here; specs in other groups
    // are skipped by this loop.
    for (const ActionSpec& spec : ActionSpecs()) {
        // The mode is copied into each lambda, so every action keeps its own value after the loop
        // moves on.
        const int mode = spec.ModeValue;
        if (spec.Group == ActionGroup::ViewMode)
            SetCommandHandler(QLatin1String(spec.Name), [this, mode] { SetShowMode(mode); });
        else if (spec.Group == ActionGroup::CopyMoveMode)
            SetCommandHandler(QLatin1String(spec.Name), [this, mode] { SetCopyMoveMode(mode); });
    }
    SetCommandHandler(QStringLiteral("ActPreferences"), [this] { ShowPreferences(); });
    SetCommandHandler(QStringLiteral("ActHelp"), [this] { ShowHelp(); });
    SetCommandHandler(QStringLiteral("ActAbout"), [this] { ShowAbout(); });
    SetCommandHandler(QStringLiteral("ActShowDebug"), [this] { ShowDebugWindow(); });
    SetCommandHandler(QStringLiteral("ActClose"), [this] { close(); });
}

void TFMain::SetCommandHandler(const QString& actionName, CommandHandler handler)
{
    // insert replaces any handler already stored under the same name, so a later SetCommandHandler
    // overrides a built-in one.
    handlers_.insert(actionName, std::move(handler));
}

bool TFMain::HasCommandHandler(const QString& actionName) const
{
    return handlers_.contains(actionName);
}

QString TFMain::NotAvailableText(const QString& caption)
{
    QString name = caption;
    // Accelerator markers and a trailing ellipsis are stripped, so a caption "&Export..." is
    // reported as "Export".
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1String("...")))
        name.chop(3);
    return QStringLiteral("The command \"%1\" is not available yet.").arg(name);
}

void TFMain::RunCommand(const QString& actionName)
{
    const auto handler = handlers_.constFind(actionName);
    if (handler == handlers_.constEnd()) {
        // The notice uses the action's caption; when no action has that name, the raw action name
        // is shown instead.
        const QAction* action = Action(actionName);
        dialogs_.Information(NotAvailableText(action != nullptr ? action->text() : actionName));
        return;
    }
    // What a command does not handle itself reaches the user as an error box
    // and the program goes on.
    try {
        (*handler)();
    } catch (const std::exception& error) {
        dialogs_.Error(QString::fromUtf8(error.what()));
    }
}

void TFMain::SetShowMode(int showMode)
{
    // The search panel is visible only in substring mode and hidden in every other mode.
    PnlSearch->setVisible(showMode == ShowBySubstring);
    StatusPanel[0]->setText(ShowModeStatusText(showMode));
    State.CurShowMode = showMode;
    // The query is rebuilt for every mode, but only the two category modes also call
    // ReopenResources.
    RebuildResourceQuery();
    if (showMode == ShowCategory || showMode == ShowCategoryTree)
        ReopenResources();
}

void TFMain::SetCopyMoveMode(int copyMoveMode)
{
    State.CurCopyMoveMode = copyMoveMode;
    StatusPanel[1]->setText(CopyMoveModeStatusText(copyMoveMode));
}

void TFMain::OnTreeClicked()
{
    // The switch triggers the action named ActViewResMode1, so whatever is connected to it runs as
    // it would on a click. It is skipped when the setting is off or the mode is already
    // ShowCategoryTree.
    if (Preferences.AutoSwitchToCategoryView && State.CurShowMode != ShowCategoryTree)
        Action(QStringLiteral("ActViewResMode1"))->trigger();
}

void TFMain::ApplyViewState(int copyMoveMode, int showMode)
{
    State.CurCopyMoveMode = copyMoveMode;
    State.CurShowMode = showMode;
    // With no database open, only State is stored and no action is triggered, so the status panels
    // and search panel keep their current look.
    if (!State.DbOpened)
        return;
    // Pressing a button runs its command as a click does; a value outside the
    // known modes presses nothing and the mode keeps that value.
    if (QAction* view = Action(ShowModeActionName(showMode)))
        view->trigger();
    if (QAction* drag = Action(CopyMoveModeActionName(copyMoveMode)))
        drag->trigger();
}

void TFMain::ShowNoDatabase()
{
    State.CurDbFileName.clear();
    State.CurDbName.clear();
    StatusPanel[0]->setText(QStringLiteral(" No Database is open"));
    setWindowTitle(ProductTitle);
}

QString TFMain::OpenDatabaseCaption(const QString& fileName, const QString& databaseName)
{
    // For example, a fileName of "a.rdb" and a databaseName of "My Resources" give the product
    // title followed by ` Manage "a.rdb" Database Name: My Resources`.
    return ProductTitle + QStringLiteral(" Manage \"") + fileName + QStringLiteral("\" Database Name: ")
           + databaseName;
}

void TFMain::OnFirstShown()
{
    // A failure here has no command to report it: the error box says it and
    // the window starts without a catalogue.
    try {
        const QString path = StartupDatabasePath();
        // An empty path means there is no startup database, so the window stays empty and the view
        // state is not restored.
        if (!path.isEmpty()) {
            OpenDatabase(path, true, false);
            RestoreViewState();
        }
    } catch (const std::exception& error) {
        dialogs_.Error(QString::fromUtf8(error.what()));
    }
    // StartupFinished is emitted in every case: after an opened database, after a failure, or when
    // there is no path.
    emit StartupFinished();
}

void TFMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Sizes set while the window was hidden are applied on every showing, before the first-show
    // check, not only on the first one.
    if (panelSizesPending_)
        ApplyPanelSizes();
    if (firstShowDone_)
        return;
    firstShowDone_ = true;
    // After the window has painted, so questions asked at start have a parent on screen.
    QTimer::singleShot(0, this, &TFMain::OnFirstShown);
}

void TFMain::closeEvent(QCloseEvent* event)
{
    // Window settings are written before the catalogue work, so a failure in that work does not
    // lose them.
    SaveWindowSettings();
    try {
        // The pending edit is posted before the database state is saved. A std::exception from
        // either step shows CloseNotSaved, and the close still goes ahead.
        catalogue_->PostPendingEdit();
        SaveDatabaseState(false);
    } catch (const std::exception&) {
        dialogs_.Error(CatalogueMessages::CloseNotSaved);
    }
    if (TrayIcon != nullptr)
        TrayIcon->hide();
    // The close is always accepted; nothing above can cancel it.
    event->accept();
}

void TFMain::changeEvent(QEvent* event)
{
    // The window is hidden only when a tray icon exists and is visible; otherwise it stays
    // minimised. The hide is deferred with a zero timer, so it happens after the state-change
    // handling has finished.
    QMainWindow::changeEvent(event);
    // Minimised, the window leaves the task bar and waits in the notification area.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon != nullptr
        && TrayIcon->isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TFMain::SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
    // ShowHelp calls the opener without a null check, so an opener must be set before help is
    // asked for.
    urlOpener_ = std::move(opener);
}

QString TFMain::HelpFilePath() const
{
    return FindHelpFile();
}

void TFMain::ShowHelp(int topic)
{
    const QString path = HelpFilePath();
    if (path.isEmpty()) {
        dialogs_.Warning(QStringLiteral("The help file \"%1\" was not found.").arg(HelpFileName()));
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    // Topic 5 becomes the fragment "topic5"; a topic of 0 or less opens the file at its start.
    if (topic > 0)
        url.setFragment(QStringLiteral("topic%1").arg(topic));
    // The opener's false result is the only failure signal, and it is reported with the full path.
    if (!urlOpener_(url))
        dialogs_.Warning(QStringLiteral("The help file \"%1\" could not be opened.").arg(path));
}

void TFMain::ShowPreferences()
{
    // When the form does not exist, the command does nothing and shows no message.
    if (forms_.Prefs != nullptr)
        dialogs_.ExecDialog(*forms_.Prefs);
}

void TFMain::ShowAbout()
{
    if (forms_.About != nullptr)
        dialogs_.ExecDialog(*forms_.About);
}

void TFMain::Trace(const QString& line)
{
    // Without a debug form, trace lines are dropped and not kept for later.
    if (forms_.Debug != nullptr)
        forms_.Debug->AppendLine(line);
}

void TFMain::ShowDebugWindow()
{
    if (forms_.Debug == nullptr)
        return;
    // Showing, raising and activating the form brings an already open but covered debug window to
    // the front.
    forms_.Debug->show();
    forms_.Debug->raise();
    forms_.Debug->activateWindow();
}

} // namespace filomark
