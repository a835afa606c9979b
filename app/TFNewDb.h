#pragma once

#include "app/UserDialogs.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace filomark {

// The new-database question, also used to name the copy of Save As.
class TFNewDb : public QDialog {
    Q_OBJECT
public:
    explicit TFNewDb(IUserDialogs& dialogs, QWidget* parent = nullptr);

    // Called before the dialog is shown: the save picker starts at the file
    // name the dialog proposes.
    void PrepareFilePickers();
    // The picker buttons' work, callable without a click.
    void ChooseNewFile();
    void ChooseExistingFile();
    // Name and file name must be given before OK is offered.
    bool CanAccept() const;

    QLineEdit* LblEdDbNm;
    QLineEdit* LblEd;
    QToolButton* SBtnNew;
    QToolButton* SBtnOpen;
    QLineEdit* LblEdConfDbFile;
    QToolButton* SBtoOpenConfigDbFile;
    QLabel* Label1;
    QLineEdit* LblEdPsw;
    QDialogButtonBox* Buttons;

    // The three pickers' settings (their titles, filters and start places).
    FileQuestion SaveDialog;
    FileQuestion OpenDialog;
    FileQuestion OpenDialogConf;

signals:
    // Help asks for a topic of the help file.
    void HelpRequested(int topic);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOkButton();

    IUserDialogs& dialogs_;
};

} // namespace filomark
