/*
 * Draws every picture with QPainter from a few shape helpers laid out on a 32-unit grid.
 * PaintedIcon runs a painting function once for each of six pixel sizes, scaling the painter so
 * the same coordinates fill each pixmap, and gathers the results into one QIcon. DrawKind builds
 * each IconKind from those helpers, usually a base shape with a badge, pencil or arrow on top. The
 * helpers set their own pen and brush before drawing, so the order of calls decides only what
 * overlaps. RatingPicture is the exception: it draws a fixed-size pixmap without scaling.
 */
#include "app/CommandIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace filomark {

namespace {

// Every picture is drawn on a 32 by 32 grid and scaled to the requested size.
using Painter = std::function<void(QPainter&)>;

// Palette shared by the shapes. Widths and coordinates elsewhere are in grid units.
const QColor kOutline(60, 60, 70);
const QColor kDrum(96, 140, 200);
const QColor kFolder(236, 190, 80);
const QColor kPaper(250, 250, 246);
const QColor kMarkRed(210, 40, 40);
const QColor kGreen(50, 160, 70);
const QColor kBlue(40, 110, 200);
const QColor kGrey(150, 150, 150);

// Widths are in grid units and scale with the icon. A width of 1.5 draws 0.75 px at size 16 and 3
// px at size 64.
QPen Outline(qreal width = 1.5)
{
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws a cylinder inside r. The cap ellipse is 28% of the height; for the shared rect (5,3,20,24)
// that is 6.72 units. The body runs down the left side from mid-cap, follows the lower half of the
// bottom ellipse, and goes up the right side. Its closing edge across the top is then hidden by
// the lighter top cap. The band is the lower half of an ellipse at mid-height. Note that arcTo
// takes degrees, while drawArc takes sixteenths of a degree.
void Drum(QPainter& p, QRectF r, QColor color)
{
    const qreal capHeight = r.height() * 0.28;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + capHeight / 2);
    body.lineTo(r.left(), r.bottom() - capHeight / 2);
    body.arcTo(QRectF(r.left(), r.bottom() - capHeight, r.width(), capHeight), 180, 180);
    body.lineTo(r.right(), r.top() + capHeight / 2);
    body.closeSubpath();
    p.setPen(Outline());
    p.setBrush(color);
    p.drawPath(body);
    p.setBrush(color.lighter(135));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), capHeight));
    p.setBrush(Qt::NoBrush);
    const qreal mid = r.top() + r.height() * 0.5;
    p.drawArc(QRectF(r.left(), mid - capHeight / 2, r.width(), capHeight), 180 * 16, 180 * 16);
}

// Draws the back sheet of a folder with a tab on its upper left, then a lighter front panel drawn
// over it starting 2.2 tab heights down. With tab = 22% of height, the rect (2,5,24,20) gives tab
// 4.4, and the front starts at y = 14.68.
void Folder(QPainter& p, QRectF r, QColor color = kFolder)
{
    const qreal tab = r.height() * 0.22;
    QPainterPath path;
    path.moveTo(r.left(), r.top() + tab);
    path.lineTo(r.left(), r.bottom());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.right(), r.top() + tab * 1.6);
    path.lineTo(r.left() + r.width() * 0.45, r.top() + tab * 1.6);
    path.lineTo(r.left() + r.width() * 0.35, r.top() + tab * 0.4);
    path.lineTo(r.left(), r.top() + tab * 0.4);
    path.closeSubpath();
    p.setPen(Outline());
    p.setBrush(color);
    p.drawPath(path);
    p.setBrush(color.lighter(115));
    p.drawRect(QRectF(r.left(), r.top() + tab * 2.2, r.width(), r.height() - tab * 2.2));
}

