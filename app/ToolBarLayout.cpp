/*
 * Implements the widget-free tool bar model. Default builds six bars from lists of item names.
 * Find looks a bar up by its object name. Add, SetHidden, Remove and Move each call Find first,
 * and return false without changing anything when the bar is unknown or an index is out of range.
 * Serialize writes one text per item, and the header's Deserialize reads that form back. Equality
 * compares bar names and items in order but not captions.
 */
#include "app/ToolBarLayout.h"

#include <utility>

namespace filomark {

namespace {

// Every item built here starts visible. A "|" entry becomes a separator.
std::vector<ToolBarItem> Items(std::initializer_list<const char*> names)
{
    std::vector<ToolBarItem> items;
    for (const char* name : names)
        items.push_back({QString::fromLatin1(name), false});
    return items;
}

} // namespace

TToolBarLayout TToolBarLayout::Default()
{
    TToolBarLayout layout;
    // The Utils bar is spelled out item by item because ActAddB2F and ActShowDebug start hidden.
    layout.Bars = {
        {QStringLiteral("BarDatabase"), QStringLiteral("Database"),
         Items({"ActNewDB", "ActOpenDB", "|", "ActSaveDbAs", "ActAddDb", "|", "ActMarkResAll",
                "ActUnMarkResAll"})},
        {QStringLiteral("BarCategories"), QStringLiteral("Categories"),
         Items({"ActAddCat", "ActEdCat", "ActDelCat", "|", "ActMarkResOfCat", "ActUnMarkResOfCat"})},
        {QStringLiteral("BarResources"), QStringLiteral("Resources"),
         Items({"ActAddRes", "ActEdRes", "ActDelRes", "|", "ActMarkRes", "ActDelMarked", "ActOpenIE"})},
        {QStringLiteral("BarOperationModes"), QStringLiteral("Operation modes"),
         Items({"ActViewResMode1", "ActViewAllResCat", "ActViewMarked", "ActViewBySubstr"})},
        {QStringLiteral("BarDragDropMode"), QStringLiteral("Drag & Drop mode"),
         Items({"ActCopyMode", "ActMoveMode", "|", "ActCopyMarkedMode", "ActMoveMarkedMode"})},
        {QStringLiteral("BarUtils"), QStringLiteral("Utils"),
         {{QStringLiteral("ActAddF2B"), false},
          {QStringLiteral("ActAddB2F"), true},
          {QStringLiteral("ActExport"), false},
          {QStringLiteral("ActShowDebug"), true},
          {QStringLiteral("ActSearchFiles"), false}}},
    };
    return layout;
}

// The first bar with a matching name wins. The returned pointer points into Bars and must not be
// kept across changes that resize it.
ToolBarSpec* TToolBarLayout::Find(const QString& barName)
{
    for (ToolBarSpec& bar : Bars)
        if (bar.Name == barName)
            return &bar;
    return nullptr;
}

const ToolBarSpec* TToolBarLayout::Find(const QString& barName) const
{
    // The non-const Find only reads the bars, so the const overload reuses it through the cast.
    return const_cast<TToolBarLayout*>(this)->Find(barName);
}

bool TToolBarLayout::Add(const QString& barName, const QString& itemName)
{
    ToolBarSpec* bar = Find(barName);
    // Empty names are refused. A name already on the bar is appended again, and the new item is
    // always visible.
    if (bar == nullptr || itemName.isEmpty())
        return false;
    bar->Items.push_back({itemName, false});
    return true;
}

bool TToolBarLayout::SetHidden(const QString& barName, int index, bool hidden)
{
    ToolBarSpec* bar = Find(barName);
    if (bar == nullptr || index < 0 || index >= static_cast<int>(bar->Items.size()))
        return false;
    bar->Items[index].Hidden = hidden;
    return true;
}

bool TToolBarLayout::Remove(const QString& barName, int index)
{
    ToolBarSpec* bar = Find(barName);
    if (bar == nullptr || index < 0 || index >= static_cast<int>(bar->Items.size()))
        return false;
    // Erasing shifts every later item down one place. After removing index 2, the old item 3 is at
    // index 2.
    bar->Items.erase(bar->Items.begin() + index);
    return true;
}

// Items at index and index + delta trade places rather than rotating. On a bar of 5 items, index 2
// with delta -1 swaps items 1 and 2. Index 4 with delta +1 gives target 5, so nothing moves and
// the result is false. Delta 2 from index 0 swaps items 0 and 2 and leaves item 1 in place.
bool TToolBarLayout::Move(const QString& barName, int index, int delta)
{
    ToolBarSpec* bar = Find(barName);
    if (bar == nullptr)
        return false;
    const int size = static_cast<int>(bar->Items.size());
    const int target = index + delta;
    if (index < 0 || index >= size || target < 0 || target >= size)
        return false;
    std::swap(bar->Items[index], bar->Items[target]);
    return true;
}

QStringList TToolBarLayout::Serialize(const ToolBarSpec& bar)
{
    QStringList stored;
    for (const ToolBarItem& item : bar.Items)
        stored << (item.Hidden ? QLatin1Char('~') + item.Name : item.Name);
    return stored;
}

bool TToolBarLayout::operator==(const TToolBarLayout& other) const
{
    // Bars are compared position by position, so the same bars in another order count as
    // different.
    if (Bars.size() != other.Bars.size())
        return false;
    for (size_t i = 0; i < Bars.size(); ++i)
        if (Bars[i].Name != other.Bars[i].Name || Bars[i].Items != other.Bars[i].Items)
            return false;
    return true;
}

} // namespace filomark
