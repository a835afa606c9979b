#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace filomark {

// One place on a tool bar: a command (an action or a main-menu name) or the
// group separator "|". A hidden item keeps its place but is not shown.
struct ToolBarItem {
    QString Name;
    bool Hidden = false;

    bool IsSeparator() const { return Name == QLatin1String("|"); }
    bool operator==(const ToolBarItem&) const = default;
};

struct ToolBarSpec {
    QString Name;     // object name of the QToolBar
    QString Caption;  // window title of the tool bar
    std::vector<ToolBarItem> Items;
};

// The content of every tool bar, independent of widgets so the customisation
// dialog edits a copy and the window applies it only on OK.
class TToolBarLayout {
public:
    // The tool bars as the program ships them, left to right.
    static TToolBarLayout Default();

    std::vector<ToolBarSpec> Bars;

    ToolBarSpec* Find(const QString& barName);
    const ToolBarSpec* Find(const QString& barName) const;

    // Appends a command (or "|") to a bar; false for an unknown bar.
    bool Add(const QString& barName, const QString& itemName);
    bool SetHidden(const QString& barName, int index, bool hidden);
    bool Remove(const QString& barName, int index);
    // Moves an item one place towards the start (-1) or the end (+1).
    bool Move(const QString& barName, int index, int delta);

    // Stored form of one bar: one text per item, hidden items marked with "~".
    static QStringList Serialize(const ToolBarSpec& bar);
    // Reads the stored form; names that isValidName refuses are dropped.
    template <typename Predicate>
    static std::vector<ToolBarItem> Deserialize(const QStringList& stored, Predicate isValidName)
    {
        std::vector<ToolBarItem> items;
        for (const QString& text : stored) {
            ToolBarItem item;
            item.Hidden = text.startsWith(QLatin1Char('~'));
            item.Name = item.Hidden ? text.mid(1) : text;
            if (item.IsSeparator() || isValidName(item.Name))
                items.push_back(item);
        }
        return items;
    }

    bool operator==(const TToolBarLayout& other) const;
};

} // namespace filomark
