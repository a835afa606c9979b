#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace filomark {

// What a file picker is asked: its title, where it starts, which files it offers.
// The filter uses Qt's notation ("Name (*.rdb);;All files (*)").
struct FileQuestion {
    QString Title;
    QString StartFolder;
    QString FileName;      // proposed name inside StartFolder; may be empty
    QString Filter;
    QString DefaultSuffix; // without the dot
    bool MustExist = false;
    bool ConfirmOverwrite = true;
};

// The password question names the catalogue it protects.
struct PasswordQuestion {
    QString DatabaseName;
    QString DatabaseFileName;
};

enum class MessageKind { Information, Warning, Error };

// Every modal question of the program goes through this interface, so the
// catalogue logic never blocks on a window: the program answers with real
// dialogs, tests answer from a script and see exactly what was asked.
class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;

    // A message box with a single OK button.
    virtual void ShowMessage(MessageKind kind, const QString& text) = 0;
    // OK/Cancel; true only for OK.
    virtual bool Confirm(const QString& text) = 0;

    // Pickers return the chosen path, or nothing when the user cancels.
    virtual std::optional<QString> AskOpenFileName(const FileQuestion& question) = 0;
    virtual std::optional<QString> AskSaveFileName(const FileQuestion& question) = 0;
    virtual std::optional<QString> AskFolder(const QString& title, const QString& startFolder) = 0;

    // The catalogue password; nothing when the user cancels.
    virtual std::optional<QString> AskPassword(const PasswordQuestion& question) = 0;
    // One line of text; nothing when the user cancels.
    virtual std::optional<QString> AskText(const QString& title, const QString& label,
                                           const QString& initialText) = 0;

    // Shows one of the program's own dialogs modally and returns whether it was
    // accepted. The dialog's object name identifies it to a script.
    virtual bool ExecDialog(QDialog& dialog) = 0;

    // Shorthands for the three message kinds.
    void Information(const QString& text) { ShowMessage(MessageKind::Information, text); }
    void Warning(const QString& text) { ShowMessage(MessageKind::Warning, text); }
    void Error(const QString& text) { ShowMessage(MessageKind::Error, text); }
};

class TFPassword;

// The program's answers: Qt message boxes, Qt file dialogs, the catalogue's own
// password dialog. Boxes are parented to the given window so they centre on it.
class QtUserDialogs : public IUserDialogs {
public:
    explicit QtUserDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    void SetParentWindow(QWidget* parent) { parent_ = parent; }
    // The password dialog is created once at start with the other windows.
    void SetPasswordDialog(TFPassword* dialog) { passwordDialog_ = dialog; }

    void ShowMessage(MessageKind kind, const QString& text) override;
    bool Confirm(const QString& text) override;
    std::optional<QString> AskOpenFileName(const FileQuestion& question) override;
    std::optional<QString> AskSaveFileName(const FileQuestion& question) override;
    std::optional<QString> AskFolder(const QString& title, const QString& startFolder) override;
    std::optional<QString> AskPassword(const PasswordQuestion& question) override;
    std::optional<QString> AskText(const QString& title, const QString& label,
                                   const QString& initialText) override;
    bool ExecDialog(QDialog& dialog) override;

private:
    std::optional<QString> RunFileDialog(const FileQuestion& question, bool save);

    QWidget* parent_;
    TFPassword* passwordDialog_ = nullptr;
};

} // namespace filomark
