#pragma once

#include <QString>

class QDialogButtonBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace filomark {

// A "labelled edit": an edit box with its caption above it. The edit carries
// the control's name; the caption is named after it with "Label" appended.
QLineEdit* AddLabelledEdit(QGridLayout* grid, int row, const QString& name, const QString& caption,
                           QWidget* parent);

// A small picker button shown beside an edit box.
QToolButton* MakePickerButton(const QString& name, const QString& hint, QWidget* parent);

// OK, Cancel and Help, named BtnOk, BtnCancel and BtnHelp.
QDialogButtonBox* MakeOkCancelHelp(QWidget* parent, bool withHelp);
QPushButton* OkButton(QDialogButtonBox* box);

// The folder part of a file name with its trailing separator, and the file part.
QString FolderPart(const QString& fileName);
QString FilePart(const QString& fileName);

} // namespace filomark
