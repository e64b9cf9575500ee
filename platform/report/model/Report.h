#pragma once

#include "platform/report/model/DataLayout.h"
#include "platform/report/model/Units.h"
#include "platform/variant/Variant.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pendrec::report {

class Band;
class Component;
class DataPipeline;
class Group;
class LayoutContext;
class PageCache;

enum class Orientation { Portrait, Landscape };

// One node of the report's outline: a group occurrence or a page.
struct OutlineNode {
    int level = 0; // 0 = page node, 1 = outermost group, ...
    QString title;
    int page = 1;   // 1-based page where the node starts
    double top = 0; // millimetres from the top of that page
};

// A banded report: page set-up, bands, groups, the pipeline it walks and the output device.
// Bands print in this order: page header; for each row the headers of the groups that break,
// the detail band; the footers of the groups that end; after the last row the summary; the page
// footer closes every page.
class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // Page set-up. The paper name sets the size ("A4", "Ofício" = 8.5 x 14 in, "Carta",
    // "Letter", "Legal"); width and height are those of the page as printed, after orientation.
    void setPaperName(const QString& paper);
    const QString& paperName() const { return paperName_; }
    void setOrientation(Orientation o);
    Orientation orientation() const { return orientation_; }
    double paperWidth() const { return paperWidth_; } // millimetres, as printed
    double paperHeight() const { return paperHeight_; }
    void setPaperWidth(double mm) { paperWidth_ = mm; }
    void setPaperHeight(double mm) { paperHeight_ = mm; }
    void setPaperWidthInches(double in) { paperWidth_ = inchesToMm(in); }
    void setPaperHeightInches(double in) { paperHeight_ = inchesToMm(in); }
    void setMargins(double leftMm, double topMm, double rightMm, double bottomMm);
    double marginLeft() const { return marginLeft_; }
    double marginTop() const { return marginTop_; }
    double marginRight() const { return marginRight_; }
    double marginBottom() const { return marginBottom_; }
    double printableWidth() const { return paperWidth_ - marginLeft_ - marginRight_; }

    // Bands that always exist (a band of height 0 prints nothing).
    Band* pageHeader() const { return pageHeader_.get(); }
    Band* detail() const { return detail_.get(); }
    Band* summary() const { return summary_.get(); }
    Band* pageFooter() const { return pageFooter_.get(); }

    // Groups nest in the order they are added: the first is the outermost.
    Group* addGroup(const QString& name, const QString& breakField = QString());
    int groupCount() const { return int(groups_.size()); }
    Group* group(int level) const { return groups_.at(level).get(); }
    Group* findGroup(const QString& name) const;

    // Every band, in printing order (page header, group headers, detail, group footers from the
    // innermost out, summary, page footer).
    std::vector<Band*> bands() const;
    Band* findBand(const QString& name) const;
    // Names compared without regard to case; the first in printing order wins. Handlers look
    // components up while the report runs, so lookups go through an index.
    Component* findComponent(const QString& name) const;
    template <class T> T* component(const QString& name) const {
        return dynamic_cast<T*>(findComponent(name));
    }

    void setPipeline(DataPipeline* pipeline) { pipeline_ = pipeline; }
    DataPipeline* pipeline() const { return pipeline_; }
    // The value of a field in the row the band being printed belongs to (a group footer sees the
    // last row of its group). Handlers read rows here, not from the query: the engine reads
    // ahead of the row it prints. Null outside a run.
    Variant fieldValue(const QString& field) const;
    // True while the header being printed is a group's header repeated on a page the group
    // continues on (Group::setReprintOnSubsequentPage).
    bool reprinting() const;

    // Runs once at the start of every run, before anything prints.
    void setBeforePrint(std::function<void()> handler) { beforePrint_ = std::move(handler); }
    const std::function<void()>& beforePrint() const { return beforePrint_; }

    // What the report adds when it is written as data (see DataLayout); its before-print handler
    // may change it for the run.
    DataLayout& dataLayout() { return dataLayout_; }
    const DataLayout& dataLayout() const { return dataLayout_; }

    // Output: "Screen" (the page cache shown by the viewer), "Printer" (QPrinter; the
    // deployment setting PENDREC_PRINTER_PDF=FILE sends it to that PDF file instead, written like
    // "PDFFile" with no dialog, and PENDREC_PRINTER_JSON=FILE to that JSON file, written like
    // "JSONFile"), "PDFFile" (outputFileName(), never a dialog), "JSONFile" (the run as data in
    // outputFileName(): filters, groups, titles and totals; no page is drawn).
    void setDeviceType(const QString& device);
    const QString& deviceType() const { return deviceType_; }
    void setOutputFileName(const QString& file) { outputFile_ = file; }
    const QString& outputFileName() const { return outputFile_; }
    // A PDF ("PDFFile", or a printer directed to a PDF file) in two parts: the summary (groups
    // and totals, no detail lines), each group line and total a link to the group's place in the
    // detail that follows (the whole report, with a caption line where a group starts). The
    // deployment setting PENDREC_PRINTER_PDF_DRILL=1 asks for it on a printer directed to a PDF.
    void setDrillDown(bool on) { drillDown_ = on; }
    bool drillDown() const { return drillDown_; }
    void setShowPrintDialog(bool on) { showPrintDialog_ = on; }
    bool showPrintDialog() const { return showPrintDialog_; }
    // Title of the print job and of the PDF document.
    void setDocumentTitle(const QString& title) { documentTitle_ = title; }
    const QString& documentTitle() const { return documentTitle_; }

    // Produces the report on the current device; returns when the last page is out. A printer
    // dialog the user cancels ends the run with nothing printed (cancelled() is then true).
    // Defined with the devices, in library pendrec_report (platform/report/ReportPrint.cpp).
    void print();
    bool cancelled() const { return cancelled_; }

    // Results of the last run. The outline of a run written to a PDF file went into the file as
    // the run made it, and is not kept here.
    int pageCount() const { return pageCount_; }
    const std::vector<OutlineNode>& outline() const { return outline_; }
    PageCache* pageCache() const { return pageCache_.get(); } // pages of the last "Screen" run

    // The date and time printed by system fields; set at the start of each run unless fixed.
    QDateTime printDateTime() const { return printDateTime_; }
    void setFixedPrintDateTime(const QDateTime& dt) { fixedPrintDateTime_ = dt; }