// Draws a page with its top-right corner folded at 30% of the width, and two strokes that mark the
// fold. Ruled lines start 3 units below the fold, come every 4 units, and stop 2 units above the
// bottom. For (6,2,18,25) the fold is 5.4, and lines fall at y = 10.4, 14.4, 18.4 and 22.4.
// Overlapping pages pass lines = false.
void Page(QPainter& p, QRectF r, QColor paper = kPaper, bool lines = true)
{
    const qreal fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(Outline());
    p.setBrush(paper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    if (!lines)
        return;
    p.setPen(QPen(kGrey, 1.2));
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 2; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// A round badge in the lower right corner carrying a sign.
void Badge(QPainter& p, QColor color, const std::function<void(QPainter&, QRectF)>& sign)
{
    // The badge always occupies the fixed corner 17 to 31, whatever lies under it. The sign gets
    // that square inset by 3.5, a 7-unit box, and is drawn with the white round-capped pen set
    // just before.
    const QRectF r(17, 17, 14, 14);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(color);
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    sign(p, r.adjusted(3.5, 3.5, -3.5, -3.5));
}

// Green badge with a plus sign, for the adding commands.
void Plus(QPainter& p)
{
    Badge(p, kGreen, [](QPainter& q, QRectF r) {
        q.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        q.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    });
}

// Red badge with a diagonal cross, for the deleting commands.
void Cross(QPainter& p)
{
    Badge(p, kMarkRed, [](QPainter& q, QRectF r) {
        q.drawLine(r.topLeft(), r.bottomRight());
        q.drawLine(r.topRight(), r.bottomLeft());
    });
}

// Tick drawn from mid-left down to just left of the bottom centre, then up to the top right. The
// badge colour tells marking (red) from unmarking (grey).
void Check(QPainter& p, QColor color)
{
    Badge(p, color, [](QPainter& q, QRectF r) {
        q.drawPolyline(QPolygonF({QPointF(r.left(), r.center().y()),
                                  QPointF(r.center().x() - 1, r.bottom()), r.topRight()}));
    });
}

// Draws in a local frame rotated 45° about (23,23). The body spans y −11 to 5 and the tip reaches
// local (0,10), which lands near (15.9,30.1), pointing to the lower left. The save/restore pair
// keeps the transform from leaking into later shapes.
void Pencil(QPainter& p)
{
    p.save();
    p.translate(23, 23);
    p.rotate(45);
    p.setPen(Outline(1.2));
    p.setBrush(QColor(250, 200, 60));
    p.drawRect(QRectF(-3, -11, 6, 16));
    QPolygonF tip({QPointF(-3, 5), QPointF(3, 5), QPointF(0, 10)});
    p.setBrush(QColor(240, 220, 180));
    p.drawPolygon(tip);
    p.restore();
}

// Each barb is 6 units long, set 0.6 rad either side of the shaft and subtracted from the tip so
// it trails behind. For example, from (12,24) to (29,24) the angle is 0, and the barbs end at
// (24.05, 24 ∓ 3.39).
void Arrow(QPainter& p, QPointF from, QPointF to, QColor color = kBlue)
{
    p.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const qreal head = 6;
    p.drawLine(to, to - QPointF(head * std::cos(angle - 0.6), head * std::sin(angle - 0.6)));
    p.drawLine(to, to - QPointF(head * std::cos(angle + 0.6), head * std::sin(angle + 0.6)));
}

// The gradient's light centre at (12,10) shades the disc from the upper left. The letter uses the
// painter's own font made bold at 19 pixels. Those pixels are grid units, so the letter scales
// with the icon.
void Disc(QPainter& p, QColor color, const QString& letter)
{
    p.setPen(Outline());
    QRadialGradient gradient(QPointF(12, 10), 16);
    gradient.setColorAt(0, color.lighter(150));
    gradient.setColorAt(1, color);
    p.setBrush(gradient);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(19);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, letter);
}

// The handle runs from 0.7 to 1.8 radii down and to the right, and is drawn first so the lens
// covers its inner end. The lens has alpha 200, so what lies beneath shows through. For example,
// centre (18,17) with radius 6 gives a handle from (22.2,21.2) to (28.8,27.8).
void Glass(QPainter& p, QPointF centre, qreal radius)
{
    p.setPen(QPen(kOutline, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.8, radius * 1.8));
    p.setPen(Outline(2));
    p.setBrush(QColor(200, 230, 255, 200));
    p.drawEllipse(centre, radius, radius);
}

// Draws four rows, 5 units tall, at y = 5, 11, 17 and 23. When marked is set, rows 0 and 2 are
// filled red.
void Rows(QPainter& p, bool marked)
{
    p.setPen(Outline(1));
    for (int i = 0; i < 4; ++i) {
        const QRectF row(3, 5 + i * 6, 26, 5);
        p.setBrush(marked && i % 2 == 0 ? kMarkRed : kPaper);
        p.drawRect(row);
    }
}

// The connector lines are drawn before the three folders, so the folders cover the ends of the
// lines.
void Tree(QPainter& p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.drawLine(QPointF(8, 10), QPointF(8, 26));
    p.drawLine(QPointF(8, 17), QPointF(15, 17));
    p.drawLine(QPointF(8, 26), QPointF(15, 26));
    Folder(p, QRectF(3, 3, 11, 8));
    Folder(p, QRectF(15, 13, 12, 8));
    Folder(p, QRectF(15, 22, 12, 8));
}

// Eight teeth, each rotated a further 45° about the centre inside its own save/restore, so the
// rotations do not add up. Each tooth spans radius 8 to 14. The body disc of radius 10 then covers
// the inner part, leaving 4 units showing.
void Gear(QPainter& p)
{
    p.setPen(Outline());
    p.setBrush(QColor(170, 175, 185));
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(16, 16);
        p.rotate(i * 45);
        p.drawRect(QRectF(-3, -14, 6, 6));
        p.restore();
    }
    p.drawEllipse(QPointF(16, 16), 10, 10);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 4, 4);
}

