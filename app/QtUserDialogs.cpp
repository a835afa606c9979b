/*
 * Implements the user-dialog interface with real Qt modal windows parented to parent_; messages
 * and confirmations carry the application's display name as title. The open and save pickers both
 * go through one QFileDialog set up from a FileQuestion. The password question uses the program's
 * own password window when one is set, and a plain masked input box otherwise. Each Ask method
 * returns nullopt when the user cancels, so callers can tell a cancel from an empty answer.
 */
#include "app/UserDialogs.h"

#include "app/TFPassword.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace filomark {

void QtUserDialogs::ShowMessage(MessageKind kind, const QString& text)
{
    const QString title = QApplication::applicationDisplayName();
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent_, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent_, title, text);
        break;
    case MessageKind::Error:
        QMessageBox::critical(parent_, title, text);
        break;
    }
}

bool QtUserDialogs::Confirm(const QString& text)
{
    // Ok is the default button, so Enter confirms; any other outcome, including closing the box,
    // counts as no.
    const auto answer = QMessageBox::question(parent_, QApplication::applicationDisplayName(), text,
                                              QMessageBox::Ok | QMessageBox::Cancel,
                                              QMessageBox::Ok);
    return answer == QMessageBox::Ok;
}

std::optional<QString> QtUserDialogs::RunFileDialog(const FileQuestion& question, bool save)
{
    QFileDialog dialog(parent_, question.Title, question.StartFolder, question.Filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save picker accepts any name; an open picker demands an existing file only when MustExist
    // is set.
    dialog.setFileMode(save ? QFileDialog::AnyFile
                            : (question.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    if (!question.DefaultSuffix.isEmpty())
        dialog.setDefaultSuffix(question.DefaultSuffix);
    if (!question.FileName.isEmpty())
        dialog.selectFile(question.FileName);
    // The option is the inverse of ConfirmOverwrite: Qt asks before overwriting unless
    // DontConfirmOverwrite is set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !question.ConfirmOverwrite);
    // An accepted picker with no selected file is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtUserDialogs::AskOpenFileName(const FileQuestion& question)
{
    return RunFileDialog(question, false);
}

std::optional<QString> QtUserDialogs::AskSaveFileName(const FileQuestion& question)
{
    return RunFileDialog(question, true);
}

std::optional<QString> QtUserDialogs::AskFolder(const QString& title, const QString& startFolder)
{
    // Qt returns an empty string on cancel; it becomes nullopt, so a folder is never returned as
    // an empty string.
    const QString folder = QFileDialog::getExistingDirectory(parent_, title, startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtUserDialogs::AskPassword(const PasswordQuestion& question)
{
    // Without a password window the question's database name and file are not shown; only a masked
    // text box is asked.
    if (passwordDialog_ == nullptr) {
        bool ok = false;
        const QString text = QInputDialog::getText(parent_, QStringLiteral("Database Password Dialog"),
                                                   QStringLiteral("Enter Password :"),
                                                   QLineEdit::Password, {}, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }
    // The member window is reused across calls and told before each run which catalogue it asks
    // for.
    passwordDialog_->SetDatabase(question.DatabaseName, question.DatabaseFileName);
    if (passwordDialog_->exec() != QDialog::Accepted)
        return std::nullopt;
    return passwordDialog_->Password();
}

std::optional<QString> QtUserDialogs::AskText(const QString& title, const QString& label,
                                              const QString& initialText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, label, QLineEdit::Normal,
                                               initialText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

// Runs the caller's dialog modally; only Accepted counts as true.
bool QtUserDialogs::ExecDialog(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

} // namespace filomark
