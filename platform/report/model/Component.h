#pragma once

#include "platform/report/model/Units.h"

#include <QString>

namespace pendrec::report {

class Band;
class Report;
class LayoutContext;

enum class ComponentKind {
    Label,
    DBText,
    Memo,
    CheckMark,
    Line,
    Shape,
    Image,
    Calc,
    SystemVariable
};

// Something printed inside a band. Geometry is in millimetres: left from the page's left
// margin, top from the top of the band. The inch accessors serve handlers that move components
// while the report runs.
class Component {
public:
    explicit Component(const QString& name);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual ComponentKind kind() const = 0;

    const QString& name() const { return name_; }
    Band* band() const { return band_; }
    Report* report() const;

    double left() const { return left_; }
    double top() const { return top_; }
    double width() const { return width_; }
    double height() const { return height_; }
    double bottom() const { return top_ + height_; }
    void setLeft(double mm) { left_ = mm; }
    void setTop(double mm) { top_ = mm; }
    void setWidth(double mm) { width_ = mm; }
    void setHeight(double mm) { height_ = mm; }
    void setGeometry(double leftMm, double topMm, double widthMm, double heightMm);

    double leftInches() const { return mmToInches(left_); }
    double topInches() const { return mmToInches(top_); }
    double widthInches() const { return mmToInches(width_); }
    double heightInches() const { return mmToInches(height_); }
    void setLeftInches(double in) { left_ = inchesToMm(in); }
    void setTopInches(double in) { top_ = inchesToMm(in); }
    void setWidthInches(double in) { width_ = inchesToMm(in); }
    void setHeightInches(double in) { height_ = inchesToMm(in); }

    bool visible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }

    // Height this component needs when printed now; stretching components grow past height().
    virtual double printHeight(LayoutContext& ctx);
    // Adds the component's drawing at the given band origin (mm on the page).
    virtual void layout(LayoutContext& ctx, double bandLeft, double bandTop) = 0;
    // Called once before a run: resolves field names against the pipeline.
    virtual void prepare(LayoutContext& ctx);

private:
    friend class Band;
    QString name_;
    Band* band_ = nullptr;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
};

} // namespace pendrec::report
