#pragma once

#include <QDialog>

class QStatusBar;
class QTextEdit;

namespace filomark {

// The diagnostics window: collects lines for the whole run and never clears them.
class TFDebug : public QDialog {
    Q_OBJECT
public:
    explicit TFDebug(QWidget* parent = nullptr);

    void AppendLine(const QString& line);
    QStringList Lines() const;

    QTextEdit* Memo;
    QStatusBar* StatusBar;
};

} // namespace filomark
