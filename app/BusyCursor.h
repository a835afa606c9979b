#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace filomark {

// The busy cursor while an operation runs; the previous cursor comes back when
// the object goes out of scope, on every path, errors included.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace filomark
