/*
 * Declares the about dialog and exposes its product, version and maker labels.
 */
#pragma once

#include <QDialog>

class QLabel;

namespace filomark {

// The about box.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent = nullptr);

    QLabel* LblProduct;
    QLabel* LblVersion;
    QLabel* LblMaker;
};

} // namespace filomark
