/*
 * Builds the modal about box. The application icon sits on the left; the product name, version, a
 * one-line description and a maker link are stacked on the right, with a single OK button below
 * that accepts. Three of the labels are kept as members, so code can reach them by pointer or by
 * object name.
 */
#include "app/TFAbout.h"

#include "app/CommandIcons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace filomark {

TFAbout::TFAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFAbout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);

    auto* picture = new QLabel(this);
    // The icon is drawn at 64 by 64 pixels and pinned to the top, so it does not centre beside the
    // taller text column.
    picture->setPixmap(ApplicationIcon().pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);

    LblProduct = new QLabel(QStringLiteral("<b style='font-size:large'>Filomark</b>"), this);
    LblProduct->setObjectName(QStringLiteral("LblProduct"));
    LblVersion = new QLabel(QStringLiteral("Version 1.3.2"), this);
    LblVersion->setObjectName(QStringLiteral("LblVersion"));
    auto* description = new QLabel(
        QStringLiteral("A catalogue of web links, folders, files, e-mail addresses and accounts, "
                       "filed under a tree of categories."), this);
    description->setWordWrap(true);
    LblMaker = new QLabel(QStringLiteral("Quorvex &mdash; <a href=\"https://www.quorvex.example/filomark\">"
                                         "www.quorvex.example/filomark</a>"), this);
    LblMaker->setObjectName(QStringLiteral("LblMaker"));
    // The maker label holds a link; with this set, a click opens it through the desktop's default
    // handler instead of only emitting linkActivated.
    LblMaker->setOpenExternalLinks(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(LblProduct);
    texts->addWidget(LblVersion);
    texts->addSpacing(6);
    texts->addWidget(description);
    texts->addWidget(LblMaker);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    // Stretch factor 1 gives the text column all spare width.
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Only accepted is wired; closing the window still rejects through QDialog's own handling.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // With a fixed width and word wrap on the description, extra text makes the box taller rather
    // than wider.
    setFixedWidth(400);
}

} // namespace filomark
