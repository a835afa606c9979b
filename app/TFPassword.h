#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace filomark {

// The password question of a protected catalogue. The entry shows every typed
// character as the letter "C" and keeps its text from one use to the next.
class TFPassword : public QDialog {
    Q_OBJECT
public:
    explicit TFPassword(QWidget* parent = nullptr);

    void SetDatabase(const QString& databaseName, const QString& databaseFileName);
    QString Password() const;

    QLabel* LblDbName1;
    QLabel* LblDbName;
    QLabel* LblDbFileName1;
    QLabel* LblDbFileName;
    QLabel* LblEnterPassword;
    QLineEdit* MaskEd;
    QDialogButtonBox* Buttons;
};

} // namespace filomark