// The three crossed pairs of legs, at y = 13, 18 and 23, go down first so the body and head cover
// their middles.
void Bug(QPainter& p)
{
    p.setPen(QPen(kOutline, 1.6));
    for (int i = 0; i < 3; ++i) {
        const qreal y = 13 + i * 5;
        p.drawLine(QPointF(6, y - 2), QPointF(26, y + 2));
        p.drawLine(QPointF(26, y - 2), QPointF(6, y + 2));
    }
    p.setBrush(QColor(120, 170, 60));
    p.drawEllipse(QRectF(10, 9, 12, 18));
    p.setBrush(kOutline);
    p.drawEllipse(QRectF(12, 4, 8, 7));
}

// Ten vertices, 36° apart, alternate between the full radius and 0.45 of it. The first vertex is
// at −π/2, so one point always faces straight up.
void Star(QPainter& p, QPointF centre, qreal radius, QColor color)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? radius : radius * 0.45;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        star << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    p.setPen(Outline(1.2));
    p.setBrush(color);
    p.drawPolygon(star);
}

// Draws a narrow ellipse for the meridian, plus an equator and two parallels, over a filled disc.
void Globe(QPainter& p)
{
    p.setPen(Outline());
    p.setBrush(QColor(120, 180, 235));
    p.drawEllipse(QRectF(3, 3, 24, 24));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(10, 3, 10, 24));
    p.drawLine(QPointF(3, 15), QPointF(27, 15));
    p.drawLine(QPointF(6, 9), QPointF(24, 9));
    p.drawLine(QPointF(6, 21), QPointF(24, 21));
}

// The arc starts at 120° and sweeps 300°, leaving the 60° gap centred at the top. The vertical
// stroke stands in that gap.
void PowerOff(QPainter& p)
{
    p.setPen(Outline());
    p.setBrush(QColor(200, 60, 50));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(9, 9, 14, 14), 120 * 16, 300 * 16);
    p.drawLine(QPointF(16, 7), QPointF(16, 15));
}

