/*
 * A non-modal diagnostics dialog with a read-only text view, a Close button and a status bar that
 * shows how many lines the view holds. AppendLine adds each line as literal text. Lines reads the
 * text back as a list. The window only hides on Close, so the lines stay for later showings.
 */
#include "app/TFDebug.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace filomark {

TFDebug::TFDebug(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFDebug"));
    setWindowTitle(QStringLiteral("Debuging"));
    setModal(false);

    Memo = new QTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setAcceptRichText(true);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(StatusBar, 1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo, 1);
    layout->addLayout(bottom);
    resize(520, 340);
}

void TFDebug::AppendLine(const QString& line)
{
    // The view reads appended text as rich text, so the line is escaped first; "<b>" then shows as
    // those three characters and not as bold.
    Memo->append(line.toHtmlEscaped());
    // Each append makes a new paragraph, so the document's block count serves as the line count.
    StatusBar->showMessage(QStringLiteral("%1 line(s)").arg(Memo->document()->blockCount()));
}

QStringList TFDebug::Lines() const
{
    // Empty lines are dropped, and a line holding '\n' comes back as several lines.
    return Memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace filomark
