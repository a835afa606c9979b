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
    for (const ActionSpec& spec : ActionSpecs()) {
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
    handlers_.insert(actionName, std::move(handler));
}

bool TFMain::HasCommandHandler(const QString& actionName) const
{
    return handlers_.contains(actionName);
}

QString TFMain::NotAvailableText(const QString& caption)
{
    QString name = caption;
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1String("...")))
        name.chop(3);
    return QStringLiteral("The command \"%1\" is not available yet.").arg(name);
}

void TFMain::RunCommand(const QString& actionName)
{
    const auto handler = handlers_.constFind(actionName);
    if (handler == handlers_.constEnd()) {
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
    PnlSearch->setVisible(showMode == ShowBySubstring);
    StatusPanel[0]->setText(ShowModeStatusText(showMode));
    State.CurShowMode = showMode;
    RebuildResourceQuery();
    if (showMode == ShowCategory || showMode == ShowCategoryTree)
        ReopenResources();
}

void TFMain::SetCopyMoveMode(int copyMoveMode)
{
    State.CurCopyMoveMode = copyMoveMode;
    StatusPanel[1]->setText(CopyMoveModeStatusText(copyMoveMode));
}

void TFMain::RebuildResourceQuery()
{
    // The grid's query is built by the catalogue operations once the engine
    // serves queries; the search strip's part needs no catalogue.
    if (State.CurShowMode == ShowBySubstring) {
        const QSignalBlocker blocker(CBSearch);
        CBSearch->setEditText(QString());
        CBSearch->setFocus();
    }
}

void TFMain::ReopenResources()
{
    // Re-runs the grid's query once the catalogue operations provide one.
}

void TFMain::OnSearchTextChanged(const QString& text)
{
    if (searchBusy_ || text.size() < 2)
        return;
    searchBusy_ = true;
    // Every searched text joins the history, repeated texts included; adding an
    // item must not replace what the user is typing.
    const int cursor = CBSearch->lineEdit()->cursorPosition();
    {
        const QSignalBlocker blocker(CBSearch);
        CBSearch->addItem(text);
        CBSearch->setEditText(text);
    }
    CBSearch->lineEdit()->setCursorPosition(cursor);
    searchBusy_ = false;
}

void TFMain::OnTreeClicked()
{
    if (Preferences.AutoSwitchToCategoryView && State.CurShowMode != ShowCategoryTree)
        Action(QStringLiteral("ActViewResMode1"))->trigger();
}

void TFMain::ApplyViewState(int copyMoveMode, int showMode)
{
    State.CurCopyMoveMode = copyMoveMode;
    State.CurShowMode = showMode;
    if (!State.DbOpened)
        return;
    // Pressing a button runs its command as a click does; a value outside the
    // known modes presses nothing and the mode keeps that value.
    if (QAction* view = Action(ShowModeActionName(showMode)))
        view->trigger();
    if (QAction* drag = Action(CopyMoveModeActionName(copyMoveMode)))
        drag->trigger();
}

void TFMain::RestoreViewState()
{
    State.CurCopyMoveMode = ModeCopy;
    State.CurShowMode = ShowCategory;
    // The stored modes, category and resource are read from the open catalogue
    // by the catalogue operations; without one there is nothing to restore.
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
    return ProductTitle + QStringLiteral(" Manage \"") + fileName + QStringLiteral("\" Database Name: ")
           + databaseName;
}

QString TFMain::StartupDatabasePath()
{
    if (!CommandLineArguments.isEmpty())
        return CommandLineArguments.constFirst();
    // The catalogue left last comes from the configuration database, which
    // the catalogue operations read; until then nothing is reopened.
    return {};
}

void TFMain::OpenDatabase(const QString& fileName, bool askPassword, bool storeSettings)
{
    Q_UNUSED(askPassword);
    Q_UNUSED(storeSettings);
    State.DbOpened = false;
    dialogs_.Information(QStringLiteral("Opening catalogues is not available yet: \"%1\" was not opened.")
                             .arg(fileName));
}

void TFMain::SaveDatabaseState(bool configOpen)
{
    Q_UNUSED(configOpen);
    // Records the view state in the open catalogue and marks it as left in the
    // configuration database; with no catalogue open there is nothing to record.
}

void TFMain::OnFirstShown()
{
    const QString path = StartupDatabasePath();
    if (!path.isEmpty()) {
        OpenDatabase(path, true, false);
        RestoreViewState();
    }
    emit StartupFinished();
}

void TFMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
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
    SaveWindowSettings();
    try {
        SaveDatabaseState(false);
    } catch (const std::exception&) {
        dialogs_.Error(QStringLiteral("Database parameters was not saved."));
    }
    if (TrayIcon != nullptr)
        TrayIcon->hide();
    event->accept();
}

void TFMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimised, the window leaves the task bar and waits in the notification area.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon != nullptr
        && TrayIcon->isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TFMain::SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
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
    if (topic > 0)
        url.setFragment(QStringLiteral("topic%1").arg(topic));
    if (!urlOpener_(url))
        dialogs_.Warning(QStringLiteral("The help file \"%1\" could not be opened.").arg(path));
}

void TFMain::ShowPreferences()
{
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
    if (forms_.Debug != nullptr)
        forms_.Debug->AppendLine(line);
}

void TFMain::ShowDebugWindow()
{
    if (forms_.Debug == nullptr)
        return;
    forms_.Debug->show();
    forms_.Debug->raise();
    forms_.Debug->activateWindow();
}

} // namespace filomark