// The three shared rects serve the kinds that draw a single base shape. In each case the order of
// calls sets the layering. The switch has no default, so a value outside the enum paints nothing
// and leaves a transparent pixmap.
void DrawKind(QPainter& p, IconKind kind)
{
    const QRectF drum(5, 3, 20, 24);
    const QRectF folder(2, 5, 24, 20);
    const QRectF page(6, 2, 18, 25);
    switch (kind) {
    case IconKind::NewDatabase: Drum(p, drum, kDrum); Plus(p); break;
    case IconKind::OpenDatabase:
        Folder(p, QRectF(2, 9, 26, 20));
        Drum(p, QRectF(12, 1, 14, 15), kDrum);
        break;
    case IconKind::AddDatabase:
        Drum(p, QRectF(2, 2, 16, 20), kDrum.darker(120));
        Drum(p, QRectF(10, 8, 16, 20), kDrum);
        Plus(p);
        break;
    case IconKind::SaveDatabaseAs:
        Drum(p, QRectF(2, 3, 18, 24), kDrum);
        Arrow(p, QPointF(25, 4), QPointF(25, 20), kGreen);
        break;
    case IconKind::DatabaseProperty:
        Drum(p, drum, kDrum);
        Badge(p, kBlue, [](QPainter& q, QRectF r) {
            q.drawLine(QPointF(r.center().x(), r.top() + 3), QPointF(r.center().x(), r.bottom()));
            q.drawPoint(QPointF(r.center().x(), r.top()));
        });
        break;
    case IconKind::AddCategory: Folder(p, folder); Plus(p); break;
    case IconKind::EditCategory: Folder(p, folder); Pencil(p); break;
    case IconKind::DeleteCategory: Folder(p, folder); Cross(p); break;
    case IconKind::AddResource: Page(p, page); Plus(p); break;
    case IconKind::EditResource: Page(p, page); Pencil(p); break;
    case IconKind::DeleteResource: Page(p, page); Cross(p); break;
    case IconKind::OpenResource: Globe(p); Arrow(p, QPointF(16, 26), QPointF(29, 13), kGreen); break;
    case IconKind::DeleteMarked: Page(p, page, QColor(250, 200, 200)); Cross(p); break;
    case IconKind::MarkResource: Page(p, page); Check(p, kMarkRed); break;
    case IconKind::MarkCategory: Folder(p, folder); Check(p, kMarkRed); break;
    case IconKind::UnMarkCategory: Folder(p, folder); Check(p, kGrey); break;
    case IconKind::MarkAll:
        Page(p, QRectF(2, 1, 16, 22), kPaper, false);
        Page(p, QRectF(8, 5, 16, 22));
        Check(p, kMarkRed);
        break;
    case IconKind::UnMarkAll:
        Page(p, QRectF(2, 1, 16, 22), kPaper, false);
        Page(p, QRectF(8, 5, 16, 22));
        Check(p, kGrey);
        break;
    case IconKind::ViewCategory: Folder(p, QRectF(2, 3, 20, 16)); Rows(p, false); break;
    case IconKind::ViewCategoryTree: Tree(p); break;
    case IconKind::ViewMarked: Rows(p, true); break;
    case IconKind::ViewBySubstring: Page(p, QRectF(3, 2, 18, 24)); Glass(p, QPointF(18, 17), 6); break;
    case IconKind::CopyMode:
        Page(p, QRectF(2, 2, 15, 20), kPaper, false);
        Page(p, QRectF(13, 9, 15, 20), kPaper, false);
        break;
    case IconKind::MoveMode:
        Page(p, QRectF(2, 2, 15, 20), kPaper, false);
        Arrow(p, QPointF(12, 24), QPointF(29, 24));
        break;
    case IconKind::CopyMarkedMode:
        Page(p, QRectF(2, 2, 15, 20), QColor(245, 160, 160), false);
        Page(p, QRectF(13, 9, 15, 20), QColor(245, 160, 160), false);
        break;
    case IconKind::MoveMarkedMode:
        Page(p, QRectF(2, 2, 15, 20), QColor(245, 160, 160), false);
        Arrow(p, QPointF(12, 24), QPointF(29, 24));
        break;
    case IconKind::ImportFavorites: Star(p, QPointF(12, 12), 11, QColor(250, 210, 60)); Plus(p); break;
    case IconKind::ImportBookmarks: {
        p.setPen(Outline());
        p.setBrush(kMarkRed);
        p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(22, 2), QPointF(22, 29), QPointF(15, 22),
                                 QPointF(8, 29)}));
        Plus(p);
        break;
    }
    case IconKind::Export: Page(p, QRectF(2, 2, 18, 25)); Arrow(p, QPointF(14, 20), QPointF(30, 20), kGreen); break;
    case IconKind::SearchFiles: Folder(p, QRectF(2, 3, 22, 18)); Glass(p, QPointF(19, 19), 6); break;
    case IconKind::Preferences: Gear(p); break;
    case IconKind::Help: Disc(p, kBlue, QStringLiteral("?")); break;
    case IconKind::About: Disc(p, QColor(60, 150, 90), QStringLiteral("i")); break;
    case IconKind::Debug: Bug(p); break;
    case IconKind::Quit: PowerOff(p); break;
    }
}

