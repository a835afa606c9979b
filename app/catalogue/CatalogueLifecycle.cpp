/*
 * Runs a catalogue's life on the engine: creating its tables and registering it, opening it with
 * an optional password check, recording its state and leaving it. Per-catalogue settings go
 * through SettingsStore on C.QryConst against the "res" alias. The list of known catalogue files
 * lives in the DBList table of a separate configuration database, which C.ConnectConfig and
 * C.DisconnectConfig bracket. state_ carries the current name, file, configuration file name,
 * password and the DbOpened flag between these methods, while the view and the dialogs receive the
 * outcomes. CreateCatalogue leaves the file closed, so OpenDatabase follows it before the
 * catalogue is used.
 */
#include "app/catalogue/Catalogue.h"

#include "app/BusyCursor.h"
#include "app/catalogue/CatalogueDates.h"
#include "app/catalogue/CatalogueSchema.h"
#include "app/catalogue/SettingsStore.h"
#include "app/catalogue/SqlText.h"
#include "errors/Exception.h"

#include <QFileInfo>

#include <exception>

namespace filomark {

namespace {

// Database alias that SettingsStore points C.QryConst at before each settings statement.
const QString kAlias = QStringLiteral("res");

QString WherePath(const QString& fileName)
{
    // Matches the Path column exactly, with the name quoted by SqlString. DBList rows are found by
    // file path throughout.
    return QStringLiteral(" Where Path=") + SqlString(fileName);
}

} // namespace

TCatalogue::TCatalogue(TMainState& state, IUserDialogs& dialogs, ICatalogueView& view)
    : state_(state), dialogs_(dialogs), view_(view)
{
    // The work list cursor reads the stored table: the statements that fill it
    // while the cursor walks it reach the table through the same data
    // manager, which the engine refuses to share between an in-memory cursor
    // and a statement.
}

// ---- settings ---------------------------------------------------------------

QString TCatalogue::GetConst(const QString& name, int type, int defaultInteger, const QString& defaultText,
                             double defaultDateTime)
{
    return filomark::GetConst(C.QryConst, kAlias, name, type, defaultInteger, defaultText, defaultDateTime);
}

void TCatalogue::SetConst(const QString& name, int type, int integerValue, const QString& textValue,
                          double dateTimeValue)
{
    filomark::SetConst(C.QryConst, kAlias, name, type, integerValue, textValue, dateTimeValue);
}

QString TCatalogue::GetText(const QString& name, const QString& defaultText)
{
    // The date-time default never shows in a text result, but a new row stores it in ValueDt,
    // because InsertSetting writes every value column.
    return GetConst(name, SettingText, 0, defaultText, NowCalendar());
}

int TCatalogue::GetInteger(const QString& name, int defaultValue)
{
    // The stored type wins over the requested one. A setting kept as text therefore comes back
    // through toInt, which gives 0 for text that is not a number.
    return GetConst(name, SettingInteger, defaultValue, QString(), NowCalendar()).toInt();
}

void TCatalogue::SetText(const QString& name, const QString& value)
{
    SetConst(name, SettingText, 0, value, NowCalendar());
}

void TCatalogue::SetInteger(const QString& name, int value)
{
    SetConst(name, SettingInteger, value, QString(), NowCalendar());
}

// ---- configuration database ---------------------------------------------------

QString TCatalogue::PathLeftLast()
{
    // The configuration database is connected only for this read. It is disconnected on every
    // exit, and any error is rethrown after disconnecting.
    C.ConnectConfig();
    QString path;
    try {
        OpenStatement(C.QryDbList, QString::fromLatin1(kDbListQueryText));
        // An empty result leaves the path empty; only the first row's Path is read.
        if (!C.QryDbList.IsEmpty())
            path = FromEngineText(C.QryDbList.FieldByName("Path").AsString());
    } catch (...) {
        C.DisconnectConfig();
        throw;
    }
    C.DisconnectConfig();
    return path;
}

int TCatalogue::LargestListId()
{
    C.ConnectConfig();
    int largest = 0;
    try {
        OpenStatement(C.QryConfigGlobal, QStringLiteral("Select Max(Id) as Id From DBList"));
        // 0 when DBList has no row to read.
        largest = C.QryConfigGlobal.IsEmpty() ? 0 : C.QryConfigGlobal.FieldByName("Id").AsInteger();
    } catch (...) {
        C.DisconnectConfig();
        throw;
    }
    C.DisconnectConfig();
    return largest;
}

void TCatalogue::InsertListRow(const QString& fileName, const QString& databaseName)
{
    // Needs the configuration database already connected; CreateCatalogue connects around it. The
    // new Id is one more than the largest: with Ids 1 to 3 the row gets 4, and an empty list gives
    // 1.
    OpenStatement(C.QryConfigGlobal, QStringLiteral("Select Max(Id) as Id From DBList"));
    const int largest = C.QryConfigGlobal.IsEmpty() ? 0 : C.QryConfigGlobal.FieldByName("Id").AsInteger();
    C.QryConfigGlobal.Close();
    // Status 1 marks the file as in use, the same value MarkListRowInUse sets and
    // SaveDatabaseState clears. CrDt is today's short date.
    ExecStatement(C.QryConfigGlobal,
                  SqlLines({QStringLiteral("Insert Into DBList (Id,Nm,Path,CrDt,ConfigLocal,Status) "),
                            QStringLiteral("Values (%1,").arg(largest + 1) + SqlString(databaseName)
                                + QLatin1Char(',') + SqlString(fileName) + QLatin1Char(','),
                            SqlString(ShortDateText(TodayCalendar())) + QStringLiteral(",\"configlocal.qvx\",1)")}));
}

int TCatalogue::ListIdOf(const QString& fileName)
{
    // 0 means no row has this path, which RegisterChosenFile reads as not yet registered.
    OpenStatement(C.QryConfigGlobal, QStringLiteral("Select Id From DBList") + WherePath(fileName));
    const int id = C.QryConfigGlobal.IsEmpty() ? 0 : C.QryConfigGlobal.FieldByName("Id").AsInteger();
    C.QryConfigGlobal.Close();
    return id;
}

void TCatalogue::MarkListRowInUse(const QString& fileName)
{
    ExecStatement(C.QryConfigGlobal, QStringLiteral("Update DbList Set Status=1") + WherePath(fileName));
}

// ---- lifecycle ----------------------------------------------------------------

void TCatalogue::CreateCatalogue(const QString& databaseName, const QString& fileName)
{
    TBusyCursor busy;
    // The cursors close, then the database, before the file name is changed, so nothing stays on
    // the previous file.
    C.CloseCatalogueCursors();
    C.EDb.Close();
    C.EDb.SetDatabaseFileName(ToEngineText(fileName));
    C.EDb.Open();

    // The DbName setting comes from state_.CurDbName while the DBList row gets databaseName, so
    // the two agree only if the caller sets both. DbFileName takes the name as the engine holds
    // it.
    CatalogueSeed seed;
    seed.DatabaseName = state_.CurDbName;
    seed.FileName = FromEngineText(C.EDb.DatabaseFileName());
    seed.ConfFileName = state_.CurDbConfFileName;
    seed.Password = state_.CurDbPassword;
    seed.Today = TodayCalendar();
    // Each statement runs in the order built, so tables exist before the rows that fill them.
    for (const SqlStatement& statement : CatalogueCreationStatements(seed))
        ExecStatement(C.Qry, statement);

    // The configuration database is connected only for the list insert. The catalogue file ends
    // closed, so OpenDatabase must follow before it is used.
    C.ConnectConfig();
    InsertListRow(fileName, databaseName);
    C.DisconnectConfig();
    C.Qry.Close();
    C.EDb.Close();
}

void TCatalogue::OpenCatalogueCursors()
{
    C.TbRes.Open();
    C.TbCat.Open();
    // The grids' queries open once a view or a resource gives them a text.
    if (!C.QryRes.SQL().empty())
        C.QryRes.Open();
    if (!C.QryCat.SQL().empty())
        C.QryCat.Open();
    C.TbList.Open();
}

void TCatalogue::ReadOpenedSettings()
{
    const double now = NowCalendar();
    // GetConst writes a missing setting with its default, so opening a file that lacks one of
    // these rows adds it. A missing DbFileName, for example, is written as the engine's own file
    // name.
    state_.CurDbName = GetConst(QStringLiteral("DbName"), SettingText, 0, QStringLiteral("Resources Database"), now);
    state_.CurDbConfFileName =
        GetConst(QStringLiteral("DbConfFileName"), SettingText, 0, DefaultConfFileName, now);
    state_.CurDbFileName = GetConst(QStringLiteral("DbFileName"), SettingText, 0,
                                    FromEngineText(C.EDb.DatabaseFileName()), now);
    state_.CurDbPassword = GetConst(QStringLiteral("DbPassword"), SettingText, 0, QString(), now);
}

void TCatalogue::OpenDatabase(const QString& fileName, bool askPassword, bool storeSettings)
{
    try {
        // Opening names an existing catalogue: a missing file is reported,
        // never created empty as a side effect.
        if (!QFileInfo::exists(fileName))
            throw EEngineError("Database file \"" + ToEngineText(fileName) + "\" does not exist.");
        C.CloseCatalogueCursors();
        C.EDb.SetDatabaseFileName(ToEngineText(fileName));
        C.EDb.Open();
        // DbOpened is set as soon as the file is open and cleared on each way out that does not
        // finish the open.
        state_.DbOpened = true;

        PasswordQuestion question;
        // With storeSettings, the caller's state_ values are written into the file. Otherwise the
        // stored password is loaded, and the stored name and file name fill the password question.
        if (storeSettings) {
            SetText(QStringLiteral("DbName"), state_.CurDbName);
            SetText(QStringLiteral("DbFileName"), state_.CurDbFileName);
            SetText(QStringLiteral("DbConfFileName"), state_.CurDbConfFileName);
            SetText(QStringLiteral("DbPassword"), state_.CurDbPassword);
        } else {
            state_.CurDbPassword = GetText(QStringLiteral("DbPassword"), QString());
            question.DatabaseName = GetText(QStringLiteral("DbName"), QString());
            question.DatabaseFileName = GetText(QStringLiteral("DbFileName"), QString());
        }

        // No question is asked when the catalogue has no password or askPassword is false.
        if (!state_.CurDbPassword.isEmpty() && askPassword) {
            const std::optional<QString> answer = dialogs_.AskPassword(question);
            // Cancelling leaves the cursors closed and the view as it was. A wrong password also
            // leaves the cursors closed, but shows the no-database view.
            if (!answer) {
                dialogs_.Information(CatalogueMessages::PasswordCancelled);
                state_.DbOpened = false;
                return;
            }
            if (*answer != state_.CurDbPassword) {
                dialogs_.Warning(CatalogueMessages::IncorrectPassword);
                state_.DbOpened = false;
                view_.ShowNoDatabase();
                return;
            }
        }

        // Cursors open, and state_ is reloaded from the file's settings, only after the password
        // check has passed or been skipped.
        OpenCatalogueCursors();
        ReadOpenedSettings();
        view_.ShowDatabaseCaption(FromEngineText(C.EDb.DatabaseFileName()), state_.CurDbName);
        state_.DbOpened = true;
    } catch (const std::exception&) {
        // A catalogue that failed to open is not open: nothing may act on it.
        state_.DbOpened = false;
        // Closing may itself fail on a half-opened file. That error is dropped so that the view
        // and the error dialog are still reached; only std::exception is caught by the outer
        // handler.
        try {
            C.CloseCatalogueCursors();
        } catch (...) {
        }
        view_.ShowNoDatabase();
        dialogs_.Error(CatalogueMessages::OpenFailed);
    }
}

void TCatalogue::SaveDatabaseState(bool configOpen)
{
    // configOpen says the caller already holds the configuration connection. This method connects
    // and disconnects only when it does not, and also disconnects on the error path before
    // rethrowing.
    if (!configOpen)
        C.ConnectConfig();
    try {
        C.QryConfigGlobal.Close();
        // WkDt gets the current date and time, then Status 0 marks the file as no longer in use.
        ExecStatement(C.QryConfigGlobal, QStringLiteral("Update DbList Set WkDt=")
                                             + SqlString(DateTimeText(NowCalendar()))
                                             + WherePath(state_.CurDbFileName));
        ExecStatement(C.QryConfigGlobal,
                      QStringLiteral("Update DbList Set Status=0") + WherePath(state_.CurDbFileName));
    } catch (...) {
        if (!configOpen)
            C.DisconnectConfig();
        throw;
    }
    if (!configOpen)
        C.DisconnectConfig();

    // Without an open catalogue there is no view state to record.
    if (!state_.DbOpened || !C.TbCat.Active())
        return;
    try {
        // Failures while writing the view state are reported in a dialog and not thrown, unlike
        // failures on the configuration database above. LastIdRes is 0 when the resource grid is
        // closed or empty.
        SetInteger(QStringLiteral("LastIdCat"), CurrentCategoryId());
        SetInteger(QStringLiteral("LastIdRes"), CurrentResourceId());
        SetInteger(QStringLiteral("ShowMode"), state_.CurShowMode);
        SetInteger(QStringLiteral("CopyMoveMode"), state_.CurCopyMoveMode);
        SetInteger(QStringLiteral("SortMode"), state_.CurSortMode);
        const double now = NowCalendar();
        // PreviousVisitDate keeps the current date and time in ValueDt.
        SetConst(QStringLiteral("PreviousVisitDate"), SettingDateTime, 0, QString(), now);
    } catch (const std::exception&) {
        dialogs_.Error(CatalogueMessages::StateNotSaved);
    }
}

TStoredViewState TCatalogue::ReadViewState()
{
    TStoredViewState stored;
    // GetInteger creates each missing setting with 0 and reads it back as 0.
    stored.CopyMoveMode = GetInteger(QStringLiteral("CopyMoveMode"), 0);
    stored.ShowMode = GetInteger(QStringLiteral("ShowMode"), 0);
    stored.LastIdCat = GetInteger(QStringLiteral("LastIdCat"), 0);
    stored.LastIdRes = GetInteger(QStringLiteral("LastIdRes"), 0);
    return stored;
}

void TCatalogue::PostPendingEdit()
{
    const TDataSetState editing = C.TbRes.State();
    // Only a record being edited or inserted is posted; in any other state nothing happens.
    if (editing == TDataSetState::dsEdit || editing == TDataSetState::dsInsert)
        C.TbRes.Post();
}

void TCatalogue::LeaveCatalogueFile()
{
    // The cursors close before the database they read.
    C.CloseCatalogueCursors();
    C.EDb.Close();
}

bool TCatalogue::RegisterChosenFile(const QString& fileName)
{
    // Returns false for a missing file. Returns true at once when DBList already lists this path,
    // without touching the file.
    if (!QFileInfo::exists(fileName))
        return false;
    if (ListIdOf(fileName) != 0)
        return true;
    // Only the file name is set here. Reading DbName through the settings query tests whether the
    // file is a catalogue, and a catalogue without that row gets "My Resources" written.
    C.EDb.SetDatabaseFileName(ToEngineText(fileName));
    try {
        state_.CurDbName = GetText(QStringLiteral("DbName"), QStringLiteral("My Resources"));
    } catch (const std::exception&) {
        // Not a catalogue: it joins no list, and the open that follows says
        // it cannot be opened.
        C.QryConst.Close();
        C.EDb.Close();
        return false;
    }
    // Needs the configuration database connected, as InsertListRow does not connect it.
    InsertListRow(fileName, state_.CurDbName);
    return true;
}

} // namespace filomark
