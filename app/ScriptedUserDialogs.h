#pragma once

#include "app/UserDialogs.h"

#include <deque>
#include <functional>
#include <vector>

namespace filomark {

enum class QuestionKind { Message, Confirm, OpenFile, SaveFile, Folder, Password, Text, Dialog };

QString QuestionKindName(QuestionKind kind);

// One question as it was asked: its kind and its main text (the message, the
// confirmation, the picker's title, the password's database name or the
// dialog's object name).
struct AskedQuestion {
    QuestionKind Kind;
    QString Text;
    MessageKind Message = MessageKind::Information; // for messages only
};

// Answers modal questions from a queue prepared by a test, in order, and keeps
// every question it was asked. A question nobody expected, or one of another
// kind than the next answer, is a fault of the code under test: by default the
// process aborts with a description of it; in Record mode it is kept in
// Problems() and answered as if the user had cancelled.
class ScriptedUserDialogs : public IUserDialogs {
public:
    enum class FailureMode { Abort, Record };

    explicit ScriptedUserDialogs(FailureMode mode = FailureMode::Abort) : mode_(mode) {}
    ~ScriptedUserDialogs() override;

    // An empty text accepts any message; otherwise the text must match exactly.
    void ExpectMessage(const QString& text = {});
    void AnswerConfirm(bool ok, const QString& expectedText = {});
    void AnswerOpenFile(std::optional<QString> path);
    void AnswerSaveFile(std::optional<QString> path);
    void AnswerFolder(std::optional<QString> path);
    void AnswerPassword(std::optional<QString> password);
    void AnswerText(std::optional<QString> text);
    // The action fills the dialog's controls and returns whether OK is pressed.
    void AnswerDialog(const QString& objectName, std::function<bool(QDialog&)> action);

    const std::vector<AskedQuestion>& Asked() const { return asked_; }
    const QStringList& Problems() const { return problems_; }
    // Prepared answers that no question has used yet.
    int PendingAnswers() const { return static_cast<int>(answers_.size()); }
    // No problem and no answer left over: the script and the code agreed.
    bool Finished() const { return problems_.isEmpty() && answers_.empty(); }
    // A readable account of problems and leftovers, for test failure messages.
    QString Report() const;
    // Forgets leftovers and problems (the asked list is kept).
    void Reset();

    void ShowMessage(MessageKind kind, const QString& text) override;
    bool Confirm(const QString& text) override;
    std::optional<QString> AskOpenFileName(const FileQuestion& question) override;
    std::optional<QString> AskSaveFileName(const FileQuestion& question) override;
    std::optional<QString> AskFolder(const QString& title, const QString& startFolder) override;
    std::optional<QString> AskPassword(const PasswordQuestion& question) override;
    std::optional<QString> AskText(const QString& title, const QString& label,
                                   const QString& initialText) override;
    bool ExecDialog(QDialog& dialog) override;

    // The file questions as asked, for checks of titles, folders and filters.
    const std::vector<FileQuestion>& FileQuestions() const { return fileQuestions_; }

private:
    struct Answer {
        QuestionKind Kind;
        QString ExpectedText;
        bool Ok = false;
        std::optional<QString> Value;
        std::function<bool(QDialog&)> DialogAction;
    };

    // Takes the next answer for a question; empty when the question is unexpected.
    std::optional<Answer> Take(QuestionKind kind, const QString& text);
    void Fail(const QString& problem);

    FailureMode mode_;
    std::deque<Answer> answers_;
    std::vector<AskedQuestion> asked_;
    std::vector<FileQuestion> fileQuestions_;
    QStringList problems_;
};

} // namespace filomark
