#pragma once

#include "app/MainState.h"

#include <QDialog>

class QCheckBox;
class QTabWidget;

namespace filomark {

// Preferences: each box writes its choice at once; OK and Cancel only close.
class TFPrefs : public QDialog {
    Q_OBJECT
public:
    explicit TFPrefs(TPreferences& preferences, QWidget* parent = nullptr);

    QTabWidget* Pages;
    QCheckBox* ChBoxCopy;
    QCheckBox* ChBoxMove;
    QCheckBox* ChBoxMarked;
    QCheckBox* ChBoxAutoSwitch;

private:
    TPreferences& preferences_;
};

} // namespace filomark
