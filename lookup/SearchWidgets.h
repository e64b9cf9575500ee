#pragma once

#include <QString>
#include <Qt>

#include <functional>

class QAction;
class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QWidget;

namespace pendrec::lookup {

// Parts shared by the search dialogs' layouts.
class SearchWidgets {
public:
    // The white tool bar strip at the top of a dialog, 37 pixels high with a bottom line; its
    // buttons go into the returned strip's layout, left to right.
    static QWidget* toolStrip(QWidget* window);
    // A flat tool bar button, picture above the bold navy caption, that never takes the focus.
    static QToolButton* toolButton(QWidget* strip, const QString& name, const QString& caption,
                                   const QString& hint, const QString& picture);
    static void divider(QWidget* strip);
    // The strip added on top of the window's column, with its "&OK" and "&Cancela" buttons.
    struct OkCancelStrip {
        QWidget* strip;
        QToolButton* ok;
        QToolButton* cancela;
    };
    static OkCancelStrip okCancelStrip(QWidget* window, QBoxLayout* column);
    // The "&Localizar" button (disabled until there is text to search) after a divider.
    static QToolButton* findButton(QWidget* strip);
    // The case-handling radio buttons, "&Maiúsculas" checked; smallFont for the stacked layout.
    struct CaseRadios {
        QRadioButton* upper;
        QRadioButton* lower;
        QRadioButton* exact;
    };
    static CaseRadios caseRadios(QWidget* panel, bool smallFont);
    // What a search of the wrapped query reads: the column "ComboBox1", the comparison
    // "ComboBox2", the value "Word_Search" and the case radios.
    struct SearchFields {
        QComboBox* fields;
        QComboBox* operators;
        QLineEdit* text;
        CaseRadios cases;
        // The filter item of the chosen column and comparison and the typed value, cased as the
        // radio buttons say.
        QString filterItem() const;
    };
    // The one-line search panel "Panel1" (54 pixels high): field box, operator box with the nine
    // operators, search text and the stacked small case radios, left to right. Callers may add
    // more to the row after them.
    struct SearchRow {
        QWidget* panel;
        QHBoxLayout* row;
        SearchFields search;
    };
    static SearchRow searchRow(QWidget* window, int fieldsMinimumWidth);
    // The grid's popup "PopupMenu1": find (caption given, F3), a separator, "OK" and "Cancela".
    struct GridMenu {
        QMenu* menu;
        QAction* find;
        QAction* ok;
        QAction* cancela;
    };
    static GridMenu gridMenu(QWidget* window, const QString& findCaption);
    // The key table of the search dialogs: Enter searches while the focus is in the search
    // text (inSearch) and confirms elsewhere, F3 searches when findEnabled, Escape cancels.
    // A key it handles is consumed (set to 0); Ctrl and Alt combinations are left alone.
    struct KeyActions {
        std::function<void()> search, ok, find, cancel;
    };
    static void dialogKey(int& key, Qt::KeyboardModifiers shift, bool inSearch, bool findEnabled,
                          const KeyActions& act);
    // Selects entry `position` (1-based) of `box`, or none when it lies outside the list.
    static void selectEntry(QComboBox* box, int position);
    // A menu item whose short-cut is shown but only works through the window's own key table.
    static QAction* menuItem(QMenu* menu, const QString& name, const QString& caption,
                             const QString& shortcut);
};

} // namespace pendrec::lookup