// Renders at 16, 22, 24, 32, 48 and 64 pixels so QIcon can pick the size nearest each request. The
// scale is size/32, for example 0.5 at size 16. Each pixmap is first filled transparent so only
// the shapes are opaque. The painter is ended before addPixmap, so the finished pixmap is handed
// over.
QIcon PaintedIcon(const Painter& paint)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        paint(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// The kind is captured by value. Nothing is cached, so every call paints six new pixmaps.
QIcon CommandIcon(IconKind kind)
{
    return PaintedIcon([kind](QPainter& p) { DrawKind(p, kind); });
}

QIcon RatingIcon()
{
    return PaintedIcon([](QPainter& p) { Star(p, QPointF(16, 16), 14, QColor(250, 200, 40)); });
}

// Values 0 to 7 each have their own painting. Any other value returns a null QIcon.
QIcon ResourceTypePicture(int type)
{
    switch (type) {
    case 0: return PaintedIcon([](QPainter& p) { Disc(p, kGrey, QStringLiteral("?")); });
    case 1: return PaintedIcon([](QPainter& p) { Globe(p); });
    case 2: return PaintedIcon([](QPainter& p) { Folder(p, QRectF(2, 5, 28, 22)); });
    case 3: return PaintedIcon([](QPainter& p) { Page(p, QRectF(6, 2, 20, 28)); });
    case 4: return PaintedIcon([](QPainter& p) {
        p.setPen(Outline());
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 7, 26, 18));
        p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(16, 18), QPointF(29, 7)}));
    });
    case 5: return PaintedIcon([](QPainter& p) {
        p.setPen(Outline());
        p.setBrush(QColor(240, 200, 160));
        p.drawEllipse(QRectF(10, 3, 12, 12));
        p.setBrush(kBlue);
        p.drawChord(QRectF(4, 16, 24, 24), 0, 180 * 16);
    });
    case 6: return PaintedIcon([](QPainter& p) { Star(p, QPointF(16, 16), 13, QColor(250, 210, 60)); });
    case 7: return PaintedIcon([](QPainter& p) { Page(p, QRectF(6, 2, 20, 28), QColor(220, 235, 250)); });
    default: return {};
    }
}

// Drawn unscaled on a 40×14 pixmap. Stars of radius 4 sit at x = 4, 12, 20, 28 and 36, so a fifth
// star just reaches the right edge. A rating of 0 gives a transparent pixmap, while a value out of
// range gives a null one.
QPixmap RatingPicture(int rating)
{
    if (rating < 0 || rating > 5)
        return {};
    QPixmap pixmap(40, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < rating; ++i)
        Star(painter, QPointF(4 + i * 8, 7), 4, QColor(250, 200, 40));
    return pixmap;
}

// The bookmark ribbon, with its notched lower end, is drawn after the drum so it lies over the
// drum's top right.
QIcon ApplicationIcon()
{
    return PaintedIcon([](QPainter& p) {
        Drum(p, QRectF(3, 3, 24, 27), kDrum);
        p.setPen(Outline(1.2));
        p.setBrush(kMarkRed);
        p.drawPolygon(QPolygonF({QPointF(18, 1), QPointF(26, 1), QPointF(26, 17), QPointF(22, 13),
                                 QPointF(18, 17)}));
    });
}

} // namespace filomark
