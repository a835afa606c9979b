/*
 * Test double for the user-dialog interface. A test queues answers in the order the code under
 * test will ask; each question is first logged in asked_, then Take pops the front answer only if
 * its kind and, when set, its expected text match. Any mismatch goes through Fail, which records
 * the problem and, in Abort mode, ends the process; otherwise the question is answered like a
 * cancel. Leftover answers show up in Report and in a warning when the object is destroyed.
 */
#include "app/ScriptedUserDialogs.h"

#include <QDialog>
#include <QtGlobal>

namespace filomark {

QString QuestionKindName(QuestionKind kind)
{
    switch (kind) {
    case QuestionKind::Message: return QStringLiteral("message");
    case QuestionKind::Confirm: return QStringLiteral("confirmation");
    case QuestionKind::OpenFile: return QStringLiteral("open-file picker");
    case QuestionKind::SaveFile: return QStringLiteral("save-file picker");
    case QuestionKind::Folder: return QStringLiteral("folder picker");
    case QuestionKind::Password: return QStringLiteral("password question");
    case QuestionKind::Text: return QStringLiteral("text question");
    case QuestionKind::Dialog: return QStringLiteral("dialog");
    }
    // Reached only for a value outside the enum, since every enumerator returns inside the switch.
    return QStringLiteral("question");
}

ScriptedUserDialogs::~ScriptedUserDialogs()
{
    // A destructor cannot fail the test, so leftovers only produce a warning; Finished() is what a
    // test can assert on.
    if (!answers_.empty())
        qWarning("ScriptedUserDialogs: %d prepared answer(s) were never asked for",
                 static_cast<int>(answers_.size()));
}

void ScriptedUserDialogs::ExpectMessage(const QString& text)
{
    // Messages have no result, so ShowMessage never reads Ok or Value of this entry.
    answers_.push_back({QuestionKind::Message, text, true, std::nullopt, {}});
}

void ScriptedUserDialogs::AnswerConfirm(bool ok, const QString& expectedText)
{
    // Here Ok is the very value Confirm returns when this answer is taken.
    answers_.push_back({QuestionKind::Confirm, expectedText, ok, std::nullopt, {}});
}

void ScriptedUserDialogs::AnswerOpenFile(std::optional<QString> path)
{
    // An empty optional scripts a cancelled picker: Ok is false and Value stays nullopt, which
    // AskOpenFileName hands back.
    answers_.push_back({QuestionKind::OpenFile, {}, path.has_value(), std::move(path), {}});
}

void ScriptedUserDialogs::AnswerSaveFile(std::optional<QString> path)
{
    answers_.push_back({QuestionKind::SaveFile, {}, path.has_value(), std::move(path), {}});
}

void ScriptedUserDialogs::AnswerFolder(std::optional<QString> path)
{
    answers_.push_back({QuestionKind::Folder, {}, path.has_value(), std::move(path), {}});
}

void ScriptedUserDialogs::AnswerPassword(std::optional<QString> password)
{
    answers_.push_back({QuestionKind::Password, {}, password.has_value(), std::move(password), {}});
}

void ScriptedUserDialogs::AnswerText(std::optional<QString> text)
{
    answers_.push_back({QuestionKind::Text, {}, text.has_value(), std::move(text), {}});
}

void ScriptedUserDialogs::AnswerDialog(const QString& objectName,
                                       std::function<bool(QDialog&)> action)
{
    // Dialogs are matched by object name; an empty name accepts any dialog.
    answers_.push_back({QuestionKind::Dialog, objectName, true, std::nullopt, std::move(action)});
}

QString ScriptedUserDialogs::Report() const
{
    QStringList lines = problems_;
    // Problems come first, then one line per unused answer, e.g. "unused answer for a confirmation
    // Delete?".
    for (const Answer& answer : answers_)
        lines << QStringLiteral("unused answer for a %1 %2")
                     .arg(QuestionKindName(answer.Kind), answer.ExpectedText);
    return lines.join(QLatin1Char('\n'));
}

void ScriptedUserDialogs::Reset()
{
    // asked_ and fileQuestions_ are kept, so a test can still inspect what was asked before the
    // reset.
    answers_.clear();
    problems_.clear();
}

void ScriptedUserDialogs::Fail(const QString& problem)
{
    problems_ << problem;
    // qFatal ends the process, so the warning below runs only in Record mode.
    if (mode_ == FailureMode::Abort)
        qFatal("ScriptedUserDialogs: %s", qPrintable(problem));
    qWarning("ScriptedUserDialogs: %s", qPrintable(problem));
}

std::optional<ScriptedUserDialogs::Answer> ScriptedUserDialogs::Take(QuestionKind kind,
                                                                     const QString& text)
{
    if (answers_.empty()) {
        Fail(QStringLiteral("unexpected %1: \"%2\"").arg(QuestionKindName(kind), text));
        return std::nullopt;
    }
    // Copied before the checks, so a failed match leaves the queue untouched and the same answer
    // stays next in line.
    Answer answer = answers_.front();
    if (answer.Kind != kind) {
        Fail(QStringLiteral("a %1 was asked (\"%2\") where the script expected a %3")
                 .arg(QuestionKindName(kind), text, QuestionKindName(answer.Kind)));
        return std::nullopt;
    }
    // An answer expecting "Delete?" fails for "Remove?"; an empty expected text matches any text.
    if (!answer.ExpectedText.isEmpty() && answer.ExpectedText != text) {
        Fail(QStringLiteral("%1 \"%2\" where the script expected \"%3\"")
                 .arg(QuestionKindName(kind), text, answer.ExpectedText));
        return std::nullopt;
    }
    // Popped only once every check has passed.
    answers_.pop_front();
    return answer;
}

void ScriptedUserDialogs::ShowMessage(MessageKind kind, const QString& text)
{
    // Logged before Take, so Asked() also lists questions nobody expected.
    asked_.push_back({QuestionKind::Message, text, kind});
    Take(QuestionKind::Message, text);
}

bool ScriptedUserDialogs::Confirm(const QString& text)
{
    asked_.push_back({QuestionKind::Confirm, text});
    const auto answer = Take(QuestionKind::Confirm, text);
    // A failed Take counts as a cancel and returns false.
    return answer && answer->Ok;
}

std::optional<QString> ScriptedUserDialogs::AskOpenFileName(const FileQuestion& question)
{
    asked_.push_back({QuestionKind::OpenFile, question.Title});
    fileQuestions_.push_back(question);
    const auto answer = Take(QuestionKind::OpenFile, question.Title);
    return answer ? answer->Value : std::nullopt;
}

std::optional<QString> ScriptedUserDialogs::AskSaveFileName(const FileQuestion& question)
{
    asked_.push_back({QuestionKind::SaveFile, question.Title});
    fileQuestions_.push_back(question);
    const auto answer = Take(QuestionKind::SaveFile, question.Title);
    return answer ? answer->Value : std::nullopt;
}

// The start folder is neither recorded nor checked.
std::optional<QString> ScriptedUserDialogs::AskFolder(const QString& title, const QString&)
{
    asked_.push_back({QuestionKind::Folder, title});
    const auto answer = Take(QuestionKind::Folder, title);
    return answer ? answer->Value : std::nullopt;
}

std::optional<QString> ScriptedUserDialogs::AskPassword(const PasswordQuestion& question)
{
    // Password questions are logged and matched on the database name, not on the file name.
    asked_.push_back({QuestionKind::Password, question.DatabaseName});
    const auto answer = Take(QuestionKind::Password, question.DatabaseName);
    return answer ? answer->Value : std::nullopt;
}

std::optional<QString> ScriptedUserDialogs::AskText(const QString& title, const QString&,
                                                    const QString&)
{
    asked_.push_back({QuestionKind::Text, title});
    const auto answer = Take(QuestionKind::Text, title);
    return answer ? answer->Value : std::nullopt;
}

bool ScriptedUserDialogs::ExecDialog(QDialog& dialog)
{
    asked_.push_back({QuestionKind::Dialog, dialog.objectName()});
    const auto answer = Take(QuestionKind::Dialog, dialog.objectName());
    if (!answer)
        return false;
    // An answer with an empty action presses OK without touching the controls.
    const bool accepted = answer->DialogAction ? answer->DialogAction(dialog) : true;
    // setResult makes dialog.result() agree with the returned value, as it would after a real
    // exec().
    dialog.setResult(accepted ? QDialog::Accepted : QDialog::Rejected);
    return accepted;
}

} // namespace filomark
