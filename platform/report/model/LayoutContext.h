#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/model/Page.h"
#include "platform/variant/Variant.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace pendrec::report {

class DataPipeline;
class Report;

// What a component sees while it is laid out: the current row, the page being built and the
// run's shared tables. While the engine only measures (counting pages, keeping a group
// together) nothing is drawn and page() is null.
class LayoutContext {
public:
    using Row = std::vector<Variant>;

    LayoutContext(Report* report, DataPipeline* pipeline);

    Report* report() const { return report_; }

    // Position of a pipeline field; throws ReportError naming the field when there is none.
    int fieldIndex(const QString& name) const;
    // The same, -1 when there is none.
    int findField(const QString& name) const;
    // The pipeline's field names as the run started: looked up here from then on, not in the
    // pipeline, which may be reading ahead on another thread (and a query builds its list anew
    // on each call).
    void setFieldNames(QStringList names);
    const Variant& value(int index) const;
    void setRow(const Row* row) { row_ = row; }

    bool measuring() const { return page_ == nullptr; }
    Page* page() const { return page_; }
    void setPage(Page* page) { page_ = page; }
    void addOp(PageOp&& op) { page_->ops.push_back(std::move(op)); }

    int pageNumber() const { return pageNumber_; }
    void setPageNumber(int n) { pageNumber_ = n; }
    // Known only on the rendering pass of a two-pass run (0 otherwise: resolved when shown).
    int pageCount() const { return pageCount_; }
    void setPageCount(int n) { pageCount_ = n; }

    // True while a group header is printed again at the top of a page its group continues on.
    bool reprinting() const { return reprinting_; }
    void setReprinting(bool on) { reprinting_ = on; }

    const QDateTime& printDateTime() const { return printDateTime_; }
    void setPrintDateTime(const QDateTime& dt) { printDateTime_ = dt; }

    int imageId(const QImage& image);
    const std::vector<QImage>& images() const { return images_; }

private:
    Report* report_;
    DataPipeline* pipeline_;
    QStringList fieldNames_;
    bool haveFieldNames_ = false;
    const Row* row_ = nullptr;
    Page* page_ = nullptr;
    int pageNumber_ = 0;
    int pageCount_ = 0;
    bool reprinting_ = false;
    QDateTime printDateTime_;
    std::vector<QImage> images_;
    static const Variant kNull;
};

} // namespace pendrec::report
