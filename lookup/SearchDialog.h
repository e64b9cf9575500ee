#pragma once

#include "platform/forms/Form.h"
#include "platform/variant/Variant.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace pendrec::db {
class Query;
}
namespace pendrec::forms {
class DBGrid;
}

namespace pendrec::lookup {

// What the search dialogs "Pesquisa " have in common: the query on "Data_Base" and the grid
// over it, the white tool strip with "&OK" and "&Cancela", the two popup menus, and the key
// table (Enter searches in the search panel and confirms elsewhere, F3 searches, Escape
// cancels). Each dialog builds its own search panel and says where Enter searches and what
// that search is; the helpers below are the steps of searching, ordering and confirming that
// several of them take alike.
class SearchDialog : public pendrec::forms::Form {
    Q_OBJECT
public:
    ~SearchDialog() override;

    pendrec::db::Query& Query() { return *Query_; }
    const pendrec::db::Query& Query() const { return *Query_; }

    virtual void B_OKClick();
    virtual void B_CancelaClick();
    virtual void Pesquisar1Click() = 0;
    virtual void OK1Click();
    virtual void Cancela1Click();

protected:
    // The window `name` with the caption "Pesquisa ", its client area `size` and, when
    // `centred`, centred on the screen; its column holds the tool strip, which holds the OK and
    // Cancela buttons.
    SearchDialog(QWidget* owner, const QString& name, QSize size, bool centred);

    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    // Whether the focus is where Enter searches instead of confirming.
    virtual bool enterSearches() const = 0;
    // The search Enter starts there (the second popup menu's item).
    virtual void searchByEnter() = 0;

    QVBoxLayout* column() const { return column_; }
    QWidget* toolStrip() const { return toolStrip_; }
    pendrec::forms::DBGrid* grid() const { return grid_; }
    QAction* findItem() const { return Pesquisar1_; }

    // The grid over the query, named `name`, child of `parent`; the caller places it.
    pendrec::forms::DBGrid* addGrid(QWidget* parent, const QString& name);

    // "PopupMenu1" (find, a separator, "OK" and "Cancela") pops up over `firstOver`;
    // "PopupMenu2" holds one item, which Enter also reaches, and pops up over `secondOver`.
    struct Menus {
        QString findCaption;
        QList<QWidget*> firstOver;
        const char* itemName;
        QString itemCaption;
        QWidget* secondOver;
    };
    // Returns PopupMenu2's item, for the dialog to bind to its own handler.
    QAction* addMenus(const Menus& menus);

    // Puts `filterItem` between the markers of the wrapped query, appends `tail` and reruns it.
    void runFilter(const QString& filterItem, const QStringList& tail = {});
    // Orders the wrapped query by the field of grid column `column`, under the hourglass.
    void orderByColumn(int column);
    // After a search: one row confirms the dialog; two or more leave the first current and end
    // the search silently. Nothing happens on an empty result.
    void confirmSingleRow();
    // Shows the dialog modally: column `resultField` (1-based) of the current row when the user
    // confirmed, else Null.
    pendrec::Variant confirmedValue(int resultField);

    void clickOk();
    void clickCancel();

private:
    std::unique_ptr<pendrec::db::Query> Query_;
    QVBoxLayout* column_;
    QWidget* toolStrip_;
    QToolButton* B_OK_;
    QToolButton* B_Cancela_;
    pendrec::forms::DBGrid* grid_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
    QMenu* PopupMenu2_ = nullptr;
    QAction* Pesquisar1_ = nullptr;
    QAction* OK1_ = nullptr;
    QAction* Cancela1_ = nullptr;
};

} // namespace pendrec::lookup
