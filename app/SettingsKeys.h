#pragma once

#include <QString>

namespace filomark {

// The user's settings: organisation and application of the program's store.
inline QString SettingsOrganization() { return QStringLiteral("Quorvex"); }
inline QString SettingsApplication() { return QStringLiteral("Filomark"); }

// Key paths in that store. The tool-bar layout keeps the key of the bar
// manager's registry layout, written with "/" separators.
namespace SettingsKeys {
inline const QString WindowGeometry = QStringLiteral("TFMain/Geometry");
inline const QString LeftPanelWidth = QStringLiteral("TFMain/LeftPanelWidth");
inline const QString CategoryListHeight = QStringLiteral("TFMain/CategoryListHeight");
inline const QString CommentEditorHeight = QStringLiteral("TFMain/CommentEditorHeight");
inline const QString ToolBars = QStringLiteral("Software/Pemberly Lab/VantixBars110");
inline const QString ToolBarState = ToolBars + QStringLiteral("/State");
// The catalogue last chosen for adding its content to the open one.
inline const QString AddDatabaseFile = QStringLiteral("Software/Quorvex/VantixAddDb/File0");
} // namespace SettingsKeys

// Where the items of one tool bar are kept.
inline QString ToolBarItemsKey(const QString& barName)
{
    return SettingsKeys::ToolBars + QLatin1Char('/') + barName + QStringLiteral("/Items");
}

} // namespace filomark
