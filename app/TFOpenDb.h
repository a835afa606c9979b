#pragma once

#include "app/UserDialogs.h"

#include <QDialog>

class QAbstractItemModel;
class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace filomark {

// Choosing a catalogue: from the list of known catalogues or from a file
// picker. Also used to choose the catalogue whose content is added.
class TFOpenDb : public QDialog {
    Q_OBJECT
public:
    explicit TFOpenDb(IUserDialogs& dialogs, QWidget* parent = nullptr);

    // The grid shows the model of the known catalogues (columns Nm and Path).
    void SetListModel(QAbstractItemModel* model);
    // The grid's double click: take the grid's current row.
    void ChooseFromList();
    // The picker button: tick the box, pick a file, press OK.
    void ChooseFromFile();
    // OK is offered when the choice names something: a file name with the box
    // ticked, a current row of the list with the box clear.
    bool CanAccept() const;

    QTableView* DBGDBList;
    QLineEdit* LblEd;
    QToolButton* SBtnOpen;
    QCheckBox* ChBoxOpenFromDialog;
    QCheckBox* ChBoxMarked;
    QLineEdit* LblEdDbNm;
    QDialogButtonBox* Buttons;
    FileQuestion OpenDialog;

signals:
    void HelpRequested(int topic);

private:
    void UpdateOkButton();
    void PressOk();

    IUserDialogs& dialogs_;
    QStandardItemModel* emptyList_;
};

} // namespace filomark