private:
    friend class Band;
    friend class ReportRun;
    friend class ReportViewer;

    void componentsChanged() { componentIndex_.clear(); }
    void buildComponentIndex() const;

    QString name_;
    QString paperName_;
    Orientation orientation_ = Orientation::Portrait;
    double paperWidth_ = 210.0;
    double paperHeight_ = 297.0;
    double marginLeft_ = 6.35, marginTop_ = 6.35, marginRight_ = 6.35, marginBottom_ = 6.35;

    std::unique_ptr<Band> pageHeader_;
    std::unique_ptr<Band> detail_;
    std::unique_ptr<Band> summary_;
    std::unique_ptr<Band> pageFooter_;
    std::vector<std::unique_ptr<Group>> groups_;

    DataPipeline* pipeline_ = nullptr;
    std::function<void()> beforePrint_;
    DataLayout dataLayout_;

    QString deviceType_ = QStringLiteral("Screen");
    QString outputFile_;
    QString documentTitle_;
    bool showPrintDialog_ = true;
    bool drillDown_ = false;
    bool cancelled_ = false;

    int pageCount_ = 0;
    std::vector<OutlineNode> outline_;
    std::shared_ptr<PageCache> pageCache_;
    QDateTime printDateTime_;
    QDateTime fixedPrintDateTime_;
    const LayoutContext* context_ = nullptr; // of the run in progress

    struct ComponentIndex {
        QHash<QString, Component*> exact;  // as written, for the first of each folded name
        QHash<QString, Component*> folded; // case-folded names
        bool built = false;
        void clear() { *this = ComponentIndex(); }
    };
    mutable ComponentIndex componentIndex_;
};

} // namespace pendrec::report
