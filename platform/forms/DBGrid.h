#pragma once

#include <QTableView>

namespace pendrec::db {
class Query;
}

namespace pendrec::forms {

class QueryModel;

// A read-only data grid over a query: rows read on demand, bold clickable column titles, and
// the grid's current row kept as the query's current row. After every opening of the query the
// first row is current.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setQuery(db::Query* query);
    db::Query* query() const;
    QueryModel* queryModel() const { return model_; }

    // Makes `row` (0-based) current in the grid and in the query.
    void setCurrentRow(int row);
    int currentRow() const;

    // The field name shown by a grid column (empty for an unbound column).
    QString fieldNameOf(int column) const;

signals:
    // A click on a column title; handlers run guarded.
    void titleClicked(int column, const QString& fieldName);

private:
    void modelReset();
    QueryModel* model_;
};

} // namespace pendrec::forms
