#pragma once

#include <QString>
#include <QStringList>

namespace filomark {

// The program's command line: the catalogue to open (the first remaining
// argument) and the program's own options.
struct TCommandLine {
    QStringList Arguments;  // what remains after the options, in order
    QString ScreenshotFile; // --screenshot FILE: save a picture of the window and quit
    QString DemoCatalogueFile; // --demo-catalogue FILE: write a sample catalogue and quit
    bool Valid = true;
    QString Problem;
};

// Reads the arguments after the program name. "--" ends the options, so a
// catalogue whose name begins with "--" can still be named.
TCommandLine ParseCommandLine(const QStringList& arguments);

} // namespace filomark
