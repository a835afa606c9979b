#pragma once

#include "app/ToolBarLayout.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace filomark {

class TFMain;

// Tool-bar customisation: show hidden items, arrange them, and add commands
// chosen by category. Edits a copy of the layout; the window applies it on OK.
class TFCustomizeBars : public QDialog {
    Q_OBJECT
public:
    TFCustomizeBars(const TFMain& window, QWidget* parent = nullptr);

    void SetLayout(const TToolBarLayout& layout);
    const TToolBarLayout& Layout() const { return layout_; }

    // The dialog's work, callable without clicks.
    void SelectBar(const QString& barName);
    void SelectCategory(const QString& category);
    void SetItemShown(int index, bool shown);
    bool AddCommand(const QString& commandName);

    QListWidget* LstBars;
    QListWidget* LstItems;
    QListWidget* LstCategories;
    QListWidget* LstCommands;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* BtnRemove;
    QPushButton* BtnSeparator;
    QPushButton* BtnAddCommand;
    QPushButton* BtnReset;

private:
    QString CurrentBar() const;
    void FillItems(int selectRow = -1);
    void FillCommands();
    void MoveCurrent(int delta);

    const TFMain& window_;
    TToolBarLayout layout_;
    bool filling_ = false;
};

} // namespace filomark
