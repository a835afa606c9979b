#pragma once

#include "app/ActionCatalog.h"

#include <QIcon>

namespace filomark {

// The command pictures, painted at run time from a few simple shapes so the
// program ships no artwork and every picture stays sharp at every size.
QIcon CommandIcon(IconKind kind);

// The picture that stands for the rating column's title.
QIcon RatingIcon();

// The resource grid's picture lists: the picture of a resource type (values
// 0 to 7) and of a rating (0 to 5, as many stars). A value outside the list
// has no picture.
QIcon ResourceTypePicture(int type);
QPixmap RatingPicture(int rating);

// The program's own picture: a catalogue drum with a bookmark.
QIcon ApplicationIcon();

} // namespace filomark
